#include "Runtime/Player/ApplicationIdentity.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// Both follow the run-time initialisation: made by its pass, freed by its clean-up.
LazyStaticObject<ApplicationInfo> s_ApplicationInfo(kLabelManager, kLazyStaticCreateOnInitialize);
LazyStaticObject<AdvertisingIdentifierService> s_AdvertisingIdentifierService(kLabelManager,
                                                                              kLazyStaticCreateOnInitialize);
} // namespace

ApplicationInfo* GetApplicationInfo()
{
    return s_ApplicationInfo.object;
}

EngineString GetApplicationIdentifier(const ApplicationInfo&)
{
    return EngineString();
}

EngineString GetApplicationVersion(const ApplicationInfo&)
{
    const PlayerSettings* settings = GetPlayerSettingsOrNull();
    return settings != nullptr ? EngineString(settings->bundleVersion) : EngineString();
}

EngineString GetApplicationInstallerName(const ApplicationInfo&)
{
    return EngineString();
}

int32_t GetApplicationInstallMode(const ApplicationInfo&)
{
    return 0;
}

int32_t GetApplicationSandboxType(const ApplicationInfo&)
{
    return 0;
}

AdvertisingIdentifierService::~AdvertisingIdentifierService()
{
    for (ManagedObjectHandle& handle : pendingCallbacks)
        handle.Release();
}

bool AdvertisingIdentifierService::HasFreshResult()
{
    if (!hasResult)
        return false;
    if (float(GetTimeSinceStartup()) - resultTime <= kAdvertisingIdentifierResultLifetime)
        return true;
    hasResult = false;
    return false;
}

bool AdvertisingIdentifierService::RequestAsync(MonoObject* delegate)
{
    ManagedObjectHandle handle;
    handle.Acquire(delegate, kManagedHandleStrongCached);
    pendingCallbacks.push_back(std::move(handle));
    if (HasFreshResult())
    {
        DispatchPendingCallbacks();
        return requestState != 1;
    }
    requestState = 1;
    return false;
}

bool AdvertisingIdentifierService::AddListener(IAdvertisingIdentifierListener* listener)
{
    {
        MutexLock lock(&listenerLock);
        listeners.push_back(listener);
    }
    if (HasFreshResult())
    {
        MutexLock lock(&listenerLock);
        for (IAdvertisingIdentifierListener* each : listeners)
            each->OnAdvertisingIdentifier(*this, trackingEnabled, errorText);
        listeners.clear();
        return requestState != 1;
    }
    requestState = 1;
    return false;
}

void AdvertisingIdentifierService::InvokeCallback(const ManagedObjectHandle& handle)
{
    // The cached object of a strong handle, else the handle's target; nothing for an empty handle or a
    // collected delegate.
    MonoObject* delegate = static_cast<MonoObject*>(handle.GetTarget());
    if (delegate == nullptr)
        return;
    ManagedMethodCall call(delegate, "Invoke");
    call.AddString(advertisingId.c_str());
    call.AddBoolean(trackingEnabled ? 1 : 0);
    call.AddString(errorText.c_str());
    // A throwing delegate is logged by the call; the next one still runs.
    MonoObject* exception = nullptr;
    call.InvokeChecked(&exception);
}

void AdvertisingIdentifierService::DispatchPendingCallbacks()
{
    // Taken out first: a delegate that requests again joins a fresh list.
    auto pending = std::move(pendingCallbacks);
    pendingCallbacks.clear();
    for (ManagedObjectHandle& handle : pending)
    {
        InvokeCallback(handle);
        handle.Release();
    }
}

AdvertisingIdentifierService* GetAdvertisingIdentifierService()
{
    return s_AdvertisingIdentifierService.object;
}

void InitializeApplicationIdentity(void*)
{
    LazyStaticObject<ApplicationInfo>::Initialize(&s_ApplicationInfo);
    LazyStaticObject<AdvertisingIdentifierService>::Initialize(&s_AdvertisingIdentifierService);
}

void CleanupApplicationIdentity(void*)
{
    LazyStaticObject<AdvertisingIdentifierService>::Cleanup(&s_AdvertisingIdentifierService);
    LazyStaticObject<ApplicationInfo>::Cleanup(&s_ApplicationInfo);
}
