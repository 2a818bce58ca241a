#pragma once

// Test data from the game builder: a test writes a description of the game it needs (scenes, assets,
// prefabs, the resource table, built-in assets) in a few lines, the builder writes the serialized files
// of its data folder, and the world's object store is told where each file is, so loads read real
// files as the player's would. Also build settings answering for the described scenes.

#include "Runtime/Loading/IBuildSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class Object;

namespace bindingtest
{
// Writes folder/game.json and runs the builder on it (serialized files only) into folder; the data
// folder's path, or empty with what the builder printed in output.
std::string BuildGameFiles(const std::string& folder, const std::string& description, std::string& output);
// Remaps every file of the data folder (the built-in resources file under its engine path) in the
// world's object store.
void UseGameFiles(const std::string& dataFolder);
// The global manager of the slot, read from the "globalgamemanagers" file (local id slot + 1).
Object* LoadGlobalManager(int32_t slot);

// The build settings of the listed scene paths, scene i in "level<i>"; installed while it lives.
class DescribedBuildScenes : public IBuildSettings
{
public:
    explicit DescribedBuildScenes(std::vector<std::string> paths);
    ~DescribedBuildScenes() override;

    int32_t GetSceneCount() const override { return int32_t(m_Paths.size()); }
    EngineString GetScenePathAt(int32_t index) const override;
    EngineString GetLevelNameAt(int32_t index) const override;
    // By the name (the file name without its extension) or the path, letter case and extension ignored.
    int32_t FindSceneIndex(const EngineString& nameOrPath) const override;
    EngineString FindScenePath(const EngineString& nameOrPath) const override;
    const RuntimeClassHashes& runtimeClassHashes() const override { return m_ClassHashes; }
    const ScriptHashes& scriptHashes() const override { return m_ScriptHashes; }

private:
    std::vector<std::string> m_Paths;
    IBuildSettings* m_Previous;
    RuntimeClassHashes m_ClassHashes;
    ScriptHashes m_ScriptHashes;
};
} // namespace bindingtest
