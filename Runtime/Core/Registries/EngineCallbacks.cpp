#include "Runtime/Core/Registries/EngineCallbacks.h"

namespace
{
// Constant-initialised: every list is empty before the first static initialiser runs.
constinit EngineCallbacks g_EngineCallbacks;
} // namespace

EngineCallbacks& GetEngineCallbacks()
{
    return g_EngineCallbacks;
}

// Every list has the same layout whatever its arguments, so the record's size counts them.
static_assert(sizeof(EngineCallbacks) == kEngineCallbackListCount * sizeof(CallbackList<>));
