#include "Runtime/Serialization/Transfer/ScriptNameHooks.h"

namespace
{
// Set on the main thread at start-up, read unlocked afterwards.
ScriptNameHooks s_Hooks;
} // namespace

void SetScriptNameHooks(const ScriptNameHooks& hooks)
{
    s_Hooks = hooks;
}

const ScriptNameHooks& GetScriptNameHooks()
{
    return s_Hooks;
}
