#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/ObjectStore/PersistentIDTable.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
SerializedObjectID Id(int32_t file, int64_t local)
{
    SerializedObjectID id;
    id.serializedFileIndex = file;
    id.localIdentifierInFile = local;
    return id;
}

void ExpectResolves(const PersistentIDTable& table, InstanceID instanceID, int32_t file, int64_t local)
{
    SerializedObjectID id;
    ASSERT_TRUE(table.InstanceIDToObjectID(instanceID, id)) << instanceID;
    EXPECT_EQ(id.serializedFileIndex, file) << instanceID;
    EXPECT_EQ(id.localIdentifierInFile, local) << instanceID;
}

void ExpectUnknown(const PersistentIDTable& table, InstanceID instanceID)
{
    SerializedObjectID id = Id(9, 9);
    EXPECT_FALSE(table.InstanceIDToObjectID(instanceID, id)) << instanceID;
    EXPECT_EQ(id.serializedFileIndex, -1);
    EXPECT_EQ(id.localIdentifierInFile, 0);
}

TEST(PersistentIDTable, HandsOutEvenIdsFromTwoAndKeepsThem)
{
    PersistentIDTable table;
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 1)), 2);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 2)), 4);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(1, 1)), 6);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 1)), 2);
    ExpectResolves(table, 6, 1, 1);
    // Never handed out: odd, negative, above the highest.
    for (InstanceID unknown : {3, -2, 8, 0})
        ExpectUnknown(table, unknown);
}

TEST(PersistentIDTable, FileIndexMinusOneGivesZeroAndChangesNothing)
{
    PersistentIDTable table;
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(-1, 5)), 0);
    EXPECT_EQ(table.GetHighestInstanceID(), 0);
    EXPECT_EQ(table.GetMappedCount(), 0u);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 5)), 2);
}

TEST(PersistentIDTable, ContiguousRangeMapsLocalIdsWithoutEntries)
{
    PersistentIDTable table;
    for (int64_t local = 1; local <= 3; ++local)
        table.GetOrCreateInstanceID(Id(0, local));
    InstanceID first = 0, last = 0;
    ASSERT_TRUE(table.BeginContiguousRange(10, 3, first, last));
    EXPECT_EQ(first, 8);
    EXPECT_EQ(last, 28);
    EXPECT_TRUE(table.IsInContiguousRange(18));
    EXPECT_FALSE(table.IsInContiguousRange(30));

    EXPECT_EQ(table.GetOrCreateInstanceID(Id(3, 5)), 18);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(3, 0)), 8);
    EXPECT_EQ(table.GetMappedCount(), 3u);
    ExpectResolves(table, 18, 3, 5);
    // An odd id inside the range resolves to the local id of the even id below it.
    ExpectResolves(table, 19, 3, 5);
    ExpectResolves(table, 28, 3, 10);
    // Removing a range id is not possible: it has no entry.
    table.RemoveInstanceID(18);
    ExpectResolves(table, 18, 3, 5);

    table.EndContiguousRange();
    ExpectUnknown(table, 18);
    EXPECT_FALSE(table.IsInContiguousRange(18));
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(3, 5)), 30);
    // Earlier map ids are untouched by the range.
    ExpectResolves(table, 4, 0, 2);
}

TEST(PersistentIDTable, LocalIdsOutsideTheRangeGetOrdinaryIds)
{
    PersistentIDTable table;
    InstanceID first = 0, last = 0;
    ASSERT_TRUE(table.BeginContiguousRange(4, 1, first, last));
    ASSERT_EQ(first, 2);
    ASSERT_EQ(last, 10);
    // Above the given highest, negative, or beyond 32 bits: each would collide or alias in the range.
    InstanceID above = table.GetOrCreateInstanceID(Id(1, 5));
    InstanceID negative = table.GetOrCreateInstanceID(Id(1, -1));
    InstanceID wide = table.GetOrCreateInstanceID(Id(1, (int64_t(1) << 32) + 2));
    EXPECT_EQ(above, 12);
    EXPECT_EQ(negative, 14);
    EXPECT_EQ(wide, 16);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(1, 2)), 6);
    ExpectResolves(table, wide, 1, (int64_t(1) << 32) + 2);
    table.EndContiguousRange();
    // The ordinary ids stay bound after the range closes.
    ExpectResolves(table, above, 1, 5);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(1, 5)), above);
}

TEST(PersistentIDTable, ExhaustedIdsAndRangesAreRefused)
{
    CoreLogCapture log;
    PersistentIDTable table;
    table.SetHighestInstanceID(INT32_MAX - 3);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 1)), INT32_MAX - 1);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 2)), 0);
    EXPECT_EQ(table.GetHighestInstanceID(), INT32_MAX - 1);
    EXPECT_EQ(log.Count("instance ids are exhausted"), 1u);

    struct Case
    {
        InstanceID highest;
        int64_t highestLocal;
    };
    for (Case refused : {Case{INT32_MAX - 1, 0}, Case{100, INT32_MAX / 2}, Case{0, int64_t(1) << 40}, Case{0, -1}})
    {
        PersistentIDTable ranged;
        ranged.SetHighestInstanceID(refused.highest);
        InstanceID first = 7, last = 7;
        EXPECT_FALSE(ranged.BeginContiguousRange(refused.highestLocal, 2, first, last)) << refused.highestLocal;
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(ranged.GetHighestInstanceID(), refused.highest);
        // Refused: the file's objects get ordinary ids, or none when those are exhausted too.
        EXPECT_FALSE(ranged.IsInContiguousRange(refused.highest + 2));
    }
    EXPECT_EQ(log.Count("No contiguous instance id range"), 4u);

    PersistentIDTable fits;
    InstanceID first = 0, last = 0;
    EXPECT_TRUE(fits.BeginContiguousRange(INT32_MAX / 2 - 1, 0, first, last));
    EXPECT_EQ(last, INT32_MAX - 1);
}

TEST(PersistentIDTable, RemoveFileListsIdsInLocalOrderAndForgetsThem)
{
    PersistentIDTable table;
    const int32_t f = 4;
    table.GetOrCreateInstanceID(Id(f, 7));     // 2
    table.GetOrCreateInstanceID(Id(f, 1));     // 4
    table.GetOrCreateInstanceID(Id(f + 1, 1)); // 6, another file
    table.GetOrCreateInstanceID(Id(f - 1, 9)); // 8, another file
    dynamic_array<InstanceID> removed(kLabelTempAlloc);
    table.RemoveFile(f, removed);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0], 4);
    EXPECT_EQ(removed[1], 2);
    ExpectUnknown(table, 2);
    ExpectUnknown(table, 4);
    ExpectResolves(table, 6, f + 1, 1);
    ExpectResolves(table, 8, f - 1, 9);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(f, 1)), 10);

    table.RemoveInstanceID(6);
    ExpectUnknown(table, 6);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(f + 1, 1)), 12);
    table.RemoveInstanceID(99); // unknown: nothing happens
    EXPECT_EQ(table.GetMappedCount(), 3u);
}

TEST(PersistentIDTable, BindReplacesBothOldPairs)
{
    PersistentIDTable table;
    table.GetOrCreateInstanceID(Id(0, 1)); // 2
    table.GetOrCreateInstanceID(Id(0, 2)); // 4
    table.BindInstanceID(2, Id(0, 2));
    ExpectResolves(table, 2, 0, 2);
    ExpectUnknown(table, 4);
    EXPECT_EQ(table.GetMappedCount(), 1u);
    EXPECT_EQ(table.GetOrCreateInstanceID(Id(0, 1)), 6);
    EXPECT_EQ(table.GetHighestInstanceID(), 6);
}

class PersistentIDTableObjects : public objecttest::ObjectSystemTest
{
};

TEST_F(PersistentIDTableObjects, CollectsOnlyLiveObjectsOfTheFile)
{
    PersistentIDTable table;
    InstanceID live = table.GetOrCreateInstanceID(Id(2, 1));
    InstanceID onDisk = table.GetOrCreateInstanceID(Id(2, 2));
    InstanceID otherFile = table.GetOrCreateInstanceID(Id(3, 1));
    Object* first = ProduceComponent(kCreateDefault, live);
    Object* second = ProduceComponent(kCreateDefault, otherFile);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A produced object whose registration is deferred is not loaded yet.
    Object* pending = ProduceComponent(kCreateDeferRegistration, onDisk);
    std::set<InstanceID> loaded;
    table.CollectLoadedInstanceIDs(2, loaded);
    EXPECT_EQ(loaded, std::set<InstanceID>{live});
    DestroyAndFreeObject(pending);
}
} // namespace
