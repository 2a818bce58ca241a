#include "Runtime/Transform/BitArray.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using transformtest::HierarchyPtr;
using transformtest::MakeBareHierarchy;

namespace
{
std::vector<int32_t> Chain(const TransformHierarchy& h, int32_t from)
{
    std::vector<int32_t> nodes;
    for (int32_t n = from; n != -1; n = h.next[n])
        nodes.push_back(n);
    return nodes;
}

// The free list, checking its back links on the way.
std::vector<int32_t> FreeList(const TransformHierarchy& h)
{
    std::vector<int32_t> nodes;
    int32_t previous = -1;
    for (int32_t n = h.firstFreeSlot; n != -1; n = h.next[n])
    {
        EXPECT_EQ(h.previous[n], previous) << "slot " << n;
        nodes.push_back(n);
        previous = n;
    }
    return nodes;
}
} // namespace

TEST(TransformHierarchyTest, TransformTypeFollowsTheLocalScale)
{
    struct Case
    {
        Vector3f scale;
        int32_t type;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0},        {{2, 2, 2}, 1},       {{1, 2, 3}, 2},
        {{-1, 1, 1}, 6},       {{-2, -2, 2}, 2},     {{-0.0f, 1, 1}, 6},
        {{2, 2, 2.00005f}, 1}, {{2, 2, 2.0002f}, 2}, {{1.00005f, 1.00005f, 1.00005f}, 0},
        {{-1, -1, -1}, 6},     {{NAN, 1, 1}, 0},
    };
    HierarchyPtr h(MakeBareHierarchy({-1}));
    for (const Case& c : cases)
    {
        h->SetNodeTRS(0, Vector3f::zero, Quaternionf::identity, c.scale);
        EXPECT_EQ(h->ComputeTransformType(0), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        EXPECT_EQ(h->transformTypes[0], c.type);
    }
}

TEST(TransformHierarchyTest, WorldTransformTypeCancelsMirroringAndLetsNonUniformWin)
{
    struct Case
    {
        Vector3f parent;
        Vector3f child;
        int32_t type;
    };
    const Case cases[] = {
        {{-1, 1, 1}, {1, -1, 1}, 2}, // mirrored under mirrored
        {{1, 2, 3}, {2, 2, 2}, 2},   // uniform under non-uniform: bit 0 cleared
        {{2, 2, 2}, {3, 3, 3}, 1},
        {{1, 1, 1}, {-1, 1, 1}, 6},
    };
    for (const Case& c : cases)
    {
        HierarchyPtr h(MakeBareHierarchy({-1, 0}));
        h->SetNodeTRS(0, Vector3f::zero, Quaternionf::identity, c.parent);
        h->SetNodeTRS(1, Vector3f::zero, Quaternionf::identity, c.child);
        EXPECT_EQ(h->GetWorldTransformType(1), c.type);
    }
}

TEST(TransformHierarchyTest, NewHierarchyLinksEverySlotIntoTheFreeList)
{
    HierarchyPtr one(TransformHierarchy::Create(1, kLabelTransform));
    EXPECT_EQ(one->firstFreeSlot, 0);
    EXPECT_EQ(one->next[0], -1);
    EXPECT_EQ(one->previous[0], -1);
    EXPECT_EQ(one->dispatchQueueIndex, -1);
    EXPECT_EQ(one->changedSystems, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one->localTRS) % 16, 0u);
    one->TakeRunFromFreeList(0);
    EXPECT_EQ(one->firstFreeSlot, -1);
    EXPECT_EQ(one->next[0], -1);

    HierarchyPtr four(TransformHierarchy::Create(4, kLabelTransform));
    EXPECT_EQ(FreeList(*four), (std::vector<int32_t>{0, 1, 2, 3}));
    four->TakeRunFromFreeList(1);
    EXPECT_EQ(FreeList(*four), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Chain(*four, 0), (std::vector<int32_t>{0, 1}));
}

TEST(TransformHierarchyTest, OneBlockHoldsEveryArray)
{
    CountingAllocator counting;
    TransformHierarchy* h = TransformHierarchy::Create(100, counting.Label());
    EXPECT_EQ(counting.allocations, 1u);
    EXPECT_GE(counting.lastSize, 100u * (sizeof(TransformTRS) + 10 * sizeof(uint32_t) + 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->localTRS) % 16, 0u);
    const auto* begin = reinterpret_cast<const uint8_t*>(h);
    for (const void* array : {static_cast<const void*>(h->localTRS), static_cast<const void*>(h->previous),
                              static_cast<const void*>(h->changeBytes), static_cast<const void*>(h->messageBits)})
    {
        EXPECT_GT(static_cast<const uint8_t*>(array), begin);
        EXPECT_LT(static_cast<const uint8_t*>(array), begin + counting.lastSize);
    }
    TransformHierarchy::Destroy(h);
    EXPECT_EQ(counting.frees, 1u);
    TransformHierarchy::Destroy(nullptr);
}

TEST(TransformHierarchyTest, UnlinkedRunReturnsToTheFreeListInItsOrder)
{
    // 0 -> {1 -> {2, 3}, 4}
    HierarchyPtr h(MakeBareHierarchy({-1, 0, 1, 1, 0}));
    h->UnlinkRun(1, 3);
    EXPECT_EQ(Chain(*h, 0), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(h->previous[4], 0);
    h->ReturnRunToFreeList(1, 3);
    EXPECT_EQ(FreeList(*h), (std::vector<int32_t>{1, 2, 3}));

    // Taken back and linked after the last node: the chain ends there.
    h->TakeRunFromFreeList(3);
    EXPECT_EQ(h->firstFreeSlot, -1);
    h->LinkAfter(4, 1, 3);
    EXPECT_EQ(Chain(*h, 0), (std::vector<int32_t>{0, 4, 1, 2, 3}));
    EXPECT_EQ(h->next[3], -1);
    EXPECT_EQ(h->previous[1], 4);
}

TEST(TransformHierarchyTest, DeepChildCountsChangeOnTheWholeAncestry)
{
    HierarchyPtr h(MakeBareHierarchy({-1, 0, 1, 2}));
    h->AddToDeepChildCounts(2, -2);
    EXPECT_EQ(h->deepChildCount[0], 2u);
    EXPECT_EQ(h->deepChildCount[1], 1u);
    EXPECT_EQ(h->deepChildCount[2], 0u);
    EXPECT_EQ(h->deepChildCount[3], 1u);
}

TEST(TransformHierarchyTest, CopySubtreeTakesFreeSlotsAndKeepsOrResetsWatchers)
{
    // Source 0 -> {1 -> {2}, 3}; destination has room for four.
    HierarchyPtr source(MakeBareHierarchy({-1, 0, 1, 0}));
    for (int32_t i = 0; i < 4; ++i)
    {
        source->SetNodeTRS(i, Vector3f(float(i), 0, 0), Quaternionf::identity, Vector3f(2, 2, 2));
        source->interestedSystemMasks[i] = 0x6;
        source->changedSystemMasks[i] = 0x8;
        source->hierarchySystemMasks[i] = 0x10;
        source->nodeIds[i] = 40 + i;
    }
    source->SetMessageBit(2, true);

    HierarchyPtr destination(TransformHierarchy::Create(5, kLabelTransform));
    destination->TakeRunFromFreeList(0);
    int32_t first = -1, last = -1;
    destination->CopySubtree(*source, 3, first, last, 0x2, false);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(destination->firstFreeSlot, 2);
    EXPECT_EQ(destination->previous[2], -1);
    EXPECT_EQ(destination->changedSystemMasks[1], 0xAu);
    EXPECT_EQ(destination->interestedSystemMasks[1], 0x6u);
    EXPECT_EQ(destination->hierarchySystemMasks[1], 0x10u);
    EXPECT_EQ(destination->nodeIds[1], 43);
    EXPECT_EQ(destination->changedSystems, 0xAu);
    EXPECT_EQ(destination->localTRS[1].position.x, 3.0f);

    destination->CopySubtree(*source, 1, first, last, 0x1, true);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(destination->next[2], 3);
    EXPECT_EQ(destination->next[3], -1);
    EXPECT_EQ(destination->firstFreeSlot, 4);
    EXPECT_EQ(destination->deepChildCount[2], 2u);
    EXPECT_TRUE(destination->HasMessageBit(3));
    EXPECT_FALSE(destination->HasMessageBit(2));
    EXPECT_EQ(destination->changedSystemMasks[3], 0x1u);
    EXPECT_EQ(destination->interestedSystemMasks[3], 0x1u);
    EXPECT_EQ(destination->hierarchySystemMasks[3], 0u);
    EXPECT_EQ(destination->nodeIds[3], -1);
    EXPECT_EQ(destination->transformTypes[3], 1);
}

TEST(TransformHierarchyTest, CopyAllFillsSlotsInChainOrder)
{
    // The source's chain visits 0, 2, 1: node 2 is the first child.
    HierarchyPtr source(MakeBareHierarchy({-1, 0, 0}));
    source->next[0] = 2;
    source->next[2] = 1;
    source->next[1] = -1;
    for (int32_t i = 0; i < 3; ++i)
        source->SetNodeTRS(i, Vector3f(float(i), 0, 0), Quaternionf::identity, Vector3f::one);
    HierarchyPtr copy(TransformHierarchy::Create(4, kLabelTransform));
    copy->CopyAll(*source, 0, 0, false);
    EXPECT_EQ(copy->localTRS[1].position.x, 2.0f);
    EXPECT_EQ(copy->localTRS[2].position.x, 1.0f);
    EXPECT_EQ(Chain(*copy, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(FreeList(*copy), (std::vector<int32_t>{3}));
}

TEST(TransformHierarchyTest, ReleasedNodeIdsComeBackLastFirst)
{
    HierarchyPtr h(MakeBareHierarchy({-1, 0, 0}));
    h->nodeIds[0] = 5;
    h->nodeIds[1] = 7;
    h->ReleaseNodeId(0);
    h->ReleaseNodeId(1);
    EXPECT_EQ(h->nodeIds[0], -1);
    // A node without an id gives nothing back.
    h->ReleaseNodeId(2);
    h->AcquireNodeId(2);
    h->AcquireNodeId(0);
    EXPECT_EQ(h->nodeIds[2], 7);
    EXPECT_EQ(h->nodeIds[0], 5);
    // A node that has an id keeps it.
    h->AcquireNodeId(2);
    EXPECT_EQ(h->nodeIds[2], 7);
    h->ReleaseNodeId(0);
    h->ReleaseNodeId(2);
}

TEST(BitArrayTest, RangesSetCopyAndMove)
{
    uint32_t bits[4] = {};
    SetBitRange(bits, 5, 0, true);
    EXPECT_EQ(bits[0], 0u);
    SetBitRange(bits, 30, 40, true);
    EXPECT_EQ(bits[0], 0xC0000000u);
    EXPECT_EQ(bits[1], 0xFFFFFFFFu);
    EXPECT_EQ(bits[2], 0x3Fu);
    SetBitRange(bits, 31, 34, false);
    EXPECT_EQ(bits[0], 0x40000000u);
    EXPECT_EQ(bits[1], 0u);
    EXPECT_EQ(bits[2], 0x3Eu);
    EXPECT_EQ(BitArrayWordCount(33), 2u);

    // Copies, aligned (word by word in the middle) and not.
    uint32_t source[4] = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0xA5A5A5A5u};
    for (uint32_t destinationStart : {3u, 4u})
    {
        uint32_t destination[5] = {};
        const BitRangeEnds ends = CopyBitRange(source, 3, 100, destination, destinationStart);
        EXPECT_EQ(ends.sourceEnd, 103u);
        EXPECT_EQ(ends.destinationEnd, destinationStart + 100);
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(GetBit(destination, destinationStart + i), GetBit(source, 3 + i)) << i;
        EXPECT_FALSE(GetBit(destination, destinationStart + 100));
    }

    // Overlapping moves either way equal a copy through a temporary.
    for (auto [from, to] : {std::pair<uint32_t, uint32_t>{2, 9}, {9, 2}, {0, 33}, {33, 0}})
    {
        uint32_t moved[4] = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0xA5A5A5A5u};
        uint32_t expected[4];
        std::copy(moved, moved + 4, expected);
        uint32_t temporary[4] = {};
        CopyBitRange(moved, from, 70, temporary, 0);
        CopyBitRange(temporary, 0, 70, expected, to);
        MoveBitRange(moved, from, 70, to);
        EXPECT_TRUE(std::equal(moved, moved + 4, expected)) << from << " -> " << to;
    }

    uint32_t* allocated = AllocateBitArray(70, kLabelDynamicArray);
    EXPECT_EQ(allocated[2], 0u);
    uint32_t mask[3] = {0xFu, 0u, 0u};
    allocated[0] = 0xFFu;
    BitArrayAndNot(mask, 70, allocated);
    EXPECT_EQ(allocated[0], 0xF0u);
    FreeBitArray(allocated, kLabelDynamicArray);
    EXPECT_EQ(allocated, nullptr);
}
