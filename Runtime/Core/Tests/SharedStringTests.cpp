#include "Runtime/Core/Text/SharedString.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/CommonStringTable.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class SharedStringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_HadPool = GetStringPool() != nullptr;
        CreateStringPool();
    }
    void TearDown() override
    {
        if (!m_HadPool)
            DestroyStringPool();
    }
    bool m_HadPool = false;
};
} // namespace

TEST_F(SharedStringTest, BuiltInTextsShareTheTableCopy)
{
    SharedString a("Transform"), b;
    b.Assign("Transform");
    EXPECT_TRUE(a.IsStatic());
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.c_str(), FindCommonString("Transform"));
    SharedString c(a);
    EXPECT_EQ(c.c_str(), a.c_str());
    a.Reset();
    c.Reset();
    EXPECT_STREQ(b.c_str(), "Transform");

    // A pointer into the table is kept as it is.
    const char* inside = FindCommonString("Transform");
    EXPECT_EQ(StringPool::Find(GetStringPool(), inside), inside);
    EXPECT_EQ(StringPool::Find(GetStringPool(), "NotABuiltInName"), nullptr);
    EXPECT_EQ(StringPool::Find(GetStringPool(), nullptr), nullptr);
    // Outside the pool's lifetime nothing is found, so texts get counted blocks.
    EXPECT_EQ(StringPool::Find(nullptr, "Transform"), nullptr);
}

TEST_F(SharedStringTest, OtherTextsAreCountedAndFreedOnce)
{
    CountingAllocator counting;
    const MemoryLabel label = counting.Label();
    SharedString a;
    a.Assign("my own name", label);
    ASSERT_FALSE(a.IsStatic());
    const int32_t* header = reinterpret_cast<const int32_t*>(a.c_str()) - 2;
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(static_cast<MemoryLabel>(header[1]), label);
    {
        SharedString b;
        b = a;
        EXPECT_EQ(b.c_str(), a.c_str());
        EXPECT_EQ(header[0], 2);
    }
    EXPECT_EQ(header[0], 1);
    EXPECT_STREQ(a.c_str(), "my own name");
    EXPECT_EQ(counting.frees, 0u);
    a.Reset();
    EXPECT_EQ(counting.allocations, 1u);
    EXPECT_EQ(counting.frees, 1u);
    // Nothing built in is ever allocated or freed.
    SharedString builtIn("Transform");
    builtIn.Reset();
    EXPECT_EQ(counting.allocations, 1u);
}

TEST_F(SharedStringTest, ClearAndReset)
{
    SharedString s("something");
    s.Clear();
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_TRUE(s.IsStatic());
    SharedString empty("");
    EXPECT_TRUE(empty.IsStatic());
    s.Reset();
    EXPECT_EQ(s.c_str(), nullptr);
}
