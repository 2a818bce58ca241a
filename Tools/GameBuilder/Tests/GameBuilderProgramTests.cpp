// The builder program as a user runs it: what it writes, that a second run writes the same, and that a
// bad description or script ends with a message, status 1 and nothing written.
#include "Tests/Support/TestFiles.h"
#include "Tools/GameBuilder/BuilderFiles.h"
#include "Tools/GameBuilder/Tests/Support/GameBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using gamebuildertest::ListTree;
using gamebuildertest::RunGameBuilder;
using gamebuildertest::SampleFolder;

namespace
{
const char* const kSerializedFiles[] = {"globalgamemanagers",   "globalgamemanagers.assets", "level0",     "level1",
                                        "sharedassets0.assets", "sharedassets1.assets",      "boot.config"};

std::string Read(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

class GameBuilderProgramTest : public testing::Test
{
protected:
    // Builds the description text (written beside a script) into out/; the status.
    int Build(const std::string& description, const std::string& script = std::string())
    {
        EXPECT_TRUE(WriteWholeFile(scratch.Join("game.json"), description));
        if (!script.empty())
            EXPECT_TRUE(WriteWholeFile(scratch.Join("Script.cs"), script));
        return RunGameBuilder({scratch.Join("game.json"), scratch.Join("out")}, output);
    }
    // A game whose one object carries the class, compiled from Script.cs.
    static std::string ScriptedGame(const std::string& scriptClass)
    {
        return R"({"executable": "Game", "scripts": ["Script.cs"], "scenes": [{"path": "Assets/A.velto",
                   "objects": [{"name": "A", "script": ")" +
               scriptClass + R"("}]}]})";
    }
    void ExpectNothingWritten() { EXPECT_EQ(ListTree(scratch.Join("out")), std::vector<std::string>{}) << output; }

    ScratchDirectory scratch;
    std::string output;
};
} // namespace

TEST_F(GameBuilderProgramTest, TheSampleGivesTheWholeDataFolderAndASecondRunTheSameFiles)
{
    ASSERT_EQ(RunGameBuilder({SampleFolder() + "/sample.json", scratch.Join("first")}, output), 0) << output;
    const std::string data = scratch.Join("first/Game_Data");
    EXPECT_EQ(ListTree(scratch.Join("first")),
              (std::vector<std::string>{"Game_Data",
                                        "Game_Data/Managed",
                                        "Game_Data/Managed/Assembly-Game.dll",
                                        "Game_Data/Managed/VeltoEngine.dll",
                                        "Game_Data/Managed/mscorlib.dll",
                                        "Game_Data/Mono",
                                        "Game_Data/Mono/x86",
                                        "Game_Data/Mono/x86/libmono.so",
                                        "Game_Data/MonoBleedingEdge",
                                        "Game_Data/MonoBleedingEdge/etc",
                                        "Game_Data/MonoBleedingEdge/etc/mono",
                                        "Game_Data/MonoBleedingEdge/etc/mono/config",
                                        "Game_Data/MonoBleedingEdge/x86",
                                        "Game_Data/MonoBleedingEdge/x86/libmonobdwgc-2.0.so",
                                        "Game_Data/boot.config",
                                        "Game_Data/globalgamemanagers",
                                        "Game_Data/globalgamemanagers.assets",
                                        "Game_Data/level0",
                                        "Game_Data/level1",
                                        "Game_Data/lib",
                                        "Game_Data/lib/libmono-native.so",
                                        "Game_Data/sharedassets0.assets",
                                        "Game_Data/sharedassets1.assets"}));
    EXPECT_EQ(Read(data + "/boot.config"), "scripting-runtime-version=latest\n");
    // The runtime library is a link to the system's.
    char target[256] = {};
    ASSERT_GT(readlink((data + "/MonoBleedingEdge/x86/libmonobdwgc-2.0.so").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), "/usr/lib/libmonoboehm-2.0.so.1");
    // The engine assembly is the build's own.
    EXPECT_EQ(Read(data + "/Managed/VeltoEngine.dll"), Read(VELTO_ENGINE_ASSEMBLY_PATH));

    ASSERT_EQ(RunGameBuilder({SampleFolder() + "/sample.json", scratch.Join("second")}, output), 0) << output;
    for (const char* name : kSerializedFiles)
        EXPECT_EQ(Read(data + "/" + name), Read(scratch.Join("second/Game_Data/") + name)) << name;
}

TEST_F(GameBuilderProgramTest, ARebuildReplacesTheFolderAndBootLinesFollowTheRuntimeLine)
{
    ASSERT_EQ(Build(R"({"executable": "Old", "scenes": [{"path": "Assets/A.velto"}]})"), 0) << output;
    ASSERT_TRUE(WriteWholeFile(scratch.Join("out/Old_Data/stale.txt"), "x"));
    ASSERT_EQ(Build(R"({"executable": "Old", "bootConfig": ["gfx-enable-gfx-jobs=0", "single-instance"],
                        "scenes": [{"path": "Assets/A.velto"}]})"),
              0)
        << output;
    EXPECT_FALSE(PathExists(scratch.Join("out/Old_Data/stale.txt")));
    EXPECT_EQ(Read(scratch.Join("out/Old_Data/boot.config")),
              "scripting-runtime-version=latest\ngfx-enable-gfx-jobs=0\nsingle-instance\n");
    // Without scripts there is no game assembly; nothing temporary is left beside the folder.
    EXPECT_FALSE(PathExists(scratch.Join("out/Old_Data/Managed/Assembly-Game.dll")));
    EXPECT_EQ(ListTree(scratch.Join("out")).front(), "Old_Data");
    EXPECT_EQ(ListTree(scratch.Join("out")).size(), ListTree(scratch.Join("out/Old_Data")).size() + 1);
}

TEST_F(GameBuilderProgramTest, PlugInsAreCopiedIntoPluginsX86)
{
    ASSERT_TRUE(WriteWholeFile(scratch.Join("libfoo.so"), "not really a library"));
    ASSERT_EQ(Build(R"({"executable": "Game", "plugins": ["libfoo.so"], "scenes": [{"path": "Assets/A.velto"}]})"), 0)
        << output;
    EXPECT_EQ(Read(scratch.Join("out/Game_Data/Plugins/x86/libfoo.so")), "not really a library");
}

TEST_F(GameBuilderProgramTest, ABadDescriptionEndsWithItsMessageStatusOneAndNothingWritten)
{
    struct Case
    {
        std::string description;
        const char* message;
    };
    const Case cases[] = {
        {R"({"executable": "Game", "levels": [], "scenes": [{"path": "Assets/A.velto"}]})", "unknown key \"levels\""},
        {R"({"executable": "Game", "scenes": [{"path": "Assets/A.velto", "objects": [{"name": "A", "parent": "B"}]}]})",
         "\"parent\" \"B\" names no object of the scene"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Build(c.description), 1) << c.description;
        EXPECT_NE(output.find(std::string("velto-gamebuilder: ") + scratch.Join("game.json") + ": "), std::string::npos)
            << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_FALSE(PathExists(scratch.Join("out"))) << c.description;
    }
    EXPECT_EQ(RunGameBuilder({scratch.Join("game.json")}, output), 1);
    EXPECT_NE(output.find("usage: velto-gamebuilder <description.json> <output folder>"), std::string::npos) << output;
}

TEST_F(GameBuilderProgramTest, AScriptClassTheAssemblyLacksIsNamedAndNothingIsWritten)
{
    const std::string script = "public class Mover : VeltoEngine.MonoBehaviour {}\npublic class Plain {}\n";
    const std::pair<const char*, const char*> cases[] = {{"Movers.Mover", "\"Movers.Mover\""}, {"Plain", "\"Plain\""}};
    for (const auto& [scriptClass, named] : cases)
    {
        EXPECT_EQ(Build(ScriptedGame(scriptClass), script), 1) << output;
        EXPECT_NE(output.find(std::string("script class ") + named +
                              " (object \"A\" of Assets/A.velto) is not a MonoBehaviour class of Assembly-Game.dll"),
                  std::string::npos)
            << output;
        ExpectNothingWritten();
    }
    // The class as declared passes.
    EXPECT_EQ(Build(ScriptedGame("Mover"), script), 0) << output;
    EXPECT_TRUE(PathExists(scratch.Join("out/Game_Data/Managed/Assembly-Game.dll")));
}

TEST_F(GameBuilderProgramTest, AnMcsErrorShowsItsMessagesAndNothingIsWritten)
{
    EXPECT_EQ(
        Build(ScriptedGame("Mover"), "public class Mover : VeltoEngine.MonoBehaviour { void Update() { x = 1; } }\n"),
        1);
    EXPECT_NE(output.find("velto-gamebuilder: compiling the scripts failed"), std::string::npos) << output;
    EXPECT_NE(output.find("Script.cs(1,"), std::string::npos) << output;
    EXPECT_NE(output.find("error CS0103: The name `x' does not exist in the current context"), std::string::npos)
        << output;
    ExpectNothingWritten();
}

TEST_F(GameBuilderProgramTest, SerializedFilesAloneWithTheResourcesAndBuiltinFilesAndNoOtherAssetClass)
{
    const std::string game = R"({"executable": "Game", "scenes": [{"path": "Assets/A.velto"}],
        "assets": [{"name": "Rock", "class": "%s"}], "resources": [{"path": "rock", "asset": "Rock"}],
        "builtinResources": [{"name": "Cube.fbx", "class": "Mesh"}]})";
    auto with = [&game](const char* assetClass)
    {
        std::string text = game;
        return text.replace(text.find("%s"), 2, assetClass);
    };
    ASSERT_TRUE(WriteWholeFile(scratch.Join("game.json"), with("Mesh")));
    ASSERT_EQ(RunGameBuilder({scratch.Join("game.json"), scratch.Join("out"), "--serialized-only"}, output), 0)
        << output;
    EXPECT_EQ(
        ListTree(scratch.Join("out")),
        (std::vector<std::string>{"Game_Data", "Game_Data/Resources", "Game_Data/Resources/velto default resources",
                                  "Game_Data/globalgamemanagers", "Game_Data/globalgamemanagers.assets",
                                  "Game_Data/level0", "Game_Data/resources.assets", "Game_Data/sharedassets0.assets"}));

    // Classes that are no assets, or not of this build, end the build with the entry named.
    for (const char* refused : {"GameObject", "Transform", "Texture2D", "Nothing"})
    {
        ASSERT_TRUE(WriteWholeFile(scratch.Join("game.json"), with(refused)));
        EXPECT_EQ(RunGameBuilder({scratch.Join("game.json"), scratch.Join("refused"), "--serialized-only"}, output), 1);
        EXPECT_NE(output.find(std::string("assets[0]: \"class\" \"") + refused + "\" is no asset class of this build"),
                  std::string::npos)
            << output;
        EXPECT_EQ(ListTree(scratch.Join("refused")), std::vector<std::string>{}) << refused;
    }
}
