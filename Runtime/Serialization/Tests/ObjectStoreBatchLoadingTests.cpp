#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Serialization/Tests/StoreFileFixture.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace storetest;

namespace
{
struct ProgressRecord
{
    std::atomic<float> reported{-1};
    std::vector<float> atCallbacks;
    std::vector<InstanceID> objects;
};

void RecordProgress(Object* object, void* userData)
{
    ProgressRecord* record = static_cast<ProgressRecord*>(userData);
    record->atCallbacks.push_back(record->reported.load());
    record->objects.push_back(object->GetInstanceID());
}

struct VectorQueue : InstanceIDQueue
{
    void Push(InstanceID id) override { ids.push_back(id); }
    std::vector<InstanceID> ids;
};

class BatchLoadingTest : public StoreFileTest
{
protected:
    LoadProgress MakeProgress(ProgressRecord& record, float scale, float total)
    {
        LoadProgress progress;
        progress.progressOut = &record.reported;
        progress.scale = scale;
        progress.total = total;
        progress.callbacks.push_back({RecordProgress, &record});
        return progress;
    }
    bool Contains(const std::string& line) const
    {
        return std::find(Trace().begin(), Trace().end(), line) != Trace().end();
    }
};
} // namespace

TEST_F(BatchLoadingTest, WholeFileLoadReportsProgressPerObjectAndHandsOverTogether)
{
    EngineString path = WriteValues("three.assets", {1, 2, 5});
    ProgressRecord record;
    LoadProgress progress = MakeProgress(record, 0.9f, 0);

    EXPECT_FALSE(store->LoadFileObjects(path, nullptr, nullptr, -1, false, progress));
    EXPECT_EQ(progress.total, 3.0f);
    ASSERT_EQ(record.atCallbacks.size(), 3u);
    EXPECT_FLOAT_EQ(record.atCallbacks[0], 0.3f);
    EXPECT_FLOAT_EQ(record.atCallbacks[1], 0.6f);
    EXPECT_FLOAT_EQ(record.atCallbacks[2], 0.9f);
    // Read, but nobody is awoken or visible until the hand-over.
    EXPECT_EQ(Live(IDOf(path, 5)), nullptr);
    EXPECT_FALSE(Contains(std::to_string(IDOf(path, 5)) + ":3"));

    store->AwakePendingObjects();
    ASSERT_NE(Live(IDOf(path, 5)), nullptr);
    EXPECT_EQ(Live(IDOf(path, 5))->value, 50);
    EXPECT_TRUE(Live(IDOf(path, 5))->IsPersistent());
    EXPECT_TRUE(Contains(std::to_string(IDOf(path, 1)) + ":3"));
    EXPECT_EQ(store->GetPendingBucketCount(), 32u);
}

TEST_F(BatchLoadingTest, ProgressWithoutTotalReadsOneAndMissingFileLeavesItAlone)
{
    EngineString path = WriteValues("two.assets", {3, 4});
    ProgressRecord record;
    LoadProgress progress = MakeProgress(record, 0.5f, 0);
    int64_t localIDs[] = {3, 4};
    InstanceID ids[2] = {};
    EXPECT_FALSE(store->LoadFileObjects(path, localIDs, ids, 2, false, progress));
    EXPECT_EQ(record.atCallbacks, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(ids[0], IDOf(path, 3));

    ProgressRecord missingRecord;
    LoadProgress missing = MakeProgress(missingRecord, 0.9f, 2);
    missing.current = 1;
    EXPECT_TRUE(store->LoadFileObjects(EngineString(scratch.Join("absent.assets").c_str()), nullptr, nullptr, -1, false,
                                       missing));
    EXPECT_EQ(missing.total, 2.0f);
    EXPECT_EQ(missing.current, 1.0f);
    EXPECT_EQ(missingRecord.reported.load(), -1.0f);
}

TEST_F(BatchLoadingTest, ContiguousLoadGivesRangeIDsThatResolveNoMore)
{
    EngineString path = WriteValues("range.assets", {1, 2, 5});
    LoadProgress progress;
    int64_t localIDs[] = {1, 2, 5};
    InstanceID ids[3] = {};
    EXPECT_FALSE(store->LoadFileObjects(path, localIDs, ids, 3, true, progress));
    store->AwakePendingObjects();

    InstanceID first = ids[0] - 2;
    EXPECT_EQ(ids[1], first + 4);
    EXPECT_EQ(ids[2], first + 10);
    SerializedObjectID objectID;
    for (InstanceID id : ids)
    {
        ASSERT_NE(Live(id), nullptr) << id;
        EXPECT_FALSE(Live(id)->IsPersistent());
        EXPECT_FALSE(store->InstanceIDToObjectID(id, objectID));
    }
    EXPECT_EQ(Live(ids[2])->value, 50);
    // The same pair asked for later is a new object of the file.
    EXPECT_NE(IDOf(path, 5), ids[2]);
}

TEST_F(BatchLoadingTest, LocalIDsBeyond32BitsLoadNormallyAndReadTheirOwnObject)
{
    AssetFileWriter writer;
    writer.AddType(kStoredValueID);
    const int64_t wide = (int64_t(1) << 32) + 5;
    writer.AddObject(5, 0, Payload(5));
    writer.AddObject(wide, 0, Payload(77));
    EngineString path = Write("wide.assets", writer);

    LoadProgress progress;
    int64_t localIDs[] = {wide};
    InstanceID ids[1] = {};
    // Contiguous mode cannot hold this ID: the load goes the normal way.
    EXPECT_FALSE(store->LoadFileObjects(path, localIDs, ids, 1, true, progress));
    store->AwakePendingObjects();
    EXPECT_EQ(ids[0], IDOf(path, wide));
    ASSERT_NE(Live(ids[0]), nullptr);
    EXPECT_EQ(Live(ids[0])->value, 77);
    EXPECT_TRUE(Live(ids[0])->IsPersistent());
    EXPECT_EQ(Live(IDOf(path, 5)), nullptr);
}

TEST_F(BatchLoadingTest, ObjectsProducedDuringTheBatchAreReadReferencedOnesAreNot)
{
    AssetFileWriter writer;
    writer.AddType(kStoredOwnerID);
    writer.AddType(kStoredValueID);
    writer.AddObject(1, 0, Payload(10, 0, 2)); // asks for 2 itself while it is read
    writer.AddObject(2, 1, Payload(20, 0, 3)); // only refers to 3
    writer.AddObject(3, 1, Payload(30));
    EngineString path = Write("owner.assets", writer);

    LoadProgress progress;
    int64_t localIDs[] = {1};
    store->LoadFileObjects(path, localIDs, nullptr, 1, false, progress);
    EXPECT_TRUE(Contains("read " + std::to_string(IDOf(path, 1))));
    EXPECT_TRUE(Contains("read " + std::to_string(IDOf(path, 2))));
    EXPECT_FALSE(Contains("read " + std::to_string(IDOf(path, 3))));
    EXPECT_FALSE(store->HasUnreadPendingObjects());

    store->AwakePendingObjects();
    ASSERT_NE(Live(IDOf(path, 2)), nullptr);
    EXPECT_EQ(static_cast<StoredOwner*>(Live(IDOf(path, 1)))->produced, Live(IDOf(path, 2)));
    EXPECT_EQ(Live(IDOf(path, 2))->value, 20);
    EXPECT_EQ(Live(IDOf(path, 3)), nullptr);
}

TEST_F(BatchLoadingTest, LoadObjectsSkipsWhatIsInMemoryButCountsIt)
{
    EngineString path = WriteValues("list.assets", {1, 2});
    InstanceID inMemory = IDOf(path, 1);
    ASSERT_NE(store->LoadObject(inMemory), nullptr);
    Trace().clear();

    ProgressRecord record;
    LoadProgress progress = MakeProgress(record, 1.0f, 3);
    InstanceID ids[] = {inMemory, IDOf(path, 2), 999999};
    store->LoadObjects(ids, 3, progress);
    EXPECT_EQ(progress.current, 3.0f);
    EXPECT_EQ(record.objects, (std::vector<InstanceID>{IDOf(path, 2)}));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"read " + std::to_string(IDOf(path, 2))}));
    // They stay pending until a hand-over.
    EXPECT_TRUE(store->HasPendingObjects());
    EXPECT_EQ(Live(IDOf(path, 2)), nullptr);
}

TEST_F(BatchLoadingTest, HandOverRoutes)
{
    EngineString path = WriteValues("routes.assets", {1, 2, 3});
    InstanceID ids[] = {IDOf(path, 1), IDOf(path, 2), IDOf(path, 3)};
    LoadProgress progress;
    store->LoadObjects(ids, 3, progress);

    // Background route: every pending ID (one bucket, so in table order), the objects still pending
    // until the main thread takes them one by one.
    VectorQueue queue;
    store->TakePendingForIntegration(queue);
    std::sort(queue.ids.begin(), queue.ids.end());
    EXPECT_EQ(queue.ids, (std::vector<InstanceID>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(Live(ids[0]), nullptr);
    Object* taken = store->TakeCompletedPendingObject(ids[0]);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken, GetInstanceIdMap().Find(ids[0]));
    EXPECT_TRUE(Contains(std::to_string(ids[0]) + ":3"));

    // Queue route: the listed pending objects move to the caller's queue; others are skipped.
    AwakeQueue awake(kLabelTempAlloc);
    InstanceID move[] = {ids[1], ids[0], 424242};
    store->MovePendingObjectsToQueue(move, 3, awake);
    uint32_t queued = 0;
    for (int32_t bucket = 0; bucket < kAwakeBucketCount; ++bucket)
        queued += awake.GetBucketSize(bucket);
    EXPECT_EQ(queued, 1u);
    EXPECT_TRUE(store->HasPendingObjects()); // ids[2]
    awake.RegisterAll();
    awake.AwakeAllLoaded();
    EXPECT_NE(Live(ids[1]), nullptr);
    EXPECT_EQ(Live(ids[2]), nullptr);

    store->AwakePendingObjects();
    EXPECT_NE(Live(ids[2]), nullptr);
    EXPECT_FALSE(store->HasPendingObjects());
}

TEST_F(BatchLoadingTest, ReloadFromDisk)
{
    EngineString path = WriteValues("reload.assets", {4});
    StoredValue* loaded = static_cast<StoredValue*>(store->LoadObject(IDOf(path, 4)));
    ASSERT_NE(loaded, nullptr);
    loaded->value = -1;
    Trace().clear();
    EXPECT_TRUE(store->ReloadFromDisk(*loaded));
    EXPECT_EQ(loaded->value, 40);
    EXPECT_EQ(Trace().back(), std::to_string(loaded->GetInstanceID()) + ":3");

    CoreLogCapture capture;
    StoredValue* runtime = Make<StoredValue>();
    EXPECT_FALSE(store->ReloadFromDisk(*runtime));
    EXPECT_EQ(capture.Count("Trying to reload asset from disk that is not stored on disk"), 1u);
}
