// The built-in resource table over a writer-made "velto default resources" file that the store finds
// through the player's remap of "library/velto default resources".

#include "Runtime/Loading/BuiltinResources.h"
#include "Runtime/Loading/Tests/SceneTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace scenetest;

namespace
{
class BuiltinResourcesTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        AssetFileWriter writer;
        const int32_t texture = writer.AddType(loadingtest::kTexture2DTypeID);
        writer.AddObject(10001, texture, StoredBytes().Int(10001).bytes);
        writer.AddObject(10100, writer.AddType(kMaterialTypeID),
                         StoredBytes().String("Font Material").Int(0).Long(0).bytes);
        writer.AddObject(10102, writer.AddType(kFontTypeID), StoredBytes().Int(10102).bytes);
        writer.AddObject(10103, texture, StoredBytes().Int(10103).bytes);
        writer.AddObject(10202, writer.AddType(loadingtest::kMeshTypeID), StoredBytes().Int(10202).bytes);
        const EngineString path = Write("velto default resources", writer);
        store->SetPathRemap(EngineString("library/velto default resources"), path);
        CreateBuiltinResources();
        resources = GetBuiltinResources();
    }
    void TearDown() override
    {
        DestroyBuiltinResources();
        SceneTest::TearDown();
    }
    static const TypeRecord& Type(const char* name) { return *FindTypeByName(name); }
    Object* Get(const char* className, const char* name)
    {
        return resources->GetResource(Type(className), EngineString(name));
    }
    int64_t LocalIDOf(Object* object) { return store->GetLocalIdentifierOfInstanceID(object->GetInstanceID()); }

    BuiltinResources* resources = nullptr;
};

std::string MissingText(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}
} // namespace

TEST_F(BuiltinResourcesTest, TheTableHoldsTheFixedRowsSortedByNameThenClass)
{
    InitializeBuiltinResources();
    const dynamic_array<BuiltinResourceEntry>& entries = resources->GetEntries();
    EXPECT_EQ(resources->GetResourceFile(), EngineString("Library/velto default resources"));
    uint32_t rowCount = 0;
    GetBuiltinResourceRows(rowCount);
    EXPECT_EQ(rowCount, 31u + 26u);
    // Every registered class's rows are in the table: the test build registers all of them, the font too.
    ASSERT_EQ(entries.size(), rowCount);
    for (uint32_t i = 1; i < entries.size(); ++i)
    {
        const int order = std::strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(order < 0 ||
                    (order == 0 && entries[i - 1].type->persistentTypeID < entries[i].type->persistentTypeID))
            << entries[i - 1].name << " / " << entries[i].name;
    }
    struct Pin
    {
        const char* name;
        int32_t typeID;
        int64_t localID;
    };
    const Pin pins[] = {
        {"Internal-ErrorShader.shader", 48, 17},
        {"Internal-Clear.shader", 48, 68},
        {"Internal-Colored.shader", 48, 69},
        {"Soft.psd", 28, 10001},
        {"Arial.ttf", 21, 10100},
        {"Font.shader", 48, 10101},
        {"Arial.ttf", 128, 10102},
        {"Arial.ttf", 28, 10103},
        {"Cube.fbx", 43, 10202},
        {"Quad.fbx", 43, 10210},
        {"pyramid.fbx", 43, 10213},
        {"VeltoSplash-cube.png", 28, 10403},
        {"VeltoSplash-cube.png", 213, 10404},
        {"GameSkin/GameSkin.guiskin", 114, 11000},
        {"GameSkin/box.png", 28, 11001},
        {"GameSkin/slidert humb hover.png", 28, 11012},
        {"GameSkin/textfield hover.png", 28, 11026},
        {"StyleSheet", 115, 11997},
        {"GUISkin", 115, 12001},
        {"VR/VeltoSplash-HolographicTrackingLoss.png", 28, 15000},
    };
    for (const Pin& pin : pins)
    {
        const TypeRecord* type = FindTypeByPersistentId(pin.typeID);
        ASSERT_NE(type, nullptr) << pin.name;
        const InstanceID id = resources->FindInstanceID(*type, pin.name);
        EXPECT_NE(id, 0) << pin.name;
        EXPECT_EQ(store->GetLocalIdentifierOfInstanceID(id), pin.localID) << pin.name;
        EXPECT_EQ(store->GetPathOfInstanceID(id), EngineString("Library/velto default resources")) << pin.name;
    }
}

TEST_F(BuiltinResourcesTest, RequestsMatchNameAndClassExactly)
{
    InitializeBuiltinResources();
    struct Case
    {
        const char* className;
        const char* name;
        int64_t localID; // 0: fails with the message
    };
    const Case cases[] = {
        {"Font", "Arial.ttf", 10102}, {"Material", "Arial.ttf", 10100}, {"Texture2D", "Arial.ttf", 10103},
        {"Shader", "Arial.ttf", 0},   {"Font", "arial.ttf", 0},         {"Texture", "Soft.psd", 0},
        {"Material", "Font.mat", 0},  {"Texture2D", "Soft.psd", 10001},
    };
    for (const Case& c : cases)
    {
        CoreLogCapture capture;
        Object* object = Get(c.className, c.name);
        if (c.localID == 0)
        {
            EXPECT_EQ(object, nullptr) << c.className << " " << c.name;
            EXPECT_EQ(capture.Count(MissingText(c.name)), 1u) << c.className << " " << c.name;
            continue;
        }
        ASSERT_NE(object, nullptr) << c.className << " " << c.name;
        EXPECT_TRUE(object->GetType()->IsDerivedFrom(Type(c.className)));
        EXPECT_EQ(LocalIDOf(object), c.localID);
        EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST_F(BuiltinResourcesTest, AnObjectLoadsOnceAndKeepsTheIDItWasGiven)
{
    InitializeBuiltinResources();
    const InstanceID before = resources->FindInstanceID(Type("Mesh"), "Cube.fbx");
    EXPECT_FALSE(IsLive(before)) << "building the table loads nothing";
    Object* first = Get("Mesh", "Cube.fbx");
    ASSERT_NE(first, nullptr);
    const size_t reads = loadingtest::Reads().size();
    EXPECT_EQ(Get("Mesh", "Cube.fbx"), first);
    EXPECT_EQ(loadingtest::Reads().size(), reads) << "the second request reads nothing";
    EXPECT_EQ(first->GetInstanceID(), before);
    EXPECT_EQ(resources->FindInstanceID(Type("Mesh"), "Cube.fbx"), before);
}

TEST_F(BuiltinResourcesTest, BeforeTheTableOnlySoftPsdReportsAndAfterTheTeardownEveryRequestDoes)
{
    {
        CoreLogCapture capture;
        EXPECT_EQ(Get("Mesh", "Cube.fbx"), nullptr);
        EXPECT_TRUE(capture.Lines().empty());
        EXPECT_EQ(Get("Texture2D", "Soft.psd"), nullptr);
        EXPECT_EQ(capture.Count(MissingText("Soft.psd")), 1u);
    }
    InitializeBuiltinResources();
    Object* cube = Get("Mesh", "Cube.fbx");
    ASSERT_NE(cube, nullptr);
    const InstanceID cubeID = cube->GetInstanceID();
    resources->DestroyAllResources();
    EXPECT_FALSE(IsLive(cubeID));
    EXPECT_TRUE(resources->GetEntries().empty());
    CoreLogCapture capture;
    EXPECT_EQ(Get("Mesh", "Cube.fbx"), nullptr);
    EXPECT_EQ(Get("Font", "Arial.ttf"), nullptr);
    EXPECT_EQ(capture.Count(MissingText("Cube.fbx")), 1u);
    EXPECT_EQ(capture.Count(MissingText("Arial.ttf")), 1u);
}
