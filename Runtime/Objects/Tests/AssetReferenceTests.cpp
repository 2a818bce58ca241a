#include "Runtime/Objects/AssetReference.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Objects/UnusedAssetScan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{
class RecordingScan : public UnusedAssetScan
{
public:
    void MarkReachable(InstanceID id) override { marked.insert(id); }
    std::multiset<InstanceID> marked;
};

class AssetReferenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetAssetReferenceStorage(), nullptr);
        CreateAssetReferenceStorage();
        ASSERT_NE(GetAssetReferenceStorage(), nullptr);
    }
    void TearDown() override
    {
        DestroyAssetReferenceStorage();
        EXPECT_EQ(GetAssetReferenceStorage(), nullptr);
        EXPECT_EQ(GetEngineCallbacks().unloadUnusedAssetsMarkRoots.GetCount(), 0u);
    }

    static std::multiset<InstanceID> Scan()
    {
        RecordingScan scan;
        GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Invoke(scan);
        return scan.marked;
    }
    static int32_t Count(InstanceID id) { return GetAssetReferenceStorage()->GetReferenceCount(id); }
};

TEST_F(AssetReferenceTest, AnIdStaysMarkedWhileAnyHandleHoldsIt)
{
    EXPECT_EQ(GetEngineCallbacks().unloadUnusedAssetsMarkRoots.GetCount(), 1u);
    {
        AssetReference first(42);
        {
            AssetReference second(first);
            EXPECT_EQ(Count(42), 2);
        }
        EXPECT_EQ(Count(42), 1);
        EXPECT_EQ(Scan(), std::multiset<InstanceID>{42});
    }
    EXPECT_EQ(Count(42), 0);
    EXPECT_EQ(GetAssetReferenceStorage()->GetReferencedIdCount(), 0u);
    EXPECT_TRUE(Scan().empty());
}

TEST_F(AssetReferenceTest, AssignmentMovesOneCount)
{
    AssetReference a(7);
    AssetReference sameId(7);
    AssetReference b(8);
    AssetReference& alias = a;
    a = alias;
    a = sameId;
    EXPECT_EQ(Count(7), 2);

    a = b;
    EXPECT_EQ(Count(7), 1);
    EXPECT_EQ(Count(8), 2);
    EXPECT_EQ(a.GetInstanceID(), 8);

    a = AssetReference();
    EXPECT_EQ(a.GetInstanceID(), 0);
    EXPECT_EQ(Count(8), 1);
    AssetReference empty;
    AssetReference copyOfEmpty(empty);
    empty = copyOfEmpty;
    EXPECT_EQ(GetAssetReferenceStorage()->GetReferencedIdCount(), 2u);
    EXPECT_EQ(Scan(), (std::multiset<InstanceID>{7, 8}));
}

TEST_F(AssetReferenceTest, CountsHoldThroughManyAddsAndRemovals)
{
    // Enough ids to grow the table several times and leave many erased buckets behind.
    std::vector<AssetReference> handles;
    std::map<InstanceID, int32_t> expected;
    for (InstanceID id = 2; id <= 601; ++id)
    {
        InstanceID value = id % 2 == 0 ? id : -id;
        for (int copies = 0; copies < 1 + id % 3; ++copies)
        {
            handles.emplace_back(value);
            ++expected[value];
        }
    }
    // Removes every handle of the ids divisible by 5.
    std::vector<AssetReference> kept;
    for (const AssetReference& handle : handles)
        if (handle.GetInstanceID() % 5 != 0)
            kept.push_back(handle);
    handles.clear();
    for (auto it = expected.begin(); it != expected.end();)
        it = it->first % 5 == 0 ? expected.erase(it) : std::next(it);

    AssetReferenceStorage& storage = *GetAssetReferenceStorage();
    EXPECT_EQ(storage.GetReferencedIdCount(), expected.size());
    for (const auto& [id, count] : expected)
        EXPECT_EQ(storage.GetReferenceCount(id), count) << id;
    EXPECT_EQ(storage.GetReferenceCount(10), 0);
    std::multiset<InstanceID> marked = Scan();
    EXPECT_EQ(marked.size(), expected.size());

    AssetReference back(10);
    EXPECT_EQ(storage.GetReferenceCount(10), 1);
    EXPECT_EQ(Scan().count(10), 1u);

    // Releasing an id the map does not hold, or a reserved key, changes nothing.
    storage.RemoveReference(99999);
    storage.AddReference(0);
    storage.AddReference(-1);
    EXPECT_EQ(storage.GetReferencedIdCount(), expected.size() + 1);
}

TEST(AssetReferenceWithoutStorageTest, HandlesCountNothing)
{
    ASSERT_EQ(GetAssetReferenceStorage(), nullptr);
    {
        AssetReference early(5);
        AssetReference copy(early);
        copy = AssetReference(6);
        CreateAssetReferenceStorage();
        // A handle made before the storage releases nothing it did not count.
        AssetReference counted(5);
    }
    EXPECT_EQ(GetAssetReferenceStorage()->GetReferencedIdCount(), 0u);
    AssetReference late(9);
    DestroyAssetReferenceStorage();
    CreateAssetReferenceStorage();
    DestroyAssetReferenceStorage();
    EXPECT_EQ(GetEngineCallbacks().unloadUnusedAssetsMarkRoots.GetCount(), 0u);
}
} // namespace
