#include "Runtime/Serialization/ScriptFields/ScriptFieldRun.h"

#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/MonoAccess.h"

MonoObject* CreateConstructedFieldObject(MonoClass* klass)
{
    return klass != nullptr ? CreateManagedObjectAndConstructOrLog(klass) : nullptr;
}

ScriptDataLocation GetFieldObjectLocation(MonoClassField*, MonoClass* fieldClass, int32_t fieldOffset,
                                          const ScriptDataLocation& location, bool storeNew)
{
    if (location.base == nullptr)
        return {1, nullptr, nullptr, -1};
    void* address = ScriptFieldAddress(location, fieldOffset);
    MonoObject* value = LoadFieldReference(address);
    if (value == nullptr)
    {
        value = CreateConstructedFieldObject(fieldClass);
        if (storeNew)
            StoreFieldReference(address, value);
    }
    return {1, value, fieldClass, -1};
}

ScriptDataLocation GetNestedObjectLocation(const ScriptFieldCommand& command, const ScriptFieldRunContext& context)
{
    const ScriptDataLocation& location = context.location;
    if (location.base == nullptr)
    {
        // Describing without an instance: a structure through a temporary box, a class through nothing.
        void* box = command.isValueType ? CreateManagedObject(command.fieldClass) : nullptr;
        return {1, box, command.fieldClass, -1};
    }
    if (command.isValueType)
    {
        int32_t offset = location.isObject ? command.fieldOffset
                                           : location.offset + command.fieldOffset - int32_t(kManagedObjectFieldOffset);
        return {0, location.base, command.fieldClass, offset};
    }
    return GetFieldObjectLocation(command.field, command.fieldClass, command.fieldOffset, location, true);
}

void ScriptArrayAccessor::Init(const ScriptFieldCommand& command, const ScriptDataLocation& location)
{
    m_ElementClass = command.valueClass;
    m_IsList = command.fieldTypeCode != kManagedTypeArray;
    if (!m_IsList)
    {
        m_ArrayOffset = command.fieldOffset;
        m_ArrayHolder = location;
        return;
    }
    // The list's fields at the offsets the core library was found to use, never at fixed bytes.
    const CorlibListLayout& layout = GetCorlibListLayout();
    m_ArrayOffset = layout.items;
    m_SizeOffset = layout.size;
    m_ListOffset = command.fieldOffset;
    m_ListHolder = location;
    // A null list field yields a new list, stored only by SetArray.
    m_ArrayHolder = GetFieldObjectLocation(command.field, command.fieldClass, command.fieldOffset, location, false);
}

ManagedArrayRef ScriptArrayAccessor::GetArray() const
{
    if (m_ArrayHolder.base == nullptr || m_ArrayOffset < 0)
        return {};
    auto* array = reinterpret_cast<MonoArray*>(LoadFieldReference(ScriptFieldAddress(m_ArrayHolder, m_ArrayOffset)));
    if (array == nullptr)
        return {};
    if (!m_IsList)
        return {array, int32_t(ManagedArrayLengthUnchecked(array))};
    int32_t size = *static_cast<int32_t*>(ScriptFieldAddress(m_ArrayHolder, m_SizeOffset));
    // A size beyond the backing array would send the handlers past its end.
    if (size < 0 || uint32_t(size) > ManagedArrayLengthUnchecked(array))
        size = int32_t(ManagedArrayLengthUnchecked(array));
    return {array, size};
}

void ScriptArrayAccessor::SetArray(const ManagedArrayRef& arrayRef) const
{
    if (m_ArrayHolder.base == nullptr || m_ArrayOffset < 0)
        return;
    StoreFieldReference(ScriptFieldAddress(m_ArrayHolder, m_ArrayOffset), arrayRef.array);
    if (!m_IsList)
        return;
    *static_cast<int32_t*>(ScriptFieldAddress(m_ArrayHolder, m_SizeOffset)) = arrayRef.count < 0 ? 0 : arrayRef.count;
    StoreFieldReference(ScriptFieldAddress(m_ListHolder, m_ListOffset), m_ArrayHolder.base);
}
