#pragma once

// The JSON module's registration. RegisterJsonSerializationModule fills the module's row of the static
// module table; the table's registration then puts RegisterJsonUtilityBindings on the internal-call
// list, InitializeJsonSerialization on the initialisation list and CleanupJsonSerialization on the
// clean-up list. All of these run on the main thread.

#include "Runtime/Serialization/ScriptFields/ScriptFieldCommands.h"

#include <cstdint>

// The module's row ("JSONSerialize") in the static module table.
constexpr int32_t kJsonSerializationModuleRow = 32;

void RegisterJsonSerializationModule();
// Hands ToJson, FromJson and FromJsonOverwrite of VeltoEngine.JsonUtility to the runtime, in that order.
void RegisterJsonUtilityBindings();
// Rebuild the JSON tables after every assembly load; JSON lists for every script class built from now.
void InitializeJsonSerialization();
void CleanupJsonSerialization();
// Fresh tables of kinds 9 and 8 from the loaded domain's classes.
void CreateJsonHandlerTables();
// The builder hook: the lists {9, 0} and {8, 0} of a class whose lists are being built.
void BuildJsonCommandLists(MonoClass* klass, ScriptFieldCommands& record, bool* reported);
