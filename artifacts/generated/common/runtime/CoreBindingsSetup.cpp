#include "artifacts/generated/common/runtime/CoreBindingsSetup.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

void SetupCoreBindingsLibrary()
{
    InterfaceSlot<IInternalCallRegistrar>::Set(&GetCoreInternalCallRegistrar());
}
