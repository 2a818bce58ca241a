#include "Runtime/Serialization/Json/JsonFieldReader.h"
#include "Runtime/Serialization/Json/JsonFieldWriter.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Live allocations and bytes of the calling thread's temporary stack and of every other allocator.
struct Counts
{
    uint32_t tempAllocations = 0;
    size_t tempBytes = 0;
    uint32_t otherAllocations = 0;
    size_t otherBytes = 0;
};

void Add(const MemoryAllocator* allocator, Counts& counts)
{
    counts.otherAllocations += allocator->GetNumberOfAllocations();
    counts.otherBytes += allocator->GetAllocatedMemorySize();
}

Counts Snapshot()
{
    AllocationManager& manager = GetAllocationManager();
    Counts counts;
    const TempStackAllocator* stack = ThreadLocalAllocator::GetCurrentThreadStack();
    counts.tempAllocations = stack->GetNumberOfAllocations();
    counts.tempBytes = stack->GetAllocatedMemorySize();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        MemoryAllocator* allocator = manager.GetAllocatorAt(i);
        if (allocator == manager.GetTempThreadAllocator())
            continue;
        if (auto* pair = dynamic_cast<ThreadRoutedAllocator*>(allocator))
        {
            Add(pair->GetMainMember(), counts);
            Add(pair->GetThreadMember(), counts);
        }
        else
            Add(allocator, counts);
    }
    return counts;
}

std::string Records(int count)
{
    std::string text = "{\"records\":[";
    for (int i = 0; i < count; ++i)
    {
        if (i != 0)
            text += ",";
        text += "{\"identifier of the record\":" + std::to_string(i) +
                ",\"a name long enough to be allocated\":\"the value of record " + std::to_string(i) +
                "\",\"values\":[1.5,2,{\"deep\":[true,null]}]}";
    }
    return text + "]}";
}
} // namespace

TEST(JsonMemory, EveryBlockIsUnderTempAlloc)
{
    ASSERT_NE(ThreadLocalAllocator::GetCurrentThreadStack(), nullptr);
    std::string text = Records(100);
    std::string inSituText = text;
    Counts before = Snapshot();
    {
        // Parsed by copying and in situ, built, and printed: everything alive at once.
        JsonFieldReader copied(text.c_str(), 0, kLabelTempAlloc);
        JsonFieldReader inSitu(inSituText.data(), 0, kLabelTempAlloc, true);
        ASSERT_EQ(copied.GetParseError(), 0);
        ASSERT_EQ(inSitu.GetParseError(), 0);
        JsonFieldWriter writer(0);
        EngineString value("a string long enough to need a block of its own", kLabelTempAlloc);
        for (int i = 0; i < 100; ++i)
        {
            writer.Transfer(i, "a member name long enough to be copied");
            writer.Transfer(value, "text");
        }
        JsonStringBuffer compact;
        JsonStringBuffer pretty;
        ASSERT_TRUE(PrintJsonDocument(copied.GetDocument(), compact, false));
        ASSERT_TRUE(PrintJsonDocument(writer.GetDocument(), pretty, true));

        Counts during = Snapshot();
        EXPECT_GT(during.tempAllocations, before.tempAllocations + 300);
        EXPECT_GT(during.tempBytes, before.tempBytes + text.size());
        EXPECT_EQ(during.otherAllocations, before.otherAllocations);
        EXPECT_EQ(during.otherBytes, before.otherBytes);
    }
    Counts after = Snapshot();
    EXPECT_EQ(after.tempAllocations, before.tempAllocations);
    EXPECT_EQ(after.tempBytes, before.tempBytes);
    EXPECT_EQ(after.otherAllocations, before.otherAllocations);
}

TEST(JsonMemory, OrdinaryNestingNeverRegrowsTheLevelStacks)
{
    JsonFieldReader reader("{\"v\":1}", 0, kLabelTempAlloc);
    JsonFieldWriter writer(0);
    Counts before = Snapshot();
    // The transfer pushes the 64th level of the reader.
    for (int i = 0; i < 62; ++i)
    {
        reader.PushLevel(0);
        writer.PushLevel(0);
    }
    int32_t value = 0;
    reader.Transfer(value, "v");
    Counts deep = Snapshot();
    writer.Transfer(value, "v");
    EXPECT_EQ(reader.GetLevelCount(), 63u);
    EXPECT_EQ(writer.GetLevelCount(), 63u);
    EXPECT_EQ(deep.tempAllocations, before.tempAllocations);
    EXPECT_EQ(deep.tempBytes, before.tempBytes);
    for (int i = 0; i < 62; ++i)
    {
        reader.PopLevel();
        writer.PopLevel();
    }
}
