#pragma once

// What the Application, Debug and SystemInfo bindings read of the player layer above them: the build
// settings' tags, identifier and feature flags, the player settings' names, the application identity
// and the advertising-identifier service. The player installs its answers at set-up
// (InterfaceSlot<PlayerBindingServices>); until then, and in programs without a player, this base
// answers: no tags, a zero identifier, shadows on, not a debug build, empty texts, not focused, not running
// in background, no identifier request taken. Main thread.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>
#include <vector>

class PlayerBindingServices
{
public:
    virtual ~PlayerBindingServices() = default;

    virtual std::vector<EngineString> GetBuildTags() { return {}; }
    virtual void SetBuildTags(const std::vector<EngineString>&) {}
    virtual GUID GetBuildGUID() { return GUID(); }
    virtual bool HasShadows() { return true; }
    virtual bool IsDebugBuild() { return false; }

    virtual EngineString GetProductName() { return EngineString(); }
    virtual EngineString GetCompanyName() { return EngineString(); }
    virtual EngineString GetCloudProjectId() { return EngineString(); }
    virtual bool GetSubmitAnalytics() { return false; }

    virtual EngineString GetApplicationVersion() { return EngineString(); }
    virtual EngineString GetInstallerName() { return EngineString(); }
    virtual EngineString GetIdentifier() { return EngineString(); }
    virtual int32_t GetInstallMode() { return 0; }
    virtual int32_t GetSandboxType() { return 0; }

    // The player's focus and run-in-background state; the setter may resume a paused player.
    virtual bool IsFocused() { return false; }
    virtual bool GetRunInBackground() { return false; }
    virtual void SetRunInBackground(bool) {}

    // Whether the delegate was answered at once; a request that must wait keeps the delegate.
    virtual bool RequestAdvertisingIdentifierAsync(MonoObject*) { return false; }
};

// The installed services, else the base answers.
PlayerBindingServices& GetPlayerBindingServices();
