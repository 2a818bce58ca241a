#pragma once

// Ordered start-up and shut-down functions registered by static initialisers. Static initialisers
// must not create engine objects, so each registers an initialize function, run once after the
// static modules have registered (smaller orders first), and a cleanup function, run at the very end
// in reverse. A second initialize pass runs only what was registered since the first.

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstdint>
#include <new>

class RuntimeInitializeAndCleanupRegistry
{
public:
    using Function = void (*)(void* userData);
    static constexpr int32_t kMaxEntries = 500;

    // A full table is fatal: the limit is logged and the process exits with status -1.
    void Register(Function initialize, Function cleanup, int32_t order, void* userData);
    void ExecuteInitializations();
    void ExecuteCleanups();
    int32_t GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int32_t order;
        void* userData;
        Function initialize;
        Function cleanup;
        bool initialized;
    };

    Entry m_Entries[kMaxEntries] = {};
    int32_t m_Count = 0;
};

// The process-wide registry. A registration object at namespace scope registers in its constructor:
//   static RegisterRuntimeInitializeAndCleanup s_Registration(&Create, &Destroy, 0);
class RegisterRuntimeInitializeAndCleanup
{
public:
    using Function = RuntimeInitializeAndCleanupRegistry::Function;

    RegisterRuntimeInitializeAndCleanup(Function initialize, Function cleanup, int32_t order = 0,
                                        void* userData = nullptr)
    {
        Register(initialize, cleanup, order, userData);
    }
    static void Register(Function initialize, Function cleanup, int32_t order, void* userData);
};

void ExecuteRuntimeInitializations();
void ExecuteRuntimeCleanups();

// Creation modes of a LazyStaticObject that registers itself.
enum LazyStaticCreationMode : int32_t
{
    // Made at once, during static initialisation.
    kLazyStaticCreateAtOnce = 0,
    // Made by the initialize pass.
    kLazyStaticCreateOnInitialize = 1,
    // Never made by the registry: its owner makes it on first use (GetOrCreate).
    kLazyStaticCreateByOwner = 2,
};

// A process-wide object created by the initialize pass (or by its owner on first use) and destroyed by
// the cleanup pass; null outside them, which its users must cope with.
template <typename T>
struct LazyStaticObject
{
    T* object = nullptr;
    MemoryLabel label = kLabelDefault;
    uint32_t alignment = 16;
    char name[64] = {};

    LazyStaticObject() = default;
    // Registers itself in the process-wide registry: the cleanup always, the creating initialize only in
    // mode kLazyStaticCreateOnInitialize; mode kLazyStaticCreateAtOnce makes the object here. For static
    // objects, which outlive the registry's passes.
    LazyStaticObject(MemoryLabel objectLabel, int32_t creationMode, int32_t order = 0)
        : LazyStaticObject(objectLabel, creationMode, order, nullptr)
    {
    }
    // The same into a registry of the caller's (null: the process-wide one).
    LazyStaticObject(MemoryLabel objectLabel, int32_t creationMode, int32_t order,
                     RuntimeInitializeAndCleanupRegistry* registry)
        : label(objectLabel)
    {
        if (creationMode == kLazyStaticCreateAtOnce)
            Initialize(this);
        Function initialize = creationMode == kLazyStaticCreateOnInitialize ? &Initialize : nullptr;
        if (registry != nullptr)
            registry->Register(initialize, &Cleanup, order, this);
        else
            RegisterRuntimeInitializeAndCleanup::Register(initialize, &Cleanup, order, this);
    }
    LazyStaticObject(const LazyStaticObject&) = default;
    LazyStaticObject& operator=(const LazyStaticObject&) = default;

    // The owner-creates form: the object, made now when it does not exist yet.
    T& GetOrCreate()
    {
        Initialize(this);
        return *object;
    }

    static void Initialize(void* userData)
    {
        LazyStaticObject* self = static_cast<LazyStaticObject*>(userData);
        if (self->object == nullptr)
            self->object = VELTO_NEW_ALIGNED(T, self->label, self->alignment)();
    }
    static void Cleanup(void* userData)
    {
        LazyStaticObject* self = static_cast<LazyStaticObject*>(userData);
        VELTO_DELETE(self->object, self->label);
        self->object = nullptr;
    }

private:
    using Function = RuntimeInitializeAndCleanupRegistry::Function;
};
