#pragma once

// Engine modules join start-up through four lists rather than by name: module initialisation (run by
// engine initialisation), script-binding registration (run once the managed runtime is ready), module
// clean-up (run by engine shutdown) and after-static-registration (run once, with the record). Each
// module has one row in the static module table, filled from its library's set-up function; a row left
// empty drops that module, and the others keep their order.

#include "Runtime/Core/Registries/CallbackList.h"

#include <cstdint>

struct ModuleRegistrationCallbacks
{
    CallbackList<> initialize;            // 0
    CallbackList<> registerInternalCalls; // 1
    CallbackList<> cleanup;               // 2
    // Called with the record itself.
    CallbackList<ModuleRegistrationCallbacks&> afterStaticRegistration; // 3
    bool staticModulesRegistered = false;
};

// The process-wide record, made on first use.
ModuleRegistrationCallbacks& GetModuleRegistrationCallbacks();

// What one module adds to the lists; any may be null (that list gets nothing from the module).
struct StaticModuleCallbacks
{
    void (*initialize)() = nullptr;
    void (*registerInternalCalls)() = nullptr;
    void (*cleanup)() = nullptr;
};

constexpr int32_t kStaticModuleCount = 39;

// The modules' rows in their fixed registration order, numbered 1 to 39.
class StaticModuleTable
{
public:
    // The module's name of a row; null outside 1 to 39.
    static const char* GetModuleName(int32_t row);

    // False (and logged) for a row outside 1 to 39. Null callbacks empty the row.
    bool Install(int32_t row, const StaticModuleCallbacks& callbacks);
    bool IsInstalled(int32_t row) const;
    // Each installed row in order appends its binding callback to list 1, its initialisation to list 0 and
    // its clean-up to list 2.
    void RegisterAll(ModuleRegistrationCallbacks& record) const;

private:
    StaticModuleCallbacks m_Rows[kStaticModuleCount] = {};
};

// The process-wide table that the libraries' set-up functions fill.
StaticModuleTable& GetStaticModuleTable();

// The process-wide table's modules into the record's lists.
void RegisterStaticModules(ModuleRegistrationCallbacks& record);

// Once per record: RegisterStaticModules, the second initialize pass of the runtime initialise registry
// (what registered since the first runs now), then list 3 with the record; later calls do nothing.
void EnsureStaticModulesRegistered(ModuleRegistrationCallbacks& record);
inline void EnsureStaticModulesRegistered()
{
    EnsureStaticModulesRegistered(GetModuleRegistrationCallbacks());
}
