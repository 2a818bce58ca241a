#include "Runtime/Rendering/Lighting/LightFalloffTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr float kInverseSquared[kFalloffTableValueCount] = {
    0.017454553f, 0.0370646f,  0.059234817f, 0.08454979f, 0.11368934f, 0.14762661f, 0.18766259f,
    0.23545504f,  0.29372242f, 0.3659707f,   0.45882776f, 0.5810139f,  0.7502827f};

class FalloffTest : public testing::Test
{
protected:
    void SetUp() override { SetSharedFalloffSet(&set); }
    void TearDown() override
    {
        SetSharedFalloffSet(nullptr);
        set.Clear();
    }

    SharedFalloffSet set;
};

void Table(float (&values)[kFalloffTableValueCount], float offset)
{
    for (uint32_t i = 0; i < kFalloffTableValueCount; ++i)
        values[i] = kInverseSquared[i] + offset;
}
} // namespace

TEST_F(FalloffTest, EqualTablesShareOneHolderCountedPerRecord)
{
    auto* first = new LightFalloffTable;
    LightFalloffTable second;
    first->Set(kInverseSquared);
    second.Set(kInverseSquared);
    ASSERT_NE(first->GetShared(), nullptr);
    EXPECT_EQ(first->GetShared(), second.GetShared());
    SharedFalloffData* shared = first->GetShared();
    // The set's reference and one per table.
    EXPECT_EQ(shared->GetRefCount(), 3);
    EXPECT_EQ(set.GetSize(), 1u);

    // A copied record takes one more reference.
    LightFalloffTable copy(second);
    EXPECT_EQ(shared->GetRefCount(), 4);
    delete first;
    EXPECT_EQ(shared->GetRefCount(), 3);

    const float* kit = shared->GetKitTable();
    EXPECT_EQ(kit[0], 0.0f);
    EXPECT_EQ(kit[1], 0.0f);
    EXPECT_EQ(std::memcmp(kit + 2, kInverseSquared, sizeof(kInverseSquared)), 0);
    EXPECT_EQ(kit[15], 1.0f);
}

TEST_F(FalloffTest, ZeroTablesTakeTheDefaultAndAnEmptyArrayKeepsTheValues)
{
    LightFalloffTable table;
    const float zeros[kFalloffTableValueCount] = {};
    table.Set(zeros);
    // No GI runtime: the default is no holder, and no entry is made.
    EXPECT_EQ(table.GetShared(), nullptr);
    EXPECT_EQ(set.GetSize(), 0u);

    ASSERT_TRUE(SetFalloffTableFromArray(table, kInverseSquared, kFalloffTableValueCount));
    SharedFalloffData* shared = table.GetShared();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(SetFalloffTableFromArray(table, nullptr, 0));
    EXPECT_EQ(std::memcmp(table.GetValues(), kInverseSquared, sizeof(kInverseSquared)), 0);
    // Without a runtime the reset leaves the reference.
    EXPECT_EQ(table.GetShared(), shared);

    for (uint32_t length : {1u, 7u, 12u, 14u})
    {
        std::vector<float> values(length, 0.5f);
        EXPECT_FALSE(SetFalloffTableFromArray(table, values.data(), length)) << length;
        EXPECT_EQ(table.GetShared(), shared) << length;
        EXPECT_EQ(table.GetValues()[0], kInverseSquared[0]) << length;
    }
}

TEST_F(FalloffTest, OneDifferentValueMakesTwoEntriesAndTheFirstIsFoundAfterTheLazySort)
{
    float other[kFalloffTableValueCount];
    Table(other, 0.0f);
    other[12] = 0.75f;
    LightFalloffTable a;
    LightFalloffTable b;
    a.Set(kInverseSquared);
    b.Set(other);
    EXPECT_NE(a.GetShared(), b.GetShared());
    EXPECT_EQ(set.GetSize(), 2u);
    EXPECT_FALSE(set.IsSorted());

    LightFalloffTable again;
    again.Set(kInverseSquared);
    EXPECT_TRUE(set.IsSorted());
    EXPECT_EQ(again.GetShared(), a.GetShared());
    EXPECT_EQ(set.GetSize(), 2u);
    EXPECT_EQ(set.Find(HashFalloffValues(other)), b.GetShared());
}

TEST_F(FalloffTest, TwentyTablesGrowTheSetByDoublingAndStayFindable)
{
    std::vector<LightFalloffTable> tables(20);
    std::vector<uint32_t> capacities;
    for (uint32_t i = 0; i < tables.size(); ++i)
    {
        float values[kFalloffTableValueCount];
        Table(values, 0.001f * float(i + 1));
        tables[i].Set(values);
        if (capacities.empty() || capacities.back() != set.GetCapacity())
            capacities.push_back(set.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 8, 16, 32}));
    EXPECT_EQ(set.GetSize(), 20u);
    for (const LightFalloffTable& table : tables)
        EXPECT_EQ(set.Find(table.ComputeHash()), table.GetShared());
}

TEST_F(FalloffTest, DuplicatesInsertedUnsortedAreDroppedAtTheNextLookup)
{
    SharedFalloffData* one = new SharedFalloffData(kInverseSquared);
    SharedFalloffData* two = new SharedFalloffData(kInverseSquared);
    set.Insert(one);
    set.Insert(two);
    EXPECT_EQ(set.GetSize(), 2u);
    SharedFalloffData* found = set.Find(HashFalloffValues(kInverseSquared));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(set.GetSize(), 1u);
    // Ours are still held; the dropped entry's set reference is gone.
    EXPECT_EQ(one->GetRefCount() + two->GetRefCount(), 3);
    one->Release();
    two->Release();
}

TEST(LightFalloffTable, WithoutASetTheValuesAreKeptAndNothingIsShared)
{
    LightFalloffTable table;
    table.Set(kInverseSquared);
    EXPECT_EQ(table.GetShared(), nullptr);
    EXPECT_EQ(table.GetValues()[12], kInverseSquared[12]);
    EXPECT_EQ(table.ComputeHash(), HashFalloffValues(kInverseSquared));
}
