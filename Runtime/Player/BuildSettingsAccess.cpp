#include "Runtime/Player/BuildSettingsAccess.h"

#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettings.h"

namespace
{
class PlayerBuildSettingsAccess final : public IBuildSettings
{
public:
    int32_t GetSceneCount() const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->GetSceneCount() : 0;
    }
    EngineString GetScenePathAt(int32_t index) const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->GetScenePathAt(index) : EngineString();
    }
    EngineString GetLevelNameAt(int32_t index) const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->GetLevelNameAt(index) : EngineString();
    }
    int32_t FindSceneIndex(const EngineString& nameOrPath) const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->FindSceneIndex(nameOrPath) : -1;
    }
    EngineString FindScenePath(const EngineString& nameOrPath) const override
    {
        return BuildSettings::FindScenePath(nameOrPath);
    }
    const RuntimeClassHashes& runtimeClassHashes() const override { return m_ClassHashes; }
    const ScriptHashes& scriptHashes() const override { return m_ScriptHashes; }

    void Refresh(const BuildSettings* settings)
    {
        m_ClassHashes.clear();
        m_ScriptHashes.clear();
        if (settings == nullptr)
            return;
        for (const BuildSettings::ClassHashEntry& entry : settings->runtimeClassHashes)
            if (entry.type != nullptr)
                m_ClassHashes[entry.type->persistentTypeID] = entry.hash;
        for (const BuildSettings::ScriptHashEntry& entry : settings->scriptHashes)
            m_ScriptHashes[entry.script] = entry.hash;
    }

private:
    RuntimeClassHashes m_ClassHashes;
    ScriptHashes m_ScriptHashes;
};

PlayerBuildSettingsAccess s_Access;
} // namespace

void InstallBuildSettingsAccess()
{
    InterfaceSlot<IBuildSettings>::Set(&s_Access);
}

void RefreshBuildSettingsHashes(const BuildSettings* settings)
{
    s_Access.Refresh(settings);
}
