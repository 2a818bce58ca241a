#pragma once

// The handle by which an engine object refers to its managed wrapper: a gc handle (-1 when empty), its
// kind and, for the strong kind that caches it, the managed object itself.

#include <cstdint>

enum ManagedHandleKind : int32_t
{
    kManagedHandleStrong = 0,
    kManagedHandleWeak = 1,
    kManagedHandleStrongCached = 2,
};

struct ManagedObjectHandle
{
    int32_t gcHandle = -1;
    int32_t kind = kManagedHandleStrong;
    void* cachedObject = nullptr;

    bool IsEmpty() const { return gcHandle == -1; }

    // Null empties the handle (keeping the kind). The previous contents are overwritten, not released.
    void Acquire(void* managedObject, ManagedHandleKind handleKind);
    // A pinned strong handle that also caches the object.
    void AcquireStrongCached(void* managedObject);
    // Frees the gc handle and empties the handle.
    void Release();
    // The cached object for the caching kind, else the gc handle's target; null when empty.
    void* GetTarget() const;
};
static_assert(sizeof(ManagedObjectHandle) == 12, "the handle is three words");
