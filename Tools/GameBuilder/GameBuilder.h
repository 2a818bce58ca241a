#pragma once

// Writes a game's data folder from its description, the way the player reads one: the global settings
// ("globalgamemanagers" and "globalgamemanagers.assets"), one level file and one shared-assets file per
// scene, "boot.config", the engine assembly and the game's script assembly in Managed/, the managed
// runtime's files and the native plug-ins. Every object is a live object of the player's own class,
// written by its own serialization, and laid out by the asset file writer.
//
// Everything is written into a temporary folder beside the target and renamed into place at the end,
// so a failure never leaves half a data folder.

#include "Tools/GameBuilder/GameDescription.h"

#include <cstdint>
#include <string>
#include <vector>

class AssetFileWriter;

// The outside programs and files the builder uses; Defaults() are the ones this build found.
struct GameBuilderTools
{
    std::string mcs;
    std::string cmake;
    // The build's step that lays out the managed runtime in a data folder, and the tree it reads from.
    std::string runtimeLayoutScript;
    std::string sourceDir;
    std::string engineAssembly;

    static GameBuilderTools Defaults();
};

// The file names of the data folder.
constexpr const char* kGlobalManagersFile = "globalgamemanagers";
constexpr const char* kGlobalAssetsFile = "globalgamemanagers.assets";
constexpr const char* kEngineAssemblyName = "VeltoEngine.dll";
// Listed in the engine's second slot, which the player never loads.
constexpr const char* kEngineSlotAssemblyName = "VeltoEditor.dll";
constexpr const char* kGameAssemblyName = "Assembly-Game.dll";
// The assets and prefabs of the resource table, and the engine's built-in assets.
constexpr const char* kResourcesFile = "resources.assets";
constexpr const char* kBuiltinResourcesFile = "Resources/velto default resources";
// The engine version the build settings and every file header carry.
constexpr const char* kBuilderEngineVersion = "4812.3.2b7";
std::string LevelFileName(size_t sceneIndex);
std::string SharedAssetsFileName(size_t sceneIndex);

// Registers the engine's classes and builds the class tables the builder's objects need; once per
// process, before the first build (the player's start-up order, without a window or a runtime).
void SetupGameBuilderWorld();

// What BuildGame writes: the whole data folder, or its serialized files alone (no runtime, assemblies,
// boot.config or plug-ins; the script classes are named as given), what tests that load files need.
enum class BuildContents
{
    kWholeGame,
    kSerializedFilesOnly,
};

// Writes <outputFolder>/<executable>_Data, replacing a folder of that name. False with the reason (and
// the output of a failed tool, mcs's messages among them) in error; nothing is left behind then.
bool BuildGame(const GameDescription& description, const std::string& outputFolder, const GameBuilderTools& tools,
               std::string& error, BuildContents contents = BuildContents::kWholeGame);

// The serialized files alone, into folder (which must exist): the global settings, the global assets,
// each scene's level and shared-assets files, the resources file when there are assets or prefabs and
// the built-in resources file when the description lists any. The script classes are named as given
// ("Ns.Class").
bool WriteSerializedFiles(const GameDescription& description, const std::string& folder, std::string& error);

// The objects of one build and the store that places them: the global assets' scripts are produced
// first (every later file references them), then each file's objects are produced, written by their
// classes into the writer given and deleted again. The store is installed while this lives.
class GameFileBuilder
{
public:
    explicit GameFileBuilder(const GameDescription& description);
    ~GameFileBuilder();
    GameFileBuilder(const GameFileBuilder&) = delete;
    GameFileBuilder& operator=(const GameFileBuilder&) = delete;

    // False with the reason; the writer is then incomplete.
    bool BuildGlobalManagers(AssetFileWriter& writer, std::string& error);
    bool BuildGlobalAssets(AssetFileWriter& writer, std::string& error);
    // ProduceLevel, WriteLevel and ReleaseLevel in one.
    bool BuildLevel(size_t sceneIndex, AssetFileWriter& writer, std::string& error);
    // The scene's game objects, Transforms and behaviours, live until ReleaseLevel (or the next
    // ProduceLevel); WriteLevel writes them, as often as asked.
    bool ProduceLevel(size_t sceneIndex, std::string& error);
    bool WriteLevel(AssetFileWriter& writer, std::string& error);
    void ReleaseLevel();
    bool BuildSharedAssets(size_t sceneIndex, AssetFileWriter& writer, std::string& error);
    // The assets and prefabs (kResourcesFile), and the built-in resources (kBuiltinResourcesFile).
    bool BuildResources(AssetFileWriter& writer, std::string& error);
    bool BuildBuiltinResources(AssetFileWriter& writer, std::string& error);

private:
    struct State;
    State* m_State;
};
