#pragma once

// Script fields are not walked by reflection on every transfer: once per script class and visitor a flat
// list of field commands is compiled, each naming one field, where it lies, and the handler that moves
// it for that visitor. Nested classes and arrays of them are flattened into the same list (pre-order):
// a command that owns N commands is followed by them. The lists of a class hang on its MonoScriptCache,
// published once by compare-and-swap and never changed afterwards, so readers need no lock.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

struct MonoScriptCache;
struct ScriptFieldCommand;
struct ScriptFieldRunContext;
struct ScriptFieldHandlerTable;

// Which visitor a list is for. No visitor has kind 4.
enum ScriptVisitorKind : uint8_t
{
    kScriptVisitorDirectReader = 1,
    kScriptVisitorSwappingReader = 2,
    kScriptVisitorDirectWriter = 3,
    kScriptVisitorConvertingReader = 5,
    kScriptVisitorTypeTreeBuilder = 6,
    kScriptVisitorReferenceRemapper = 7,
    kScriptVisitorJsonWriter = 8,
    kScriptVisitorJsonReader = 9,
};

// Compared bytewise; referencesOnly keeps only fields that may hold object references.
struct ScriptVisitorKey
{
    uint8_t visitorKind = 0;
    uint8_t referencesOnly = 0;
    bool operator==(const ScriptVisitorKey&) const = default;
};
static_assert(sizeof(ScriptVisitorKey) == 2);

// Every handler: execute(command, context). Per-visitor behaviour is chosen when the list is built.
using ScriptFieldHandler = void (*)(const ScriptFieldCommand& command, ScriptFieldRunContext& context);

// Meta flags the script-field handlers set or interpret.
constexpr uint32_t kScriptFieldMetaBoolean = 0x100;
constexpr uint32_t kScriptFieldMetaCharacter = 0x2000000;
constexpr uint32_t kScriptFieldMetaFixedBuffer = 0x8000000;

struct ScriptFieldCommand
{
    ScriptFieldHandler execute = nullptr;
    MonoClassField* field = nullptr;
    const char* name = nullptr;
    // Name of the declared type's class.
    const char* typeName = nullptr;
    // Class of the declared type (a fixed buffer: the compiler-made buffer structure).
    MonoClass* fieldClass = nullptr;
    int32_t fieldTypeCode = 0;
    // The runtime's offset, counted from the start of a boxed instance (the 8-byte header included).
    int32_t fieldOffset = 0;
    uint32_t metaFlags = 0;
    // The transferred value's class: the field's, or the element class of arrays and lists.
    MonoClass* valueClass = nullptr;
    int32_t valueTypeCode = 0;
    // The element class's name (arrays of nested objects).
    const char* valueTypeName = nullptr;
    ScriptFieldHandler elementHandler = nullptr;
    // Commands that follow this one and belong to it.
    uint32_t nestedCommandCount = 0;
    uint8_t isValueType = 0;
    MonoMethod* method = nullptr;
    uint8_t methodIsInstance = 0;
    uint8_t callBeforeSerialize = 0;
    uint8_t callAfterDeserialize = 0;
};

using ScriptFieldCommandArray = dynamic_array<ScriptFieldCommand>;

struct ScriptFieldCommandList
{
    ScriptFieldCommandArray commands{kLabelDynamicArray};
    // Set once the depth-limit warning was logged for this build.
    bool depthErrorReported = false;
};

// The per-class record: at most nine lists (label "Mono").
struct ScriptFieldCommands
{
    static constexpr uint32_t kMaxLists = 9;
    struct Slot
    {
        ScriptVisitorKey key;
        ScriptFieldCommandArray commands{kLabelDynamicArray};
    };
    uint32_t count = 0;
    Slot slots[kMaxLists];
};

// ECMA-335 element type codes the builder tells apart.
constexpr int32_t kManagedTypeInt64 = 0x0a;
constexpr int32_t kManagedTypeUInt64 = 0x0b;
constexpr int32_t kManagedTypeValueType = 0x11;
constexpr int32_t kManagedTypeClass = 0x12;
constexpr int32_t kManagedTypeGenericInstance = 0x15;
constexpr int32_t kManagedTypeArray = 0x1d;

// Nested-object levels below the script class; a class, array or list field deeper than this is dropped.
constexpr int32_t kScriptFieldDepthLimit = 7;

// The list of the cache's class for key, built with all the class's lists on first use; null for no
// cache or a key without a list (the byte-swapping reader's). reported receives the depth warning flag.
const ScriptFieldCommandArray* GetScriptFieldCommands(MonoScriptCache* cache, ScriptVisitorKey key,
                                                      bool* reported = nullptr);
// The lists for {1,0}, {3,0}, {6,0}, {7,1}, {5,0}, then one call of every registered builder callback.
ScriptFieldCommands* BuildScriptFieldCommands(MonoClass* klass, bool* reported);
// Builds one list with table's handlers and stores it in the record's next slot; false (logged) when
// the record is full or the table is missing.
bool AppendCommandListForKey(const ScriptFieldHandlerTable* table, ScriptVisitorKey key, MonoClass* klass,
                             ScriptFieldCommands& record, bool* reported);
// The commands of klass (bases first) appended to list, for one call (no record).
void AppendClassCommands(const ScriptFieldHandlerTable& table, ScriptVisitorKey key, MonoClass* klass,
                         ScriptFieldCommandList& list);
// Appends a serialization-callback command (execute, the two markers, the class's own implementation
// of interfaceMethod) when scanClass implements interfaceClass and an implementation resolves.
void AppendSerializationCallbackCommand(ManagedMethodRef interfaceMethod, MonoClass* interfaceClass,
                                        MonoClass* scanClass, ScriptFieldCommandList& list, ScriptFieldHandler execute,
                                        uint8_t callAfterDeserialize, uint8_t callBeforeSerialize);
// Null is accepted.
void FreeScriptFieldCommands(ScriptFieldCommands* record);

// Builder callbacks add lists of further visitors (the JSON ones) to each record as it is built.
using ScriptFieldCommandsBuilder = void (*)(MonoClass* klass, ScriptFieldCommands& record, bool* reported);
void RegisterScriptFieldCommandsBuilder(ScriptFieldCommandsBuilder builder);
void UnregisterScriptFieldCommandsBuilder(ScriptFieldCommandsBuilder builder);
