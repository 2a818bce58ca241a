#include "Runtime/Mono/RequestedManagedClass.h"

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"

#include <cstdint>

namespace
{
struct RequestedClassMemo
{
    uint32_t generation = 0;
    MonoReflectionType* type = nullptr;
    MonoClass* klass = nullptr;
    // Per fit: the last vtable tested against the class and the answer.
    const void* vtable[2] = {nullptr, nullptr};
    bool fits[2] = {false, false};
};
thread_local RequestedClassMemo t_Requested;
} // namespace

MonoClass* GetRequestedManagedClass(MonoReflectionType* type)
{
    RequestedClassMemo& memo = t_Requested;
    const uint32_t generation = GetManagedDomainGeneration();
    if (memo.type != type || memo.generation != generation)
    {
        memo = RequestedClassMemo{};
        memo.klass = ManagedClassFromReflectionType(type);
        memo.generation = generation;
        memo.type = type;
    }
    return memo.klass;
}

bool IsObjectOfRequestedClass(MonoObject* object, MonoClass* requested, ManagedClassFit fit)
{
    RequestedClassMemo& memo = t_Requested;
    const uint32_t slot = fit == ManagedClassFit::kIncludingInterfaces ? 0 : 1;
    const bool remembered =
        memo.type != nullptr && memo.klass == requested && memo.generation == GetManagedDomainGeneration();
    if (remembered && object->vtable == memo.vtable[slot])
        return memo.fits[slot];
    MonoClass* klass = mono_object_get_class(object);
    const bool fits = fit == ManagedClassFit::kIncludingInterfaces
                          ? ManagedClassIsSubclassOf(klass, requested)
                          : ManagedClassIsSubclassOfIgnoringInterfaces(klass, requested);
    if (remembered)
    {
        memo.vtable[slot] = object->vtable;
        memo.fits[slot] = fits;
    }
    return fits;
}
