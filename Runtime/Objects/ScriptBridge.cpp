#include "Runtime/Objects/ScriptBridge.h"

namespace
{
IScriptBridge* s_ScriptBridge = nullptr;
} // namespace

IScriptBridge* GetScriptBridge()
{
    return s_ScriptBridge;
}

void SetScriptBridge(IScriptBridge* bridge)
{
    s_ScriptBridge = bridge;
}
