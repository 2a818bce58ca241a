#pragma once

// The handle by which native code refers to a managed object: a gc handle (-1 when empty), its kind
// and, for the strong kind that caches it, the managed object itself. The handle never releases itself:
// its owner calls Release (or Free just before the owner goes away). It is move-only, so exactly one
// value owns a gc handle; a moved-from handle is empty.

#include <cstdint>

enum ManagedHandleKind : int32_t
{
    // A pinned strong handle, read through the runtime.
    kManagedHandleStrong = 0,
    // A weak reference that tracks resurrection; reads null once the object was collected.
    kManagedHandleWeak = 1,
    // A pinned strong handle read through the cached pointer, without a runtime call.
    kManagedHandleStrongCached = 2,
};

struct ManagedObjectHandle
{
    int32_t gcHandle = -1;
    int32_t kind = kManagedHandleStrong;
    void* cachedObject = nullptr;

    ManagedObjectHandle() = default;
    ManagedObjectHandle(const ManagedObjectHandle&) = delete;
    ManagedObjectHandle& operator=(const ManagedObjectHandle&) = delete;
    ManagedObjectHandle(ManagedObjectHandle&& other) noexcept { TakeFrom(other); }
    // Overwrites without releasing, like every other store into a handle.
    ManagedObjectHandle& operator=(ManagedObjectHandle&& other) noexcept
    {
        if (this != &other)
            TakeFrom(other);
        return *this;
    }

    bool IsEmpty() const { return gcHandle == -1; }

    // Stores the kind first; a null object leaves the handle empty. Weak takes a weak handle and caches
    // nothing; every other kind takes a pinned strong handle and caches the object. A handle held
    // before is overwritten, not freed.
    void Acquire(void* managedObject, ManagedHandleKind handleKind);
    void AcquireStrongCached(void* managedObject) { Acquire(managedObject, kManagedHandleStrongCached); }
    void AcquireWeak(void* managedObject) { Acquire(managedObject, kManagedHandleWeak); }
    // Frees the gc handle when there is one and resets to {-1, Strong, null}.
    void Release();
    // Frees the gc handle when there is one and leaves the fields: only the owner's destruction may
    // follow.
    void Free();
    // The cached object for StrongCached; otherwise null when empty, else the gc handle's target.
    void* GetTarget() const;
    // False when empty; else whether the handle's object lives in the current managed domain.
    bool IsInCurrentDomain() const;
    // Takes over a gc handle made elsewhere, as a Strong handle.
    static ManagedObjectHandle FromGCHandle(int32_t gcHandle);

private:
    void TakeFrom(ManagedObjectHandle& other)
    {
        gcHandle = other.gcHandle;
        kind = other.kind;
        cachedObject = other.cachedObject;
        other.gcHandle = -1;
        other.kind = kManagedHandleStrong;
        other.cachedObject = nullptr;
    }
};
static_assert(sizeof(ManagedObjectHandle) == 12, "the handle is three words");
