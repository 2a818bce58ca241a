#pragma once

// The world of the script-field tests and benchmarks, without a test framework: the script manager of
// this program with the engine assembly and the test scripts (ScriptFieldCases) loaded, the handler
// tables built anew and the transfer installed. The runtime must be started.

namespace scriptfieldtest
{
constexpr const char* kScriptsAssembly = "VeltoScriptFieldTestScripts.dll";

// Loads the assemblies the first time; false when they could not be loaded.
bool PrepareScriptFieldWorld();
} // namespace scriptfieldtest
