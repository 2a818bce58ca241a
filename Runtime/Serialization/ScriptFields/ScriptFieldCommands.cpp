#include "Runtime/Serialization/ScriptFields/ScriptFieldCommands.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{
// The path of enclosing fields a field was reached through; the depth warning prints it.
struct ScriptFieldInfo
{
    MonoClassField* field = nullptr;
    MonoClass* fieldClass = nullptr;
    MonoType* fieldType = nullptr;
    int32_t typeCode = 0;
    uint32_t fieldAttributes = 0;
    const char* name = nullptr;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const ScriptFieldInfo* parent = nullptr;

    uint32_t metaFlagsOr(uint32_t flags) const { return metaFlags | flags; }
};

struct ScriptClassScan
{
    MonoClass* scanClass;
    const CachedManagedClasses& managedClasses;
    int32_t depth;
    ScriptVisitorKey key;
    const ScriptFieldHandlerTable& handlerTable;
};

constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
constexpr uint32_t kFieldAccessMask = 7;
constexpr uint32_t kFieldPublic = 6;
constexpr uint32_t kTypeSerializable = 0x2000;

bool IsCorlibClassNamed(MonoClass* klass, const char* name)
{
    return klass != nullptr && mono_class_get_image(klass) == GetCorlibImage() &&
           std::strcmp(mono_class_get_name(klass), name) == 0;
}

bool IsGenericDictionary(MonoClass* klass)
{
    return IsCorlibClassNamed(klass, "Dictionary`2");
}

bool IsExposedReference(MonoClass* klass, const CachedManagedClasses& classes)
{
    return klass != nullptr && classes.exposedReference != nullptr &&
           std::strcmp(mono_class_get_name(klass), mono_class_get_name(classes.exposedReference)) == 0;
}

EngineString FormatScriptFieldPath(MonoClassField* field)
{
    MonoClass* declaring = mono_field_get_parent(field);
    const char* nameSpace = mono_class_get_namespace(declaring);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return FormatString("%s::%s.%s", nameSpace, mono_class_get_name(declaring), mono_field_get_name(field));
    return FormatString("%s.%s", mono_class_get_name(declaring), mono_field_get_name(field));
}

void ReportDepthLimit(const ScriptFieldInfo& failing)
{
    EngineString hierarchy;
    int32_t level = kScriptFieldDepthLimit + 1;
    for (const ScriptFieldInfo* info = &failing; info != nullptr; info = info->parent, --level)
        hierarchy.append(FormatString("%i: %s\n", level, FormatScriptFieldPath(info->field).c_str()));
    EngineString message =
        FormatString("Serialization depth limit %i exceeded at '%s'. There may be an object "
                     "composition cycle in one or more of your serialized classes.\n\n"
                     "Serialization hierarchy:\n%s",
                     kScriptFieldDepthLimit, FormatScriptFieldPath(failing.field).c_str(), hierarchy.c_str());
    InstanceID context = 0;
    // The script list may only be read on the main thread.
    if (IsMainThread())
    {
        if (MonoManager* manager = GetMonoManager())
        {
            if (MonoScript* script =
                    FindMonoScriptForClass(manager->GetScripts(), mono_field_get_parent(failing.field)))
                context = script->GetInstanceID();
        }
    }
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, context);
}

bool IsGenericListField(const ScriptFieldInfo& info)
{
    return info.fieldClass != nullptr && IsCorlibGenericList(info.fieldClass);
}

bool IsSerializableScriptField(ScriptFieldCommandList& list, MonoClass* declaringClass, ScriptFieldInfo& info,
                               const CachedManagedClasses& classes)
{
    info.metaFlags = 0;
    if ((info.fieldAttributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    if (IsGenericDictionary(info.fieldClass))
        return false;
    if (info.typeCode == kManagedTypeClass)
    {
        const CorlibClasses& corlib = GetCorlibClasses();
        if (corlib.multicastDelegate != nullptr && ManagedClassIsSubclassOf(info.fieldClass, corlib.multicastDelegate))
            return false;
        if (info.fieldClass == declaringClass &&
            (classes.object == nullptr || !ManagedClassIsSubclassOf(info.fieldClass, classes.object)))
            return false;
    }
    // Before the visibility tests, so a private field too deep still tells of a possible cycle.
    if (info.depth > kScriptFieldDepthLimit &&
        (info.typeCode == kManagedTypeClass || info.typeCode == kManagedTypeArray || IsGenericListField(info)))
    {
        if (!list.depthErrorReported)
        {
            ReportDepthLimit(info);
            list.depthErrorReported = true;
        }
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.fieldAttributes & kFieldAccessMask) == kFieldPublic)
        return true;
    if (classes.serializePrivateVariables != nullptr &&
        ManagedClassHasAttribute(declaringClass, classes.serializePrivateVariables))
        return true;
    return classes.serializeField != nullptr &&
           ManagedFieldHasAttribute(declaringClass, info.field, classes.serializeField);
}

bool IsNestedSerializableClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kTypeSerializable) == 0 || mono_class_is_enum(klass))
        return false;
    if (g_MonoFunctions.mono_velto_class_is_abstract(klass) || g_MonoFunctions.mono_velto_class_is_interface(klass))
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == GetCorlibImage())
        return false;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return false;
    for (MonoImage* loaded : manager->GetImages())
        if (loaded != nullptr && loaded == image)
            return true;
    return false;
}

void AppendScanCommands(const ScriptClassScan& scan, ScriptFieldCommandList& list, const ScriptFieldInfo* parentInfo,
                        bool withCallbacks);

// The commands klass produces at depth, collected apart so that their count is known first. The
// nested list starts with the flag of the list being built, so one build warns once.
void ScanNested(const ScriptClassScan& scan, MonoClass* klass, int32_t depth, const ScriptFieldInfo& parent,
                const ScriptFieldCommandList& list, ScriptFieldCommandList& nested)
{
    ScriptClassScan inner{klass, scan.managedClasses, depth, scan.key, scan.handlerTable};
    nested.depthErrorReported = list.depthErrorReported;
    AppendScanCommands(inner, nested, &parent, true);
}

void AppendNested(ScriptFieldCommandList& list, const ScriptFieldCommand& head, ScriptFieldCommandList& nested)
{
    ScriptFieldCommand command = head;
    command.nestedCommandCount = nested.commands.size();
    list.commands.push_back(command);
    for (const ScriptFieldCommand& inner : nested.commands)
        list.commands.push_back(inner);
}

ScriptFieldCommand MakeFieldCommand(const ScriptFieldInfo& info)
{
    ScriptFieldCommand command;
    command.field = info.field;
    command.name = info.name;
    command.typeName = info.fieldClass != nullptr ? mono_class_get_name(info.fieldClass) : "";
    command.fieldClass = info.fieldClass;
    command.fieldTypeCode = info.typeCode;
    command.fieldOffset = int32_t(mono_field_get_offset(info.field));
    command.metaFlags = 0;
    command.valueClass = info.fieldClass;
    command.valueTypeCode = info.typeCode;
    command.isValueType = info.fieldClass != nullptr && mono_class_is_valuetype(info.fieldClass) ? 1 : 0;
    return command;
}

int32_t ClassTypeCode(MonoClass* klass)
{
    return klass != nullptr ? mono_type_get_type(mono_class_get_type(klass)) : 0;
}

MonoClass* ArrayElementClass(const ScriptFieldInfo& info)
{
    if (info.typeCode == kManagedTypeArray)
        return g_MonoFunctions.mono_class_get_element_class(info.fieldClass);
    MonoClassField* items = GetListItemsField(info.fieldClass);
    MonoClass* arrayClass = items != nullptr ? ManagedFieldClass(items) : nullptr;
    return arrayClass != nullptr ? g_MonoFunctions.mono_class_get_element_class(arrayClass) : nullptr;
}

// Fixed-size buffers are value-type fields carrying FixedBufferAttribute; the element type is that of
// the buffer structure's "FixedElementField".
MonoClass* FixedBufferElementClass(const ScriptFieldInfo& info)
{
    if (info.typeCode != kManagedTypeValueType || info.parent == nullptr)
        return nullptr;
    MonoClass* attribute = GetCorlibClasses().fixedBufferAttribute;
    if (attribute == nullptr || !ManagedFieldHasAttribute(mono_field_get_parent(info.field), info.field, attribute))
        return nullptr;
    MonoClassField* element = mono_class_get_field_from_name(info.fieldClass, "FixedElementField");
    return element != nullptr ? ManagedFieldClass(element) : nullptr;
}

void AppendFieldCommands(const ScriptClassScan& scan, ScriptFieldCommandList& list, ScriptFieldInfo& info)
{
    const ScriptFieldHandlerTable& table = scan.handlerTable;
    const bool referencesOnly = scan.key.referencesOnly != 0;
    MonoClass* objectClass = scan.managedClasses.object;

    if (info.typeCode == kManagedTypeArray || IsGenericListField(info))
    {
        MonoClass* elementClass = ArrayElementClass(info);
        if (elementClass == nullptr)
            return;
        ScriptFieldInfo elementInfo = info;
        elementInfo.depth = info.depth + 1;
        ScriptFieldCommand command = MakeFieldCommand(info);
        command.execute = table.arrayCommand;
        command.valueClass = elementClass;
        command.valueTypeCode = ClassTypeCode(elementClass);
        const ScriptFieldHandlerEntry* entry = FindFieldHandlerEntry(table, elementClass, info.field, objectClass);
        if (entry != nullptr && entry->arrayHandler != nullptr)
        {
            if (referencesOnly && entry->mayHoldReferences == 0)
                return;
            command.elementHandler = entry->arrayHandler;
            command.metaFlags = info.metaFlagsOr(entry->metaFlags);
            list.commands.push_back(command);
            return;
        }
        const int32_t elementCode = command.valueTypeCode;
        if ((elementCode != kManagedTypeValueType && elementCode != kManagedTypeClass) ||
            !IsNestedSerializableClass(elementClass))
            return;
        ScriptFieldCommandList nested;
        ScanNested(scan, elementClass, elementInfo.depth, elementInfo, list, nested);
        list.depthErrorReported |= nested.depthErrorReported;
        if (referencesOnly && nested.commands.empty())
            return;
        command.elementHandler = table.nestedEntry.arrayHandler;
        command.valueTypeName = mono_class_get_name(elementClass);
        AppendNested(list, command, nested);
        return;
    }

    if (MonoClass* elementClass = FixedBufferElementClass(info))
    {
        // Exact class only: neither the enumeration nor the object rule applies to buffers.
        for (const ScriptFieldHandlerEntry& entry : table.entries)
        {
            if (entry.managedClass != elementClass)
                continue;
            if (entry.fixedBufferHandler == nullptr)
                return;
            ScriptFieldCommand command = MakeFieldCommand(info);
            command.execute = entry.fixedBufferHandler;
            command.valueClass = elementClass;
            command.valueTypeCode = ClassTypeCode(elementClass);
            command.metaFlags = info.metaFlagsOr(entry.metaFlags | kScriptFieldMetaFixedBuffer);
            list.commands.push_back(command);
            return;
        }
        return;
    }

    const ScriptFieldHandlerEntry* entry = FindFieldHandlerEntry(table, info.fieldClass, info.field, objectClass);
    if (entry != nullptr && entry->fieldHandler != nullptr)
    {
        if (referencesOnly && entry->mayHoldReferences == 0)
            return;
        ScriptFieldCommand command = MakeFieldCommand(info);
        command.execute = entry->fieldHandler;
        command.metaFlags = info.metaFlagsOr(entry->metaFlags);
        list.commands.push_back(command);
        return;
    }

    const bool nestedKind =
        info.typeCode == kManagedTypeValueType || info.typeCode == kManagedTypeClass ||
        (info.typeCode == kManagedTypeGenericInstance && IsExposedReference(info.fieldClass, scan.managedClasses));
    if (!nestedKind || !IsNestedSerializableClass(info.fieldClass))
        return;
    ScriptFieldCommandList nested;
    ScanNested(scan, info.fieldClass, info.depth + 1, info, list, nested);
    list.depthErrorReported |= nested.depthErrorReported;
    if (referencesOnly && nested.commands.empty())
        return;
    ScriptFieldCommand command = MakeFieldCommand(info);
    command.execute = table.nestedEntry.fieldHandler;
    AppendNested(list, command, nested);
}

void AppendScanCommands(const ScriptClassScan& scan, ScriptFieldCommandList& list, const ScriptFieldInfo* parentInfo,
                        bool withCallbacks)
{
    const CachedManagedClasses& classes = scan.managedClasses;
    // The walk over base classes adds none: the scanned class's pair resolves to its most derived
    // implementation.
    if (withCallbacks)
        AppendSerializationCallbackCommand(classes.iSerializationCallbackReceiver_OnBeforeSerialize,
                                           classes.iSerializationCallbackReceiver, scan.scanClass, list,
                                           scan.handlerTable.callbackMethodCommand, 0, 1);
    MonoClass* parent = mono_class_get_parent(scan.scanClass);
    if (parent != nullptr && parent != classes.monoBehaviour && parent != classes.scriptableObject &&
        parent != classes.object && !IsGenericDictionary(parent))
    {
        ScriptClassScan base{parent, classes, scan.depth, scan.key, scan.handlerTable};
        AppendScanCommands(base, list, parentInfo, false);
    }
    void* iterator = nullptr;
    while (MonoClassField* field = g_MonoFunctions.mono_class_get_fields(scan.scanClass, &iterator))
    {
        ScriptFieldInfo info;
        info.field = field;
        info.fieldType = mono_field_get_type(field);
        info.fieldClass = info.fieldType != nullptr ? mono_class_from_mono_type(info.fieldType) : nullptr;
        info.typeCode = info.fieldType != nullptr ? mono_type_get_type(info.fieldType) : 0;
        info.fieldAttributes = mono_field_get_flags(field);
        info.name = mono_field_get_name(field);
        info.depth = scan.depth;
        info.parent = parentInfo;
        if (IsSerializableScriptField(list, mono_field_get_parent(field), info, classes))
            AppendFieldCommands(scan, list, info);
    }
    if (withCallbacks)
        AppendSerializationCallbackCommand(classes.iSerializationCallbackReceiver_OnAfterDeserialize,
                                           classes.iSerializationCallbackReceiver, scan.scanClass, list,
                                           scan.handlerTable.callbackMethodCommand, 1, 0);
}

// The builder callbacks: changed only at module set-up and clean-up.
dynamic_array<ScriptFieldCommandsBuilder>& Builders()
{
    static dynamic_array<ScriptFieldCommandsBuilder> builders(kLabelSerialization);
    return builders;
}

constexpr ScriptVisitorKey kRecordKeys[] = {
    {kScriptVisitorDirectReader, 0},      {kScriptVisitorDirectWriter, 0},     {kScriptVisitorTypeTreeBuilder, 0},
    {kScriptVisitorReferenceRemapper, 1}, {kScriptVisitorConvertingReader, 0},
};
} // namespace

void AppendSerializationCallbackCommand(ManagedMethodRef interfaceMethod, MonoClass* interfaceClass,
                                        MonoClass* scanClass, ScriptFieldCommandList& list, ScriptFieldHandler execute,
                                        uint8_t callAfterDeserialize, uint8_t callBeforeSerialize)
{
    if (execute == nullptr || interfaceMethod.IsNull() || interfaceClass == nullptr || scanClass == nullptr ||
        !ManagedClassIsSubclassOf(scanClass, interfaceClass))
        return;
    // The lookup needs a receiver; no constructor runs on it and nothing keeps it.
    MonoObject* receiver = CreateManagedObject(scanClass);
    if (receiver == nullptr)
        return;
    const ManagedMethodRef resolved = ResolveVirtualMethod(receiver, interfaceMethod);
    if (resolved.IsNull())
        return;
    ScriptFieldCommand command;
    command.execute = execute;
    command.method = resolved.method;
    command.methodIsInstance = resolved.isInstance != 0 ? 1 : 0;
    command.callAfterDeserialize = callAfterDeserialize;
    command.callBeforeSerialize = callBeforeSerialize;
    list.commands.push_back(command);
}

void AppendClassCommands(const ScriptFieldHandlerTable& table, ScriptVisitorKey key, MonoClass* klass,
                         ScriptFieldCommandList& list)
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    if (classes == nullptr || klass == nullptr)
        return;
    ScriptClassScan scan{klass, *classes, 0, key, table};
    AppendScanCommands(scan, list, nullptr, true);
}

bool AppendCommandListForKey(const ScriptFieldHandlerTable* table, ScriptVisitorKey key, MonoClass* klass,
                             ScriptFieldCommands& record, bool* reported)
{
    if (record.count >= ScriptFieldCommands::kMaxLists)
    {
        LogMessage(FormatString("A script class holds at most %u field lists; the list of visitor %u is refused",
                                ScriptFieldCommands::kMaxLists, uint32_t(key.visitorKind))
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (table == nullptr)
    {
        // Without the visitor's table there are no handlers to build with; the slot stays empty.
        static std::atomic<bool> s_Reported{false};
        if (!s_Reported.exchange(true))
            LogMessage(FormatString("No script field handlers for visitor %u: script fields are not transferred",
                                    uint32_t(key.visitorKind))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    ScriptFieldCommandList list;
    list.depthErrorReported = reported != nullptr && *reported;
    AppendClassCommands(*table, key, klass, list);
    ScriptFieldCommands::Slot& slot = record.slots[record.count++];
    slot.key = key;
    slot.commands = list.commands;
    if (reported != nullptr)
        *reported = *reported || list.depthErrorReported;
    return true;
}

ScriptFieldCommands* BuildScriptFieldCommands(MonoClass* klass, bool* reported)
{
    void* memory = MallocWithLabel(sizeof(ScriptFieldCommands), 16, kLabelMono);
    auto* record = new (memory) ScriptFieldCommands();
    bool flag = reported != nullptr && *reported;
    for (ScriptVisitorKey key : kRecordKeys)
        AppendCommandListForKey(GetScriptFieldHandlerTable(key.visitorKind), key, klass, *record, &flag);
    for (ScriptFieldCommandsBuilder builder : Builders())
        builder(klass, *record, &flag);
    if (reported != nullptr)
        *reported = flag;
    return record;
}

void FreeScriptFieldCommands(ScriptFieldCommands* record)
{
    if (record == nullptr)
        return;
    record->~ScriptFieldCommands();
    FreeWithLabel(record, kLabelMono);
}

const ScriptFieldCommandArray* GetScriptFieldCommands(MonoScriptCache* cache, ScriptVisitorKey key, bool* reported)
{
    if (cache == nullptr)
        return nullptr;
    auto* record = static_cast<ScriptFieldCommands*>(cache->serializationInfo.load(std::memory_order_acquire));
    if (record == nullptr)
    {
        ScriptFieldCommands* built = BuildScriptFieldCommands(cache->klass, reported);
        void* expected = nullptr;
        if (cache->serializationInfo.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
        {
            record = built;
        }
        else
        {
            // Another thread published first: its record is the class's.
            FreeScriptFieldCommands(built);
            record = static_cast<ScriptFieldCommands*>(expected);
        }
    }
    for (uint32_t i = 0; i < record->count; ++i)
        if (record->slots[i].key == key)
            return &record->slots[i].commands;
    return nullptr;
}

void RegisterScriptFieldCommandsBuilder(ScriptFieldCommandsBuilder builder)
{
    for (ScriptFieldCommandsBuilder existing : Builders())
        if (existing == builder)
            return;
    Builders().push_back(builder);
}

void UnregisterScriptFieldCommandsBuilder(ScriptFieldCommandsBuilder builder)
{
    dynamic_array<ScriptFieldCommandsBuilder>& builders = Builders();
    for (uint32_t i = 0; i < builders.size(); ++i)
    {
        if (builders[i] != builder)
            continue;
        for (uint32_t j = i + 1; j < builders.size(); ++j)
            builders[j - 1] = builders[j];
        builders.resize_uninitialized(builders.size() - 1);
        return;
    }
}
