#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

void RegisterBindingTable(const char* const* names, const void* const* functions)
{
    for (uint32_t i = 0; names[i] != nullptr; ++i)
        RegisterInternalCallThunk(names[i], functions[i]);
}

// The families this build has no bindings for: their issue fills the entry.
#define VELTO_DEFINE_EMPTY_REGISTRAR(entry, registrar)                                                                 \
    void registrar() {}
#define VELTO_SKIP_BUILT_REGISTRAR(entry, registrar, ROWS)
VELTO_CORE_BINDING_REGISTRARS(VELTO_SKIP_BUILT_REGISTRAR, VELTO_DEFINE_EMPTY_REGISTRAR)
#undef VELTO_DEFINE_EMPTY_REGISTRAR
#undef VELTO_SKIP_BUILT_REGISTRAR

namespace
{
#define VELTO_CORE_REGISTRAR_ENTRY(entry, registrar, ...) &registrar,
constexpr BindingRegistrar kCoreBindingRegistrars[] = {
    VELTO_CORE_BINDING_REGISTRARS(VELTO_CORE_REGISTRAR_ENTRY, VELTO_CORE_REGISTRAR_ENTRY)};
#undef VELTO_CORE_REGISTRAR_ENTRY
static_assert(sizeof(kCoreBindingRegistrars) / sizeof(BindingRegistrar) == kCoreBindingRegistrarCount,
              "the core table has 78 entries");

class CoreInternalCallRegistrar : public IInternalCallRegistrar
{
public:
    void RegisterAllInternalCalls() override { ::RegisterAllInternalCalls(); }
};
CoreInternalCallRegistrar g_CoreInternalCallRegistrar;
} // namespace

const BindingRegistrar* GetCoreBindingRegistrars()
{
    return kCoreBindingRegistrars;
}

void RegisterAllInternalCalls()
{
    for (BindingRegistrar registrar : kCoreBindingRegistrars)
        registrar();
    // The runtime is set up before the engine initialises, so the modules register here, once.
    ModuleRegistrationCallbacks& modules = GetModuleRegistrationCallbacks();
    EnsureStaticModulesRegistered(modules);
    modules.registerInternalCalls.Invoke();
}

IInternalCallRegistrar& GetCoreInternalCallRegistrar()
{
    return g_CoreInternalCallRegistrar;
}
