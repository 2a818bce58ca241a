// Game objects and components read from writer-made asset files through the object store, where
// references are (file, local id) pairs and the objects named may still be waiting for their own read.

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"
#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gotest;
using Bytes = std::vector<uint8_t>;

namespace
{
void Append(Bytes& bytes, const void* value, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), begin, begin + size);
}
void Append32(Bytes& bytes, int32_t value)
{
    Append(bytes, &value, 4);
}
void AppendReference(Bytes& bytes, int64_t localID)
{
    Append32(bytes, 0);
    Append(bytes, &localID, 8);
}
// m_Layer, m_Name, m_Tag and m_IsActive.
void AppendTail(Bytes& bytes, const std::string& name)
{
    Append32(bytes, 0);
    Append32(bytes, int32_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    bytes.insert(bytes.end(), {0, 0, 1});
}

class GameObjectFileTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        store = CreateObjectStore();
    }
    void TearDown() override
    {
        store->AwakePendingObjects();
        DestroyObjectStore();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
        GameObjectTest::TearDown();
    }
    EngineString Write(const std::string& name, const AssetFileWriter& writer)
    {
        std::string path = scratch.Join(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return EngineString(path.c_str());
    }
    GameObject* LoadGameObject(const EngineString& path, int64_t localID)
    {
        Object* object = store->LoadObject(store->GetInstanceIDFromPathAndLocalID(path, localID));
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(object != nullptr ? object->GetType() : nullptr, &GameObject::s_Type);
        return static_cast<GameObject*>(object);
    }

    ScratchDirectory scratch;
    ObjectStore* store = nullptr;
};
} // namespace

TEST_F(GameObjectFileTest, AGameObjectAndItsComponentsReadBackAsOneConsistentObject)
{
    AssetFileWriter writer;
    int32_t gameObjectType = writer.AddType(1);
    int32_t transformType = writer.AddType(4);
    int32_t componentType = writer.AddType(1001);
    Bytes gameObject;
    Append32(gameObject, 2);
    AppendReference(gameObject, 2);
    AppendReference(gameObject, 3);
    AppendTail(gameObject, "Player");
    writer.AddObject(1, gameObjectType, gameObject);
    Bytes owner;
    AppendReference(owner, 1);
    writer.AddObject(2, transformType, owner);
    writer.AddObject(3, componentType, owner);
    EngineString path = Write("level0", writer);

    CoreLogCapture capture;
    GameObject* loaded = LoadGameObject(path, 1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetComponentCount(), 2u);
    Component* transform = loaded->GetComponentAtIndex(0);
    Component* component = loaded->GetComponentAtIndex(1);
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(transform->GetType(), &FakeTransform::s_Type);
    EXPECT_EQ(loaded->GetComponentList()[0].typeIndex, int32_t(FakeTransform::s_Type.runtimeTypeIndex));
    EXPECT_EQ(loaded->GetComponentList()[1].typeIndex, int32_t(RecordingComponent::s_Type.runtimeTypeIndex));
    EXPECT_EQ(transform->GetGameObjectPtr(), loaded);
    EXPECT_EQ(component->GetGameObjectPtr(), loaded);
    EXPECT_EQ(GetInstanceIdMap().Find(component->GetInstanceID()), component);
    EXPECT_STREQ(loaded->GetName(), "Player");
    EXPECT_STREQ(component->GetName(), "Player");
    // Loaded from a file it is an asset: never active, so in no list.
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_FALSE(loaded->IsActive());
    EXPECT_FALSE(loaded->GetActiveListNode().IsLinked());

    transform->CheckConsistency();
    component->CheckConsistency();
    EXPECT_TRUE(capture.Lines().empty()) << capture.Lines()[0].text;

    // A memory copy of it carries the loaded components' instance ids.
    dynamic_array<uint8_t> copied(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*loaded, copied, 0));
    EXPECT_EQ(copied.size(), gameObject.size());
    InstanceID transformID = transform->GetInstanceID();
    EXPECT_EQ(std::memcmp(copied.data() + 4, &transformID, 4), 0);
}

TEST_F(GameObjectFileTest, AVersionFourListFromAFileKeepsOnlyItsResolvedComponents)
{
    // The stored tree of the old layout: pairs of a class id and a component.
    TypeTree oldTree;
    {
        TypeTreeBuilder builder(oldTree, 0, nullptr, 0);
        builder.BeginField("Base", "GameObject", nullptr, kTypeTreeMetaNone);
        builder.SetVersion(4);
        builder.BeginField("m_Component", "vector", nullptr, kTypeTreeMetaOwnerReference);
        builder.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        builder.BeginField("data", "pair", nullptr, kTypeTreeMetaNone);
        int32_t first = 0;
        builder.Transfer(first, "first");
        Component* second = nullptr;
        builder.Transfer(second, "second");
        builder.EndField();
        builder.EndArray();
        builder.Align();
        builder.EndField();
        uint32_t layer = 0;
        builder.Transfer(layer, "m_Layer");
        EngineString name;
        builder.Transfer(name, "m_Name");
        uint16_t tag = 0;
        builder.Transfer(tag, "m_Tag");
        bool active = false;
        builder.Transfer(active, "m_IsActive");
        builder.EndField();
    }
    TypeTree transformTree;
    GenerateTypeTree(*Make<FakeTransform>(), transformTree, 0);

    AssetFileWriter writer;
    writer.hasTypeTrees = true;
    int32_t gameObjectType = writer.AddType(1, &oldTree);
    int32_t transformType = writer.AddType(4, &transformTree);
    Bytes gameObject;
    Append32(gameObject, 2);
    Append32(gameObject, 4);
    AppendReference(gameObject, 2);
    Append32(gameObject, 114);
    AppendReference(gameObject, 99);
    AppendTail(gameObject, "Old");
    writer.AddObject(1, gameObjectType, gameObject);
    Bytes owner;
    AppendReference(owner, 1);
    writer.AddObject(2, transformType, owner);
    EngineString path = Write("sharedassets0.assets", writer);

    GameObject* loaded = LoadGameObject(path, 1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetComponentCount(), 1u);
    Component* transform = loaded->GetComponentAtIndex(0);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(loaded->GetComponentList()[0].typeIndex, int32_t(FakeTransform::s_Type.runtimeTypeIndex));
    EXPECT_EQ(transform->GetGameObjectPtr(), loaded);
    EXPECT_STREQ(loaded->GetName(), "Old");
}
