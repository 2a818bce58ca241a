#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

using namespace objecttest;

namespace
{
// A store with one file object (id 100) that it produces when asked to load it, and that refuses
// loads requested while it is loading.
class OneFileStore : public IObjectStore
{
public:
    Object* LoadObject(InstanceID id) override
    {
        ++loads;
        if (loading)
        {
            CoreLogReport("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                          "(Constructors of C# classes may not load objects either. See stacktrace.)",
                          kLogModeError);
            return nullptr;
        }
        if (id != kFileObjectId)
            return nullptr;
        Object* object = Object::Produce(&TestComponent::s_Type, id, kLabelBaseObject, kCreateDefault);
        object->SetIsPersistent(true);
        return object;
    }
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override { return nullptr; }
    Object* FindProducedObject(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID id) override { return id == kFileObjectId; }
    void MakeObjectUnpersistent(InstanceID, UnpersistKind) override {}
    void InstanceIDToFileReference(InstanceID id, FileReference& reference) override
    {
        ++referenceQueries;
        if (id == kFileObjectId)
            reference = FileReference{0, 7};
    }
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& id) override
    {
        ++referenceQueries;
        id = reference.m_PathID == 7 ? kFileObjectId : 0;
    }

    static constexpr InstanceID kFileObjectId = 100;
    int loads = 0;
    int referenceQueries = 0;
    bool loading = false;
};

class PPtrTest : public ObjectSystemTest
{
protected:
    void SetUp() override
    {
        ObjectSystemTest::SetUp();
        InterfaceSlot<IObjectStore>::Set(&store);
    }
    OneFileStore store;
};
} // namespace

TEST_F(PPtrTest, ANullPointerTouchesNeitherTheMapNorTheStore)
{
    PPtr<TestComponent> null;
    InstanceIdMap* map = detail::g_InstanceIdMap;
    detail::g_InstanceIdMap = nullptr; // any map access would crash
    TestComponent* target = null;
    detail::g_InstanceIdMap = map;
    EXPECT_EQ(target, nullptr);
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(store.loads, 0);
}

TEST_F(PPtrTest, ARunTimeTargetIsFoundWhileItLivesAndNullWithoutALoadAfterwards)
{
    Object* object = ProduceComponent();
    PPtr<TestComponent> pointer(static_cast<TestComponent*>(object));
    EXPECT_EQ(pointer.Get(), object);
    EXPECT_EQ(PPtrDereference(pointer), object);
    DeleteObjectNow(object);
    EXPECT_EQ(pointer.Get(), nullptr);
    EXPECT_EQ(store.loads, 0);
}

TEST_F(PPtrTest, AFileObjectIsLoadedOnceThenFoundInTheMap)
{
    PPtr<TestComponent> pointer = PPtr<TestComponent>::FromInstanceID(OneFileStore::kFileObjectId);
    TestComponent* first = pointer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetInstanceID(), OneFileStore::kFileObjectId);
    EXPECT_EQ(pointer->GetInstanceID(), OneFileStore::kFileObjectId);
    EXPECT_EQ(pointer.Get(), first);
    EXPECT_EQ(store.loads, 1);

    // An id no file holds stays null.
    EXPECT_EQ(PPtr<TestComponent>::FromInstanceID(102).Get(), nullptr);
    EXPECT_EQ(store.loads, 2);
}

TEST_F(PPtrTest, ARefusedRecursiveLoadGivesNullAndALaterDereferenceSucceeds)
{
    PPtr<TestComponent> pointer = PPtr<TestComponent>::FromInstanceID(OneFileStore::kFileObjectId);
    store.loading = true;
    {
        CoreLogCapture capture;
        EXPECT_EQ(pointer.Get(), nullptr);
        EXPECT_TRUE(capture.Contains("Recursive Serialization is not supported."));
    }
    store.loading = false;
    EXPECT_EQ(pointer.GetInstanceID(), OneFileStore::kFileObjectId);
    EXPECT_NE(pointer.Get(), nullptr);
}

TEST_F(PPtrTest, ReferencesConvertThroughTheStoreAndRunTimeTargetsAreWrittenAsNull)
{
    FileReference reference{3, 9};
    InstanceIdToFileAndLocalId(OneFileStore::kFileObjectId, reference);
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 7);

    Object* runtimeObject = ProduceComponent();
    reference = FileReference{3, 9};
    InstanceIdToFileAndLocalId(runtimeObject->GetInstanceID(), reference);
    EXPECT_EQ(reference.m_FileID, 0);
    EXPECT_EQ(reference.m_PathID, 0);
    int queries = store.referenceQueries;
    InstanceIdToFileAndLocalId(0, reference);
    EXPECT_EQ(store.referenceQueries, queries);

    InstanceID id = -1;
    FileAndLocalIdToInstanceId(FileReference{0, 7}, id);
    EXPECT_EQ(id, OneFileStore::kFileObjectId);
    FileAndLocalIdToInstanceId(FileReference{2, 0}, id);
    EXPECT_EQ(id, 0);

    // Without a store nothing is loaded and every reference is (0, 0).
    InterfaceSlot<IObjectStore>::Set(nullptr);
    reference = FileReference{3, 9};
    InstanceIdToFileAndLocalId(OneFileStore::kFileObjectId, reference);
    EXPECT_EQ(reference.m_PathID, 0);
    EXPECT_EQ(PPtr<TestComponent>::FromInstanceID(104).Get(), nullptr);
    EXPECT_EQ(LoadPersistentObject(-12), nullptr);
}
