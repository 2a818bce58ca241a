#include "Runtime/Core/Registries/ModuleInterfaces.h"

#include <atomic>

namespace
{
// Written on the main thread at start-up and shutdown, read by any thread in between.
#define VELTO_DEFINE_MODULE_INTERFACE_SLOT(name, type) std::atomic<type*> g_##name{nullptr};
VELTO_MODULE_INTERFACES(VELTO_DEFINE_MODULE_INTERFACE_SLOT)
#undef VELTO_DEFINE_MODULE_INTERFACE_SLOT

#define VELTO_COUNT_MODULE_INTERFACE(name, type) +1
static_assert(0 VELTO_MODULE_INTERFACES(VELTO_COUNT_MODULE_INTERFACE) == kModuleInterfaceSlotCount);
#undef VELTO_COUNT_MODULE_INTERFACE
} // namespace

#define VELTO_DEFINE_MODULE_INTERFACE(name, type)                                                                      \
    type* Get##name()                                                                                                  \
    {                                                                                                                  \
        return g_##name.load(std::memory_order_acquire);                                                               \
    }                                                                                                                  \
    void SetModuleInterface(type* moduleInterface)                                                                     \
    {                                                                                                                  \
        g_##name.store(moduleInterface, std::memory_order_release);                                                    \
    }
VELTO_MODULE_INTERFACES(VELTO_DEFINE_MODULE_INTERFACE)
#undef VELTO_DEFINE_MODULE_INTERFACE
