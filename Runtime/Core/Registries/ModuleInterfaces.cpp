#include "Runtime/Core/Registries/ModuleInterfaces.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"

namespace
{
#define VELTO_COUNT_MODULE_INTERFACE(name, type) +1
static_assert(0 VELTO_MODULE_INTERFACES(VELTO_COUNT_MODULE_INTERFACE) == kModuleInterfaceSlotCount);
#undef VELTO_COUNT_MODULE_INTERFACE
} // namespace

#define VELTO_DEFINE_MODULE_INTERFACE(name, type)                                                                      \
    type* Get##name()                                                                                                  \
    {                                                                                                                  \
        return InterfaceSlot<type>::Get();                                                                             \
    }                                                                                                                  \
    void SetModuleInterface(type* moduleInterface)                                                                     \
    {                                                                                                                  \
        InterfaceSlot<type>::Set(moduleInterface);                                                                     \
    }
VELTO_MODULE_INTERFACES(VELTO_DEFINE_MODULE_INTERFACE)
#undef VELTO_DEFINE_MODULE_INTERFACE
