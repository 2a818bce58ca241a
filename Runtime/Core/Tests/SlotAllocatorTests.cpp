#include "Runtime/Core/Registries/SlotAllocator.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// An owner as the engine writes them: the allocator first, its attached arrays after it.
struct Owner
{
    SlotAllocator slots;
    SlotBitSet visible{slots, false};
    CountedSlotBitSet active{slots, true};
    SlotValueArray<float> weights{slots, 1.5f, -1.0f};
};
} // namespace

TEST(SlotAllocator, CapacityDoublesAndBitSetsGrowByWholeWords)
{
    SlotAllocator slots;
    uint32_t* words = nullptr;
    slots.AttachBitSet(&words, nullptr, false);
    EXPECT_EQ(words, nullptr);

    struct Step
    {
        int32_t allocations;
        int32_t capacity;
    };
    const Step steps[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {32, 32}, {33, 64}};
    int32_t allocated = 0;
    uint32_t* wordsAtOneWord = nullptr;
    for (const Step& step : steps)
    {
        while (allocated < step.allocations)
            EXPECT_EQ(slots.AllocateSlot(), allocated++);
        EXPECT_EQ(slots.GetCapacity(), step.capacity) << step.allocations;
        if (step.allocations == 1)
            wordsAtOneWord = words;
        // The one word serves every capacity up to 32.
        if (step.capacity <= 32)
        {
            EXPECT_EQ(words, wordsAtOneWord);
        }
    }
    EXPECT_EQ(slots.GetCount(), 33);
    EXPECT_EQ(SlotAllocator::WordCount(slots.GetCapacity()), 2u);
    slots.DetachBitSet(&words);
    EXPECT_EQ(words, nullptr);
}

TEST(SlotAllocator, ReusedSlotsComeBackWithDefaultsAndCountsFollowTheBits)
{
    Owner owner;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(owner.slots.AllocateSlot(), i);
    EXPECT_EQ(owner.active.GetSetCount(), 3);
    owner.visible.Set(1);
    owner.weights[1] = 7.0f;

    owner.slots.FreeSlot(1);
    EXPECT_FALSE(owner.slots.IsSlotInUse(1));
    EXPECT_TRUE(owner.slots.IsSlotIndexValid(1));
    EXPECT_FALSE(owner.visible.Test(1));
    EXPECT_EQ(owner.weights[1], -1.0f);
    EXPECT_EQ(owner.active.GetSetCount(), 2);

    // Freeing a slot whose counted bit is clear leaves the count.
    owner.active.Clear(2);
    EXPECT_EQ(owner.active.GetSetCount(), 1);
    owner.slots.FreeSlot(2);
    EXPECT_EQ(owner.active.GetSetCount(), 1);

    // Last freed, first reused, with the defaults again.
    EXPECT_EQ(owner.slots.AllocateSlot(), 2);
    EXPECT_EQ(owner.slots.AllocateSlot(), 1);
    EXPECT_FALSE(owner.visible.Test(1));
    EXPECT_TRUE(owner.active.Test(1));
    EXPECT_EQ(owner.weights[1], 1.5f);
    EXPECT_EQ(owner.active.GetSetCount(), 3);
    EXPECT_EQ(owner.slots.AllocateSlot(), 3);
    EXPECT_TRUE(owner.slots.IsSlotInUse(3));
}

TEST(SlotAllocator, OutOfRangeFreesAreRefused)
{
    Owner owner;
    owner.slots.AllocateSlot();
    CoreLogCapture capture;
    for (int32_t index : {-1, 1, 1000})
        owner.slots.FreeSlot(index);
    EXPECT_EQ(capture.Count("is outside the 1 slots handed out"), 3u);
    EXPECT_EQ(owner.active.GetSetCount(), 1);
    EXPECT_EQ(owner.slots.AllocateSlot(), 1);
    EXPECT_FALSE(owner.slots.IsSlotInUse(-1));
    EXPECT_FALSE(owner.slots.IsSlotInUse(2));
}

TEST(SlotAllocator, LateAttachmentsGetStorageForTheSlotsAtOnce)
{
    SlotAllocator slots;
    for (int i = 0; i < 40; ++i)
        slots.AllocateSlot();
    slots.FreeSlot(5);

    CountedSlotBitSet flags(slots, true);
    SlotValueArray<int32_t> values(slots, 3, 9);
    for (int32_t slot = 0; slot < 40; ++slot)
    {
        bool inUse = slot != 5;
        EXPECT_EQ(flags.Test(slot), inUse) << slot;
        EXPECT_EQ(values[slot], inUse ? 3 : 9) << slot;
    }
    EXPECT_EQ(flags.GetSetCount(), 39);
    EXPECT_EQ(slots.AllocateSlot(), 5);
    EXPECT_EQ(flags.GetSetCount(), 40);
}

TEST(SlotAllocator, DetachingAnUnknownAddressDoesNothingAndSetAllBitsFillsWords)
{
    SlotAllocator slots;
    uint32_t* words = reinterpret_cast<uint32_t*>(uintptr_t(0x40));
    slots.DetachBitSet(&words);
    EXPECT_EQ(words, reinterpret_cast<uint32_t*>(uintptr_t(0x40)));

    uint32_t filled[3] = {0, 0, 7};
    SlotAllocator::SetAllBits(filled, 2);
    EXPECT_EQ(filled[0], 0xFFFFFFFFu);
    EXPECT_EQ(filled[1], 0xFFFFFFFFu);
    EXPECT_EQ(filled[2], 7u);
}

TEST(SlotAllocator, ValueLookupByKeyFindsTheFirstMatch)
{
    int a = 1, b = 2, c = 3;
    void* values[] = {&a, &b, &c};
    const uint32_t keys[] = {10, 20, 20};
    EXPECT_EQ(FindValueByKey(3, values, keys, 20), &b);
    EXPECT_EQ(FindValueByKey(3, values, keys, 30), nullptr);
    EXPECT_EQ(FindValueByKey(0, values, keys, 10), nullptr);
}
