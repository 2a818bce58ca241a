#pragma once

// One table per visitor kind maps the managed class of each built-in type (numbers, strings, the math
// value types, colours, masks, property names, engine objects) to its ready-made handlers. The command
// builder asks the table of the kind it builds for; commands copy the handlers out, so rebuilding the
// tables after an assembly load leaves lists already built untouched. Tables are written only while the
// script assemblies load and read without locks otherwise.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldCommands.h"

#include <cstdint>

struct ScriptFieldHandlerEntry
{
    // The declared class must be this very class; null in a table's nestedEntry.
    MonoClass* managedClass = nullptr;
    ScriptFieldHandler fieldHandler = nullptr;
    // Element handler of arrays and lists of the class.
    ScriptFieldHandler arrayHandler = nullptr;
    // Primitive rows only.
    ScriptFieldHandler fixedBufferHandler = nullptr;
    uint32_t metaFlags = 0;
    uint8_t mayHoldReferences = 0;
};

struct ScriptFieldHandlerTable
{
    dynamic_array<ScriptFieldHandlerEntry> entries{kLabelSerialization};
    ScriptFieldHandler callbackMethodCommand = nullptr;
    ScriptFieldHandler arrayCommand = nullptr;
    // Nested objects: fieldHandler runs one, arrayHandler the element loop of an array of them.
    ScriptFieldHandlerEntry nestedEntry;
    // Every class deriving from the engine's managed Object: object references.
    ScriptFieldHandlerEntry objectEntry;
};

// The rows without the GUI style, which only an immediate-mode GUI module adds (as row 28).
constexpr uint32_t kBuiltinScriptFieldRowCount = 27;

// The six binary visitors' tables, in the order 1, 2, 3, 6, 7, 5.
void CreateScriptFieldHandlerTables();
// Every table of the registry (JSON ones included), then the registry's storage.
void DestroyScriptFieldHandlerTables();
// Grows the registry to exactly kind + 1 slots when needed (new slots null).
void SetScriptFieldHandlerTable(uint8_t kind, ScriptFieldHandlerTable* table);
// Null for a kind never set.
ScriptFieldHandlerTable* GetScriptFieldHandlerTable(uint8_t kind);
uint32_t GetScriptFieldHandlerTableSlotCount();

// The entry for a field of klass: an enumeration by its underlying type (a 64-bit one logs and gives
// none), then the row of exactly that class, then objectEntry for engine objects; else null.
const ScriptFieldHandlerEntry* FindFieldHandlerEntry(const ScriptFieldHandlerTable& table, MonoClass* klass,
                                                     MonoClassField* field, MonoClass* objectClass);
void AppendScriptFieldHandlerEntry(ScriptFieldHandlerTable& table, const ScriptFieldHandlerEntry& entry);

// The handlers of one visitor kind, as the handler code provides them.
struct ScriptFieldVisitorHandlers
{
    // Per row, in row order: field, array and fixed-buffer handler.
    struct Row
    {
        ScriptFieldHandler field;
        ScriptFieldHandler array;
        ScriptFieldHandler fixedBuffer;
    };
    Row rows[kBuiltinScriptFieldRowCount];
    ScriptFieldHandler callbackMethodCommand;
    ScriptFieldHandler arrayCommand;
    ScriptFieldHandler nestedObject;
    ScriptFieldHandler nestedArray;
    ScriptFieldHandler objectField;
    ScriptFieldHandler objectArray;
};
const ScriptFieldVisitorHandlers& GetScriptFieldVisitorHandlers(uint8_t kind);
// Refills table's rows and members from the loaded domain's classes with the handlers of kind.
void FillScriptFieldHandlerTable(ScriptFieldHandlerTable& table, uint8_t kind);
