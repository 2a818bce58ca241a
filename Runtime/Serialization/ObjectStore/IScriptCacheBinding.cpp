#include "Runtime/Serialization/ObjectStore/IScriptCacheBinding.h"

TypeRecord ScriptHolderAttribute::s_Type;

namespace
{
IScriptCacheBinding* s_ScriptCacheBinding = nullptr;
} // namespace

IScriptCacheBinding* GetInstalledScriptCacheBinding()
{
    return s_ScriptCacheBinding;
}

void InstallScriptCacheBinding(IScriptCacheBinding* binding)
{
    s_ScriptCacheBinding = binding;
}
