#pragma once

// Stand-ins for what the player layer answers the Application, Debug and SystemInfo bindings: a build of
// three scenes (First, Second, Third) with its tags, identifier and flags, and the player settings'
// texts. Installed for the life of the object.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

#include <strings.h>

namespace bindingtest
{
class FakeBuildScenes : public IBuildSettings
{
public:
    int32_t GetSceneCount() const override { return 3; }
    EngineString GetScenePathAt(int32_t index) const override
    {
        if (index < 0 || index >= 3)
            return EngineString();
        EngineString path("Assets/");
        path += kNames[index];
        path += ".velto";
        return path;
    }
    EngineString GetLevelNameAt(int32_t) const override { return EngineString(); }
    int32_t FindSceneIndex(const EngineString& name) const override
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            if (strcasecmp(name.c_str(), kNames[i]) == 0)
                return i;
        }
        return -1;
    }
    EngineString FindScenePath(const EngineString& name) const override { return name; }
    const RuntimeClassHashes& runtimeClassHashes() const override { return m_Classes; }
    const ScriptHashes& scriptHashes() const override { return m_Scripts; }

private:
    static constexpr const char* kNames[3] = {"First", "Second", "Third"};
    RuntimeClassHashes m_Classes;
    ScriptHashes m_Scripts;
};

class FakePlayerAnswers : public PlayerBindingServices
{
public:
    FakePlayerAnswers()
    {
        m_PreviousScenes = InterfaceSlot<IBuildSettings>::Get();
        m_Previous = InterfaceSlot<PlayerBindingServices>::Get();
        InterfaceSlot<IBuildSettings>::Set(&scenes);
        InterfaceSlot<PlayerBindingServices>::Set(this);
    }
    ~FakePlayerAnswers() override
    {
        InterfaceSlot<PlayerBindingServices>::Set(m_Previous);
        InterfaceSlot<IBuildSettings>::Set(m_PreviousScenes);
    }
    FakePlayerAnswers(const FakePlayerAnswers&) = delete;
    FakePlayerAnswers& operator=(const FakePlayerAnswers&) = delete;

    std::vector<EngineString> GetBuildTags() override { return tags; }
    void SetBuildTags(const std::vector<EngineString>& value) override { tags = value; }
    GUID GetBuildGUID() override { return guid; }
    bool HasShadows() override { return hasShadows; }
    bool IsDebugBuild() override { return debugBuild; }
    EngineString GetProductName() override { return "Product"; }
    EngineString GetCompanyName() override { return "Company"; }
    EngineString GetApplicationVersion() override { return "2.5"; }

    FakeBuildScenes scenes;
    std::vector<EngineString> tags{"initial"};
    GUID guid;
    bool hasShadows = true;
    bool debugBuild = true;

private:
    IBuildSettings* m_PreviousScenes = nullptr;
    PlayerBindingServices* m_Previous = nullptr;
};
} // namespace bindingtest
