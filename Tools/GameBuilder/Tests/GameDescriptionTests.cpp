#include "Tools/GameBuilder/GameDescription.h"

#include "Tests/Support/TestFiles.h"
#include "Tools/GameBuilder/Tests/Support/GameBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class GameDescriptionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileBytes(scratch.Join("Mover.cs"), "", 0));
        ASSERT_TRUE(WriteFileBytes(scratch.Join("libfoo.so"), "", 0));
    }
    bool Parse(const std::string& text)
    {
        error.clear();
        return ParseGameDescription(text, scratch.Path(), description, error);
    }
    // A one-scene game with the objects given (JSON array elements).
    static std::string WithObjects(const std::string& objects)
    {
        return R"({"executable": "Game", "scripts": ["Mover.cs"], "scenes": [{"path": "Assets/A.velto", "objects": [)" +
               objects + "]}]}";
    }

    ScratchDirectory scratch;
    GameDescription description;
    std::string error;
};
} // namespace

TEST_F(GameDescriptionTest, TheSampleReadsWithItsNamesScenesAndHierarchy)
{
    ASSERT_TRUE(LoadGameDescription(gamebuildertest::SampleFolder() + "/sample.json", description, error)) << error;
    EXPECT_EQ(description.executableName, "Game");
    EXPECT_EQ(description.DataFolderName(), "Game_Data");
    EXPECT_EQ(description.company, "VeltoTest");
    EXPECT_EQ(description.product, "Sample");
    EXPECT_EQ(description.version, "1.0");
    ASSERT_EQ(description.scenes.size(), 2u);
    EXPECT_EQ(description.scenes[0].path, "Assets/Scenes/Main.velto");
    EXPECT_EQ(description.scenes[1].path, "Assets/Scenes/Second.velto");
    ASSERT_EQ(description.scenes[0].objects.size(), 2u);
    EXPECT_EQ(description.scenes[0].objects[1].name, "Player");
    EXPECT_EQ(description.scenes[0].objects[1].parent, "Root");
    EXPECT_EQ(description.ScriptClasses(), std::vector<std::string>{"SampleBehaviour"});
    // Resolved against the description's folder.
    ASSERT_EQ(description.scriptFiles.size(), 1u);
    EXPECT_EQ(description.scriptFiles[0], gamebuildertest::SampleFolder() + "/SampleBehaviour.cs");
    EXPECT_EQ(description.graphicsAPIs, std::vector<int32_t>{17});
}

TEST_F(GameDescriptionTest, EveryFieldIsReadWithDefaultsForTheOptionalOnes)
{
    ASSERT_TRUE(Parse(R"({"executable": "Run", "bootConfig": ["gfx-enable-gfx-jobs=0", "single-instance"],
        "graphicsAPIs": [17, 4], "plugins": ["libfoo.so"], "scripts": ["Mover.cs"],
        "scenes": [{"path": "Assets/A.velto", "objects": [
            {"name": "B", "parent": "A", "position": [1, -2, 3.5], "rotation": [0, 1, 0, 0], "scale": [2, 2, 2],
             "script": "Game.Movers.Mover", "active": false},
            {"name": "A"}]}]})"))
        << error;
    EXPECT_EQ(description.company, "DefaultCompany");
    EXPECT_EQ(description.product, "Run");
    EXPECT_EQ(description.version, "1.0");
    EXPECT_EQ(description.bootConfigLines, (std::vector<std::string>{"gfx-enable-gfx-jobs=0", "single-instance"}));
    EXPECT_EQ(description.graphicsAPIs, (std::vector<int32_t>{17, 4}));
    ASSERT_EQ(description.pluginFiles.size(), 1u);
    EXPECT_EQ(description.pluginFiles[0], scratch.Join("libfoo.so"));
    EXPECT_EQ(PluginNameOfFile(description.pluginFiles[0]), "foo");
    const GameObjectDescription& b = description.scenes[0].objects[0];
    EXPECT_EQ(b.position, (std::array<float, 3>{1.0f, -2.0f, 3.5f}));
    EXPECT_EQ(b.rotation, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(b.scale, (std::array<float, 3>{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(b.scriptClass, "Game.Movers.Mover");
    EXPECT_FALSE(b.active);
    const GameObjectDescription& a = description.scenes[0].objects[1];
    EXPECT_EQ(a.position, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(a.rotation, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(a.scriptClass, "");
    EXPECT_TRUE(a.active);
}

TEST_F(GameDescriptionTest, EveryBadFieldIsRefusedWithAMessageNamingIt)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    const std::string scene = R"("scenes": [{"path": "Assets/A.velto"}])";
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "must be a JSON object"},
        {R"({"executable": "Game", "colour": 1, )" + scene + "}", "unknown key \"colour\""},
        {R"({)" + scene + "}", "\"executable\" is missing"},
        {R"({"executable": 7, )" + scene + "}", "\"executable\" must be a string"},
        {R"({"executable": "bin/Game", )" + scene + "}", "\"executable\" must be a file name"},
        {R"({"executable": "..", )" + scene + "}", "\"executable\" must be a file name"},
        {R"({"executable": "Game", "company": "a/b", )" + scene + "}", "\"company\" must be"},
        {R"({"executable": "Game", "product": "", )" + scene + "}", "\"product\" must be"},
        {R"({"executable": "Game"})", "\"scenes\" must list at least one scene"},
        {R"({"executable": "Game", "scenes": []})", "\"scenes\" must list at least one scene"},
        {R"({"executable": "Game", "scenes": [{"path": "Scenes/A.velto"}]})",
         "scenes[0]: \"path\" must be a scene path"},
        {R"({"executable": "Game", "scenes": [{"path": "Assets/A.txt"}]})", "\"path\" must be a scene path"},
        {R"({"executable": "Game", "scenes": [{"path": "Assets/A.velto"}, {"path": "assets/a.VELTO"}]})",
         "scenes[1]: \"path\" \"assets/a.VELTO\" is listed twice"},
        {R"({"executable": "Game", "scenes": [{"path": "Assets/A.velto", "lights": []}]})", "unknown key \"lights\""},
        {R"({"executable": "Game", "bootConfig": ["a=1\nb=2"], )" + scene + "}", "bootConfig[0]: must be one"},
        {R"({"executable": "Game", "bootConfig": [""], )" + scene + "}", "bootConfig[0]: must be one"},
        {R"({"executable": "Game", "bootConfig": ["scripting-runtime-version=legacy"], )" + scene + "}",
         "writes \"scripting-runtime-version=latest\" itself"},
        {R"({"executable": "Game", "bootConfig": "a=1", )" + scene + "}", "\"bootConfig\" must be an array"},
        {R"({"executable": "Game", "graphicsAPIs": [], )" + scene + "}", "at least one graphics API"},
        {R"({"executable": "Game", "graphicsAPIs": [17.5], )" + scene + "}", "graphicsAPIs[0]: must be an integer"},
        {R"({"executable": "Game", "graphicsAPIs": [-1], )" + scene + "}", "graphicsAPIs[0]: must be an integer"},
        {R"({"executable": "Game", "graphicsAPIs": [17, 17], )" + scene + "}", "graphicsAPIs[1]: is listed twice"},
        {R"({"executable": "Game", "scripts": ["Missing.cs"], )" + scene + "}", "is not a readable file"},
        {R"({"executable": "Game", "scripts": ["libfoo.so"], )" + scene + "}", "must name a .cs file"},
        {R"({"executable": "Game", "scripts": ["Mover.cs", "./Mover.cs"], )" + scene + "}",
         "a second file named \"Mover.cs\""},
        {R"({"executable": "Game", "plugins": ["Mover.cs"], )" + scene + "}", "must name a .so file"},
        {WithObjects(R"({"name": "A", "size": 1})"), "objects[0]: unknown key \"size\""},
        {WithObjects(R"({"name": "A", "fields": {}})"), "\"fields\" is reserved"},
        {WithObjects(R"({"parent": "A"})"), "\"name\" is missing"},
        {WithObjects(R"({"name": ""})"), "\"name\" must be 1 to 200 characters"},
        {WithObjects(R"({"name": "A"}, {"name": "A"})"), "two objects are named \"A\""},
        {WithObjects(R"({"name": "A", "parent": "Nobody"})"), "objects[0]: \"parent\" \"Nobody\" names no object"},
        {WithObjects(R"({"name": "A", "parent": "A"})"), "makes a cycle"},
        {WithObjects(R"({"name": "A", "parent": "B"}, {"name": "B", "parent": "A"})"), "makes a cycle"},
        {WithObjects(R"({"name": "A", "position": [1, 2]})"), "\"position\" must be an array of 3 finite numbers"},
        {WithObjects(R"({"name": "A", "scale": [1, "2", 3]})"), "\"scale\" must be an array of 3 finite numbers"},
        {WithObjects(R"({"name": "A", "position": [1e300, 0, 0]})"), "\"position\" must be an array of 3"},
        {WithObjects(R"({"name": "A", "rotation": [0, 0, 0, 2]})"), "\"rotation\" must be a unit quaternion"},
        {WithObjects(R"({"name": "A", "active": 1})"), "\"active\" must be true or false"},
        {WithObjects(R"({"name": "A", "script": "9Lives"})"), "\"script\" \"9Lives\" is not a C# class name"},
        {WithObjects(R"({"name": "A", "script": "Game..Mover"})"), "is not a C# class name"},
        {R"({"executable": "Game", "scenes": [{"path": "Assets/A.velto", "objects": [{"name": "A", "script": "M"}]}]})",
         "objects name script classes but \"scripts\" lists no C# file"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Parse(c.text)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

TEST_F(GameDescriptionTest, TheResourceTableItsAssetsPrefabsAndBuiltinAssetsAreReadAndChecked)
{
    const std::string head = R"({"executable": "Game", "scenes": [{"path": "Assets/A.velto"}], )";
    ASSERT_TRUE(Parse(head + R"("assets": [{"name": "Rock", "class": "Mesh", "dependencies": ["Crate"]}],
        "prefabs": [{"name": "Crate", "objects": [{"name": "Lid", "parent": "Crate", "rectTransform": true},
                                                  {"name": "Crate"}]}],
        "resources": [{"path": "Meshes\\Rock", "asset": "Rock"}, {"path": "", "asset": "Crate"}],
        "builtinResources": [{"name": "Cube.fbx", "class": "Mesh"}]})"))
        << error;
    ASSERT_EQ(description.assets.size(), 1u);
    EXPECT_EQ(description.assets[0].dependencies, std::vector<std::string>{"Crate"});
    ASSERT_EQ(description.prefabs.size(), 1u);
    EXPECT_EQ(description.prefabs[0].rootIndex, 1) << "the object without a parent stands for the prefab";
    EXPECT_TRUE(description.prefabs[0].hierarchy.objects[0].rectTransform);
    ASSERT_EQ(description.resources.size(), 2u);
    EXPECT_EQ(description.resources[0].path, "Meshes\\Rock") << "keys are stored as given";
    ASSERT_EQ(description.builtinResources.size(), 1u);
    EXPECT_EQ(description.builtinResources[0].localIdentifier, 10202);

    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {R"("assets": [{"name": "A", "class": "Mesh"}, {"name": "A", "class": "Mesh"}]})", "two assets or prefabs"},
        {R"("assets": [{"name": "A", "class": "Mesh", "dependencies": ["A"]}]})", "names no other asset"},
        {R"("assets": [{"name": "A", "class": "Mesh", "dependencies": ["B"]}]})", "\"dependencies\" \"B\""},
        {R"("assets": [{"name": "A", "class": "Engine.Mesh"}]})", "is not an engine class name"},
        {R"("assets": [{"name": "A"}]})", "\"class\" is missing"},
        {R"("prefabs": [{"name": "P", "objects": [{"name": "X"}, {"name": "Y"}]}]})", "exactly one object"},
        {R"("prefabs": [{"name": "P", "objects": []}]})", "exactly one object"},
        {R"("prefabs": [{"name": "P", "objects": [{"name": "X", "rectTransform": 1}]}]})",
         "\"rectTransform\" must be true or false"},
        {R"("resources": [{"path": "a", "asset": "Nothing"}]})", "resources[0]: \"asset\" \"Nothing\" names no asset"},
        {R"("resources": [{"asset": "Nothing"}]})", "\"path\" is missing"},
        {R"("builtinResources": [{"name": "Cube.fbx", "class": "Texture2D"}]})", "hold no \"Cube.fbx\""},
        {R"("builtinResources": [{"name": "Cube.fbx", "class": "Mesh"}, {"name": "Cube.fbx", "class": "Mesh"}]})",
         "builtinResources[1]: \"Cube.fbx\" of class \"Mesh\" is listed twice"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Parse(head + c.text)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

TEST_F(GameDescriptionTest, APlugInMustBeNamedAsThePlayerLooksItUp)
{
    ASSERT_TRUE(WriteFileBytes(scratch.Join("foo.so"), "", 0));
    EXPECT_FALSE(Parse(R"({"executable": "Game", "plugins": ["foo.so"], "scenes": [{"path": "Assets/A.velto"}]})"));
    EXPECT_NE(error.find("must be named lib<name>.so"), std::string::npos) << error;
    EXPECT_EQ(PluginNameOfFile("/x/libbar.so"), "bar");
    EXPECT_EQ(PluginNameOfFile("/x/lib.so"), "");
    EXPECT_EQ(PluginNameOfFile("/x/libbar.so.1"), "");
}

TEST_F(GameDescriptionTest, AMissingDescriptionFileIsNamed)
{
    EXPECT_FALSE(LoadGameDescription(scratch.Join("none.json"), description, error));
    EXPECT_EQ(error, scratch.Join("none.json") + ": cannot be read");
}
