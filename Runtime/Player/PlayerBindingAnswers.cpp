#include "Runtime/Player/PlayerBindingAnswers.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Player/ApplicationIdentity.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerMainLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

namespace
{
// Without loaded settings the base's answers stand.
class PlayerBindingAnswers : public PlayerBindingServices
{
public:
    std::vector<EngineString> GetBuildTags() override
    {
        BuildSettings* settings = GetBuildSettings();
        if (settings == nullptr)
            return {};
        return std::vector<EngineString>(settings->buildTags.begin(), settings->buildTags.end());
    }
    void SetBuildTags(const std::vector<EngineString>& tags) override
    {
        if (BuildSettings* settings = GetBuildSettings())
            settings->buildTags.assign(tags.begin(), tags.end());
    }
    GUID GetBuildGUID() override
    {
        BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->buildGUID : GUID();
    }
    bool HasShadows() override
    {
        BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->hasShadows : PlayerBindingServices::HasShadows();
    }
    bool IsDebugBuild() override
    {
        BuildSettings* settings = GetBuildSettings();
        return settings != nullptr && settings->isDebugBuild;
    }

    EngineString GetProductName() override { return Text(&PlayerSettings::productName); }
    EngineString GetCompanyName() override { return Text(&PlayerSettings::companyName); }
    EngineString GetCloudProjectId() override { return Text(&PlayerSettings::cloudProjectId); }
    bool GetSubmitAnalytics() override
    {
        PlayerSettings* settings = GetPlayerSettingsOrNull();
        return settings != nullptr && settings->GetSubmitAnalytics();
    }

    EngineString GetApplicationVersion() override
    {
        ApplicationInfo* info = GetApplicationInfo();
        return info != nullptr ? ::GetApplicationVersion(*info) : Text(&PlayerSettings::bundleVersion);
    }
    EngineString GetInstallerName() override
    {
        ApplicationInfo* info = GetApplicationInfo();
        return info != nullptr ? GetApplicationInstallerName(*info) : EngineString();
    }
    EngineString GetIdentifier() override
    {
        ApplicationInfo* info = GetApplicationInfo();
        return info != nullptr ? GetApplicationIdentifier(*info) : EngineString();
    }
    int32_t GetInstallMode() override
    {
        ApplicationInfo* info = GetApplicationInfo();
        return info != nullptr ? GetApplicationInstallMode(*info) : 0;
    }
    int32_t GetSandboxType() override
    {
        ApplicationInfo* info = GetApplicationInfo();
        return info != nullptr ? GetApplicationSandboxType(*info) : 0;
    }

    // Nothing on this platform ever delivers an identifier, so waiting delegates would pile up with their
    // strong handles: a new request that has to wait replaces the one waiting before it.
    bool IsFocused() override { return HasApplicationFocus(); }
    bool GetRunInBackground() override { return GetRunInBackgroundSetting(); }
    void SetRunInBackground(bool value) override { ::SetRunInBackground(value); }

    bool RequestAdvertisingIdentifierAsync(MonoObject* delegate) override
    {
        AdvertisingIdentifierService* service = GetAdvertisingIdentifierService();
        if (service == nullptr)
            return false;
        if (!service->hasResult)
        {
            for (ManagedObjectHandle& pending : service->pendingCallbacks)
                pending.Release();
            service->pendingCallbacks.clear();
        }
        return service->RequestAsync(delegate);
    }

private:
    static EngineString Text(EngineString PlayerSettings::*field)
    {
        PlayerSettings* settings = GetPlayerSettingsOrNull();
        return settings != nullptr ? settings->*field : EngineString();
    }
};

PlayerBindingAnswers g_Answers;
} // namespace

void InstallPlayerBindingAnswers()
{
    InterfaceSlot<PlayerBindingServices>::Set(&g_Answers);
}
