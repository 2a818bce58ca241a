#include "Runtime/Serialization/Streams/ChainedBlockAllocator.h"
#include "Runtime/Serialization/Transfer/ConstantBlobWriter.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A count and the values it counts, as the animation runtime's constant records hold them.
struct ValueList
{
    uint32_t count = 0;
    OffsetPtr<uint32_t> values;
    // With 8-byte offsets the pointer field grows by 4.
    static constexpr uint32_t kBlobSizeWithWideOffsets = 12;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.TransferBlobArray(values, count, "values");
    }
};

struct Leaf
{
    float weight = 0;
    ValueList list;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "weight");
        transfer.Transfer(list, "list");
    }
};

// A root with a sub-record of its own and an array of records that point further.
struct Tree
{
    uint8_t enabled = 0;
    uint32_t leafCount = 0;
    OffsetPtr<Leaf> leaves;
    OffsetPtr<Leaf> single;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(leafCount, "leafCount");
        transfer.TransferBlobArray(leaves, leafCount, "leaves");
        transfer.Transfer(single, "single");
    }
};

uint32_t WordAt(const dynamic_array<uint8_t>& buffer, uint32_t offset)
{
    uint32_t word;
    std::memcpy(&word, buffer.data() + offset, 4);
    return word;
}

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& buffer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

struct ValueListFixture
{
    uint32_t values[3] = {0x11223344, 0x55667788, 0x99AABBCC};
    ValueList root;

    explicit ValueListFixture(uint32_t count)
    {
        root.count = count;
        root.values.Set(values);
    }
    dynamic_array<uint8_t> Write(uint32_t flags, int32_t target)
    {
        dynamic_array<uint8_t> buffer;
        ConstantBlobWriter writer(buffer, flags, target);
        writer.Transfer(root, "Base");
        return buffer;
    }
};
} // namespace

TEST(ConstantBlobWriter, RootFirstAndArrayBehindSelfRelativePointer)
{
    ValueListFixture fixture(3);
    dynamic_array<uint8_t> buffer = fixture.Write(0, kBlobTargetRunningPlatform);

    ASSERT_EQ(buffer.size(), 20u);
    EXPECT_EQ(WordAt(buffer, 0), 3u);
    EXPECT_EQ(WordAt(buffer, 4), 4u); // the array starts 4 bytes after the field
    EXPECT_EQ(WordAt(buffer, 8), 0x11223344u);
    EXPECT_EQ(WordAt(buffer, 12), 0x55667788u);
    EXPECT_EQ(WordAt(buffer, 16), 0x99AABBCCu);

    // The copy is relocatable: read in place from any address, it is the same blob.
    const ValueList* copy = reinterpret_cast<const ValueList*>(buffer.data());
    EXPECT_EQ(copy->values[2], 0x99AABBCCu);
}

TEST(ConstantBlobWriter, EmptyArrayWritesNullAndAppendsNothing)
{
    ValueListFixture fixture(0);
    dynamic_array<uint8_t> buffer = fixture.Write(0, kBlobTargetRunningPlatform);

    ASSERT_EQ(buffer.size(), 8u);
    EXPECT_EQ(WordAt(buffer, 4), 0u);
    EXPECT_TRUE(reinterpret_cast<const ValueList*>(buffer.data())->values.IsNull());
}

TEST(ConstantBlobWriter, OffsetWidthsAndByteOrders)
{
    struct Case
    {
        uint32_t flags;
        int32_t target;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0x200, kBlobTargetRunningPlatform, {0,    0,    0,    3,    0,    0,    0,    4,    0x11, 0x22,
                                             0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}},
        {0, 19, {3,    0,    0,    0,    8,    0,    0,    0,    0,    0,    0,    0,
                 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99}},
        {0x200, 24, {0,    0,    0,    3,    0,    0,    0,    0,    0,    0,    0,    8,
                     0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " target " << c.target);
        ValueListFixture fixture(3);
        dynamic_array<uint8_t> buffer;
        ConstantBlobWriter writer(buffer, c.flags, c.target);
        EXPECT_EQ(writer.UsesNarrowOffsets(), c.target == kBlobTargetRunningPlatform);
        writer.Transfer(fixture.root, "Base");
        EXPECT_EQ(Bytes(buffer), c.expected);
    }
    dynamic_array<uint8_t> unused;
    EXPECT_FALSE(ConstantBlobWriter(unused, 0, 25).UsesNarrowOffsets());
    EXPECT_TRUE(ConstantBlobWriter(unused, 0, 27).UsesNarrowOffsets());
}

TEST(ConstantBlobWriter, NestedBlocksFollowOneAnotherAndRelocate)
{
    uint32_t firstValues[2] = {1, 2};
    uint32_t singleValues[1] = {9};
    Leaf leaves[2];
    leaves[0].weight = 0.5f;
    leaves[0].list.count = 2;
    leaves[0].list.values.Set(firstValues);
    leaves[1].weight = 1.5f;
    Leaf single;
    single.weight = 7;
    single.list.count = 1;
    single.list.values.Set(singleValues);
    Tree tree;
    tree.enabled = 1;
    tree.leafCount = 2;
    tree.leaves.Set(leaves);
    tree.single.Set(&single);

    dynamic_array<uint8_t> buffer;
    ConstantBlobWriter writer(buffer, 0, kBlobTargetRunningPlatform);
    writer.Transfer(tree, "Base");

    // Root 16 bytes, the two leaves 2 x 12, leaf 0's values 8, the single leaf 12, its value 4.
    ASSERT_EQ(buffer.size(), 16u + 24u + 8u + 12u + 4u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0); // the Align gap is zero
    EXPECT_EQ(WordAt(buffer, 8), 16u - 8u);
    EXPECT_EQ(WordAt(buffer, 12), 48u - 12u);

    std::vector<uint8_t> moved(buffer.size() + 4);
    std::memcpy(moved.data() + 4, buffer.data(), buffer.size());
    const Tree* copy = reinterpret_cast<const Tree*>(moved.data() + 4);
    ASSERT_EQ(copy->leafCount, 2u);
    EXPECT_EQ(copy->leaves[0].weight, 0.5f);
    EXPECT_EQ(copy->leaves[0].list.values[1], 2u);
    EXPECT_EQ(copy->leaves[1].weight, 1.5f);
    EXPECT_TRUE(copy->leaves[1].list.values.IsNull());
    EXPECT_EQ(copy->single->weight, 7.0f);
    EXPECT_EQ(copy->single->list.values[0], 9u);
}

TEST(ConstantBlobWriter, AllocateAlignsTheBlockAndZeroesTheGap)
{
    dynamic_array<uint8_t> buffer;
    buffer.resize(10, 0xFF);
    ConstantBlobWriter writer(buffer, 0, kBlobTargetRunningPlatform);
    writer.Allocate(4, nullptr, 4);
    uint32_t value = 0xDEADBEEF;
    writer.Transfer(value);
    writer.Pop();

    ASSERT_EQ(buffer.size(), 16u);
    EXPECT_EQ(buffer.capacity(), 16u);
    EXPECT_EQ(buffer[9], 0xFF);
    EXPECT_EQ(buffer[10], 0);
    EXPECT_EQ(buffer[11], 0);
    EXPECT_EQ(WordAt(buffer, 12), 0xDEADBEEFu);
}

TEST(ConstantBlobWriter, PointerInfoDescribesTheDataOrItsAbsence)
{
    dynamic_array<uint8_t> buffer;
    ConstantBlobWriter writer(buffer, 0, kBlobTargetRunningPlatform);
    writer.Allocate(10, nullptr, 4);
    writer.Align(3);
    BlobPointerInfo info;
    writer.WriteOffsetPtr(false, &info, 4);
    EXPECT_EQ(info.pointerOffset, kNoBlobData);
    EXPECT_EQ(info.dataStart, kNoBlobData);
    EXPECT_EQ(info.sizeBeforeData, kNoBlobData);

    writer.WriteOffsetPtr(true, &info, 16);
    // The second pointer lands at 4 (after the first), its data at the next multiple of 16.
    EXPECT_EQ(info.pointerOffset, 4u);
    EXPECT_EQ(info.dataStart, 16u);
    EXPECT_EQ(info.sizeBeforeData, 10u);
    EXPECT_EQ(WordAt(buffer, 4), 12u);
}

TEST(ConstantBlobWriter, WriteOutsideTheBlobIsRefused)
{
    CoreLogCapture capture;
    dynamic_array<uint8_t> buffer;
    ConstantBlobWriter writer(buffer, 0, kBlobTargetRunningPlatform);
    writer.Allocate(2, nullptr, 4);
    uint32_t value = 5;
    writer.Transfer(value);
    writer.Pop();
    EXPECT_EQ(buffer.size(), 2u);
    EXPECT_EQ(capture.Count("lies outside the blob"), 1u);
}

TEST(ChainedBlockAllocator, AllocationsFormOneContiguousRange)
{
    ChainedBlockAllocator allocator(kLabelTempAlloc, 64);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(10, 4));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(8, 8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(allocator.GetOffset(b), 16u);
    EXPECT_EQ(b[0], 0); // blocks are zero-filled
    EXPECT_EQ(allocator.GetTotalSize(), 24u);

    // 40 more would fill the first block exactly: only a strictly smaller end stays in it.
    uint8_t* c = static_cast<uint8_t*>(allocator.Allocate(40, 4));
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetOffset(c), 24u);
    // Larger than the block size: a block of a whole number of block sizes.
    uint8_t* d = static_cast<uint8_t*>(allocator.Allocate(100, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
    EXPECT_EQ(allocator.GetOffset(d), 64u);
    EXPECT_EQ(allocator.GetTotalSize(), 164u);
    int outside = 0;
    EXPECT_EQ(allocator.GetOffset(&outside), 0u);

    std::memset(a, 1, 10);
    std::memset(c, 3, 40);
    std::memset(d, 4, 100);
    dynamic_array<uint8_t> copy;
    ASSERT_TRUE(allocator.CopyTo(copy));
    ASSERT_EQ(copy.size(), 164u);
    EXPECT_EQ(copy[9], 1);
    EXPECT_EQ(copy[10], 0);
    EXPECT_EQ(copy[24], 3);
    EXPECT_EQ(copy[63], 3);
    EXPECT_EQ(copy[64], 4);
    EXPECT_EQ(copy[163], 4);
}

TEST(ChainedBlockAllocator, PaddingThatOverrunsABlockOpensTheNext)
{
    ChainedBlockAllocator allocator(kLabelTempAlloc, 30);
    allocator.Allocate(27, 1);
    // Aligning 27 to 16 needs 5 bytes; 3 fit the first block, 2 open the second.
    uint8_t* p = static_cast<uint8_t*>(allocator.Allocate(4, 16));
    EXPECT_EQ(allocator.GetOffset(p), 32u);
    EXPECT_EQ(allocator.GetTotalSize(), 36u);
}
