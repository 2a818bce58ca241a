// VeltoEngine.AsyncOperation: the script's handle of an engine operation. It polls completion and
// progress, sets the priority and the scene activation flag where the operation keeps them, and gives
// its one reference back once. A wrapper without an operation raises NullReferenceException "GetRef".

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <atomic>

namespace
{
AsyncOperation& Operation(MonoObject* self)
{
    return RequireNativeRecord<AsyncOperation>(self);
}

// The pointer is taken out of the wrapper before the reference goes, so a second call (or one racing
// with it) finds none and releases nothing.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    auto* field = reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(self) + kManagedObjectFieldOffset);
    AsyncOperation* operation = std::atomic_ref<AsyncOperation*>(*field).exchange(nullptr, std::memory_order_acq_rel);
    if (operation != nullptr)
        operation->Release();
}

ManagedBool AsyncOperation_get_isDone(MonoObject* self)
{
    return ToManagedBool(Operation(self).IsDone());
}

float AsyncOperation_get_progress(MonoObject* self)
{
    return Operation(self).GetProgress();
}

int32_t AsyncOperation_get_priority(MonoObject* self)
{
    return Operation(self).GetPriority();
}

// The value is checked before the wrapper.
void AsyncOperation_set_priority(MonoObject* self, int32_t value)
{
    if (value < 0)
    {
        LogMessage("Priority can't be set to negative value", 0, __FILE__, __LINE__, kLogModeError);
        value = 0;
    }
    Operation(self).SetPriority(value);
}

ManagedBool AsyncOperation_get_allowSceneActivation(MonoObject* self)
{
    return ToManagedBool(Operation(self).GetAllowSceneActivation());
}

void AsyncOperation_set_allowSceneActivation(MonoObject* self, ManagedBool value)
{
    Operation(self).SetAllowSceneActivation(FromManagedBool(value));
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterAsyncOperationBindings, VELTO_ASYNC_OPERATION_BINDINGS)
