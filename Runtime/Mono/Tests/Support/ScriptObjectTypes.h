#pragma once

// The real script classes over the engine types of EngineTypesFixture.h. Kept apart from that header:
// the real engine classes' names would clash with the fixture's in files that use its namespace.

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"

namespace enginetypes
{
// The script asset, and the script component under the fixture's Behaviour with a name of its own
// (the fixture's MonoBehaviour keeps that name); the indices built again.
inline void RegisterScriptObjectTypes()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(::MonoScript::s_Type, &EditorExtension::s_Type, "MonoScript", 115,
                                                     DefaultObjectFactory<::MonoScript>, sizeof(::MonoScript)));
    ClassRegistry::RegisterType(MakeTypeRegistration(::MonoBehaviour::s_Type, &Behaviour::s_Type, "ScriptComponent",
                                                     100114, DefaultObjectFactory<::MonoBehaviour>,
                                                     sizeof(::MonoBehaviour)));
    ClassRegistry::BuildRuntimeTypeIndices();
}

} // namespace enginetypes
