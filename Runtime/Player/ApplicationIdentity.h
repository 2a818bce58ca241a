#pragma once

// Who the running application is, and the device's advertising identifier, as scripts and analytics ask
// for them. On this desktop platform the identity answers are fixed except the version (the player
// settings' bundle version), and no source of the advertising identifier exists: requests and listeners
// wait until one delivers a result. Both objects are made by the run-time initialisation and freed by
// its clean-up; null outside.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/ManagedObjectHandle.h"

#include <cstdint>
#include <vector>

// Nothing on this platform fills or reads the record; the identity operations answer without it.
struct ApplicationInfo
{
    EngineString identifier;
    EngineString installerName;
    EngineString version;
    int32_t installMode = 0;
    int32_t sandboxType = 0;
};

ApplicationInfo* GetApplicationInfo();

EngineString GetApplicationIdentifier(const ApplicationInfo& info);
// A copy of the player settings' bundle version at the time of the call ("" without settings).
EngineString GetApplicationVersion(const ApplicationInfo& info);
EngineString GetApplicationInstallerName(const ApplicationInfo& info);
int32_t GetApplicationInstallMode(const ApplicationInfo& info);
int32_t GetApplicationSandboxType(const ApplicationInfo& info);

class AdvertisingIdentifierService;

// A native receiver of the advertising identifier (the analytics module).
class IAdvertisingIdentifierListener
{
public:
    virtual ~IAdvertisingIdentifierListener() = default;
    virtual void OnAdvertisingIdentifier(AdvertisingIdentifierService& service, bool trackingEnabled,
                                         const EngineString& errorText) = 0;
};

// A cached result is handed out for this long after it arrived.
constexpr float kAdvertisingIdentifierResultLifetime = 120.0f;

class AdvertisingIdentifierService
{
public:
    AdvertisingIdentifierService() = default;
    ~AdvertisingIdentifierService();
    AdvertisingIdentifierService(const AdvertisingIdentifierService&) = delete;
    AdvertisingIdentifierService& operator=(const AdvertisingIdentifierService&) = delete;

    // Keeps the delegate until a result is there; with a fresh cached result every pending delegate is
    // invoked now, and the answer is whether no request had to wait. Main thread.
    bool RequestAsync(MonoObject* delegate);
    // The same for a native listener; any thread.
    bool AddListener(IAdvertisingIdentifierListener* listener);
    // Calls the delegate's "Invoke" with (identifier, tracking flag, error text); what it throws is logged.
    void InvokeCallback(const ManagedObjectHandle& handle);
    // Every pending delegate in request order, each released afterwards; the list is left empty.
    void DispatchPendingCallbacks();

    EngineString advertisingId;
    bool trackingEnabled = false;
    EngineString errorText;
    // The platform clock's seconds when the last result arrived.
    float resultTime = 0.0f;
    bool hasResult = false;
    bool fetchRunning = false;
    // 1 once a request had to wait for a result.
    int32_t requestState = 0;
    std::vector<ManagedObjectHandle, LabelledStlAllocator<ManagedObjectHandle, kLabelManager>> pendingCallbacks;
    std::vector<IAdvertisingIdentifierListener*, LabelledStlAllocator<IAdvertisingIdentifierListener*, kLabelManager>>
        listeners;
    Mutex listenerLock;

private:
    // Whether a result is cached and young enough; an old one is dropped.
    bool HasFreshResult();
};

AdvertisingIdentifierService* GetAdvertisingIdentifierService();

// What the run-time initialisation and clean-up do for both objects (each registers itself); creation
// does nothing when they exist.
void InitializeApplicationIdentity(void* = nullptr);
void CleanupApplicationIdentity(void* = nullptr);
