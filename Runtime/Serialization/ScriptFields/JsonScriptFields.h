#pragma once

// Script objects as JSON: the handlers the JSON reader and writer use as the script-field visitors of
// kinds 9 and 8, and the entries that read or write one managed object's fields as a JSON object. They
// run on the calling thread, which must be attached to the scripting runtime, and take no lock.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialization/Json/JsonFieldReader.h"
#include "Runtime/Serialization/Json/JsonFieldWriter.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldWrapperHandlers.h"

#include <cstdint>

struct MonoScriptCache;

// The rows and slots of the two JSON visitors (kind 9 the reader, 8 the writer).
const ScriptFieldVisitorHandlers& GetJsonScriptFieldVisitorHandlers(uint8_t kind);
const ScriptFieldWrapperRows& GetJsonScriptFieldWrapperRows(uint8_t kind);

// The instance's fields from the reader's current node, or into the writer's current node. With a cache
// its class's list is used; without, the list this module keeps per class, built from the registered
// table on first use (none registered: nothing is transferred).
void TransferScriptObject(JsonFieldReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptObject(JsonFieldWriter& writer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);

// Frees the kept lists; their class handles belong to the domain the JSON tables were made for. Only
// while no transfer runs (assembly loads, shutdown).
void DropKeptJsonClassLists();

// Parses text (length bytes, copied); on success makes a new constructed instance of klass (a throwing
// constructor is logged, the instance kept) and reads its fields. Null when the text does not parse or
// its root is no object, with error set to the message for the script.
MonoObject* ReadNewObjectFromJson(const char* text, uint32_t length, MonoClass* klass, EngineString& error,
                                  uint32_t options);
// The same into an existing object; a text that fails leaves it untouched.
void OverwriteObjectFromJson(const char* text, uint32_t length, MonoObject* object, EngineString& error,
                             uint32_t options);
// The object's fields as one JSON object, compact or indented, into out.
void WriteObjectToJson(MonoObject* object, EngineString& out, bool pretty, uint32_t options);
