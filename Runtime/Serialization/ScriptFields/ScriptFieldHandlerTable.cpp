#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ModuleInterfaces/IMGUIModuleInterface.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldWrapperHandlers.h"

#include <new>

namespace
{
// One slot per visitor kind; kinds never set stay null.
dynamic_array<ScriptFieldHandlerTable*>& Registry()
{
    static dynamic_array<ScriptFieldHandlerTable*> registry(kLabelDynamicArray);
    return registry;
}

// The classes of the rows, in row order, from the loaded domain's records.
void CollectRowClasses(MonoClass* (&classes)[kBuiltinScriptFieldRowCount])
{
    MonoManager* manager = GetMonoManager();
    const CorlibClasses* corlib = manager != nullptr ? &manager->GetCorlibClasses() : nullptr;
    const CachedManagedClasses* engine = GetCachedManagedClasses();
    auto core = [&](MonoClass* CorlibClasses::*member) { return corlib != nullptr ? corlib->*member : nullptr; };
    auto own = [&](MonoClass* CachedManagedClasses::*member) { return engine != nullptr ? engine->*member : nullptr; };
    MonoClass* const rows[kBuiltinScriptFieldRowCount] = {
        core(&CorlibClasses::int32),
        core(&CorlibClasses::boolean),
        core(&CorlibClasses::single),
        core(&CorlibClasses::string),
        own(&CachedManagedClasses::vector3),
        own(&CachedManagedClasses::vector2),
        own(&CachedManagedClasses::quaternion),
        own(&CachedManagedClasses::color),
        own(&CachedManagedClasses::bounds),
        core(&CorlibClasses::byte),
        core(&CorlibClasses::int16),
        core(&CorlibClasses::int64),
        core(&CorlibClasses::character),
        own(&CachedManagedClasses::vector4),
        own(&CachedManagedClasses::rect),
        own(&CachedManagedClasses::matrix4x4),
        own(&CachedManagedClasses::color32),
        own(&CachedManagedClasses::layerMask),
        own(&CachedManagedClasses::propertyName),
        own(&CachedManagedClasses::animationCurve),
        own(&CachedManagedClasses::gradient),
        own(&CachedManagedClasses::rectOffset),
        core(&CorlibClasses::sbyte),
        core(&CorlibClasses::uint16),
        core(&CorlibClasses::uint32),
        core(&CorlibClasses::uint64),
        core(&CorlibClasses::doublePrecision),
    };
    for (uint32_t i = 0; i < kBuiltinScriptFieldRowCount; ++i)
        classes[i] = rows[i];
}

constexpr uint32_t kBooleanRow = 1;
constexpr uint32_t kCharacterRow = 12;
constexpr uint32_t kAnimationCurveRow = 19;
constexpr uint32_t kGradientRow = 20;
constexpr uint32_t kRectOffsetRow = 21;

ScriptFieldVisitorHandlers::Row RowHandlers(const ScriptFieldVisitorHandlers& handlers,
                                            const ScriptFieldWrapperRows& wrappers, uint32_t row)
{
    switch (row)
    {
    case kAnimationCurveRow:
        return wrappers.animationCurve;
    case kGradientRow:
        return wrappers.gradient;
    case kRectOffsetRow:
        return wrappers.rectOffset;
    default:
        return handlers.rows[row];
    }
}
} // namespace

void SetScriptFieldHandlerTable(uint8_t kind, ScriptFieldHandlerTable* table)
{
    dynamic_array<ScriptFieldHandlerTable*>& registry = Registry();
    if (kind >= registry.size())
        registry.resize(uint32_t(kind) + 1, nullptr);
    registry[kind] = table;
}

ScriptFieldHandlerTable* GetScriptFieldHandlerTable(uint8_t kind)
{
    dynamic_array<ScriptFieldHandlerTable*>& registry = Registry();
    return kind < registry.size() ? registry[kind] : nullptr;
}

uint32_t GetScriptFieldHandlerTableSlotCount()
{
    return Registry().size();
}

void AppendScriptFieldHandlerEntry(ScriptFieldHandlerTable& table, const ScriptFieldHandlerEntry& entry)
{
    table.entries.push_back(entry);
}

void FillScriptFieldHandlerTable(ScriptFieldHandlerTable& table, uint8_t kind)
{
    table.entries.clear();
    const ScriptFieldVisitorHandlers& handlers = GetScriptFieldVisitorHandlers(kind);
    MonoClass* classes[kBuiltinScriptFieldRowCount];
    CollectRowClasses(classes);
    const ScriptFieldWrapperRows& wrappers = GetScriptFieldWrapperRows(kind);
    for (uint32_t row = 0; row < kBuiltinScriptFieldRowCount; ++row)
    {
        const ScriptFieldVisitorHandlers::Row handlersOfRow = RowHandlers(handlers, wrappers, row);
        ScriptFieldHandlerEntry entry;
        entry.managedClass = classes[row];
        entry.fieldHandler = handlersOfRow.field;
        entry.arrayHandler = handlersOfRow.array;
        entry.fixedBufferHandler = handlersOfRow.fixedBuffer;
        entry.metaFlags = row == kBooleanRow     ? kScriptFieldMetaBoolean
                          : row == kCharacterRow ? kScriptFieldMetaCharacter
                                                 : 0;
        AppendScriptFieldHandlerEntry(table, entry);
    }
    // The GUI style row exists only with an immediate-mode GUI module, whose style class it names. Styles
    // hold references (their font and backgrounds).
    IMGUIModuleInterface* imgui = GetIMGUIModuleInterface();
    if (MonoClass* styleClass = imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr)
        AppendScriptFieldHandlerEntry(table,
                                      {styleClass, wrappers.guiStyle.field, wrappers.guiStyle.array, nullptr, 0, 1});
    table.callbackMethodCommand = handlers.callbackMethodCommand;
    table.arrayCommand = handlers.arrayCommand;
    const CachedManagedClasses* engine = GetCachedManagedClasses();
    table.objectEntry = {
        engine != nullptr ? engine->object : nullptr, handlers.objectField, handlers.objectArray, nullptr, 0, 1};
    table.nestedEntry = {nullptr, handlers.nestedObject, handlers.nestedArray, nullptr, 0, 0};
}

void CreateScriptFieldHandlerTables()
{
    for (uint8_t kind :
         {kScriptVisitorDirectReader, kScriptVisitorSwappingReader, kScriptVisitorDirectWriter,
          kScriptVisitorTypeTreeBuilder, kScriptVisitorReferenceRemapper, kScriptVisitorConvertingReader})
    {
        void* memory = MallocWithLabel(sizeof(ScriptFieldHandlerTable), 16, kLabelSerialization);
        auto* table = new (memory) ScriptFieldHandlerTable();
        FillScriptFieldHandlerTable(*table, kind);
        SetScriptFieldHandlerTable(kind, table);
    }
}

void DestroyScriptFieldHandlerTables()
{
    dynamic_array<ScriptFieldHandlerTable*>& registry = Registry();
    for (ScriptFieldHandlerTable*& table : registry)
    {
        if (table == nullptr)
            continue;
        table->~ScriptFieldHandlerTable();
        FreeWithLabel(table, kLabelSerialization);
        table = nullptr;
    }
    registry.clear();
}

const ScriptFieldHandlerEntry* FindFieldHandlerEntry(const ScriptFieldHandlerTable& table, MonoClass* klass,
                                                     MonoClassField* field, MonoClass* objectClass)
{
    if (klass == nullptr)
        return nullptr;
    if (mono_class_is_enum(klass))
    {
        MonoType* underlying = g_MonoFunctions.mono_class_enum_basetype(klass);
        const int32_t code = underlying != nullptr ? mono_type_get_type(underlying) : 0;
        if (code == kManagedTypeInt64 || code == kManagedTypeUInt64)
        {
            if (field != nullptr)
                LogMessage(FormatUnsupportedEnumFieldMessage(field).c_str(), 0, __FILE__, __LINE__, kLogModeError);
            return nullptr;
        }
        klass = underlying != nullptr ? mono_class_from_mono_type(underlying) : nullptr;
        if (klass == nullptr)
            return nullptr;
    }
    for (const ScriptFieldHandlerEntry& entry : table.entries)
        if (entry.managedClass == klass)
            return &entry;
    if (objectClass != nullptr && mono_type_get_type(mono_class_get_type(klass)) == kManagedTypeClass &&
        ManagedClassIsSubclassOf(klass, objectClass))
        return &table.objectEntry;
    return nullptr;
}
