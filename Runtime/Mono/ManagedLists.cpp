#include "Runtime/Mono/ManagedLists.h"

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstring>

namespace
{
// The layout of List`1 when the object is one and the offsets are known; null otherwise.
const CorlibListLayout* ListLayoutOf(MonoObject* list)
{
    if (list == nullptr || GetMonoManager() == nullptr || !IsManagedList(list))
        return nullptr;
    const CorlibListLayout& layout = GetCorlibListLayout();
    return layout.items >= 0 && layout.size >= 0 && layout.version >= 0 ? &layout : nullptr;
}

template <class T>
T& ListField(MonoObject* list, int32_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(list) + offset);
}
} // namespace

bool IsManagedList(MonoObject* object)
{
    if (object == nullptr)
        return false;
    MonoImage* corlib = g_MonoFunctions.mono_get_corlib();
    for (MonoClass* klass = g_MonoFunctions.mono_object_get_class(object); klass != nullptr;
         klass = g_MonoFunctions.mono_class_get_parent(klass))
    {
        if (g_MonoFunctions.mono_class_get_image(klass) == corlib &&
            std::strcmp(g_MonoFunctions.mono_class_get_name(klass), "List`1") == 0 &&
            std::strcmp(g_MonoFunctions.mono_class_get_namespace(klass), "System.Collections.Generic") == 0)
            return true;
    }
    return false;
}

MonoArray* ManagedListItems(MonoObject* list)
{
    const CorlibListLayout* layout = ListLayoutOf(list);
    return layout != nullptr ? ListField<MonoArray*>(list, layout->items) : nullptr;
}

uint32_t ManagedListCount(MonoObject* list)
{
    const CorlibListLayout* layout = ListLayoutOf(list);
    if (layout == nullptr)
        return 0;
    const int32_t size = ListField<int32_t>(list, layout->size);
    const uint32_t length = ManagedArrayLength(ListField<MonoArray*>(list, layout->items));
    return size <= 0 ? 0u : (uint32_t(size) < length ? uint32_t(size) : length);
}

bool FillManagedList(MonoObject* list, MonoClass* elementClass, MonoObject* const* objects, uint32_t count)
{
    const CorlibListLayout* layout = ListLayoutOf(list);
    if (layout == nullptr)
        return false;
    MonoArray*& items = ListField<MonoArray*>(list, layout->items);
    // A List<T> holds a T[]: what goes in is checked against T, whatever class the caller searched for.
    if (items != nullptr)
        elementClass = g_MonoFunctions.mono_class_get_element_class(
            g_MonoFunctions.mono_object_get_class(reinterpret_cast<MonoObject*>(items)));
    // Object references only: a list of values has slots of another width.
    if (elementClass == nullptr || g_MonoFunctions.mono_class_is_valuetype(elementClass))
        return false;
    // Objects of one class share their vtable: a run of them is checked once.
    const void* checkedVTable = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (objects[i] == nullptr || objects[i]->vtable == checkedVTable)
            continue;
        MonoClass* own = g_MonoFunctions.mono_object_get_class(objects[i]);
        if (own != elementClass && !ManagedClassIsSubclassOf(own, elementClass))
            return false;
        checkedVTable = objects[i]->vtable;
    }
    if (ManagedArrayLength(items) < count)
    {
        MonoArray* replacement = CreateManagedArray(elementClass, sizeof(MonoObject*), count);
        if (replacement == nullptr)
            return false;
        items = replacement;
    }
    for (uint32_t i = 0; i < count; ++i)
        ManagedArraySetElement(items, int32_t(i), objects[i]);
    for (uint32_t i = count, length = ManagedArrayLength(items); i < length; ++i)
        ManagedArraySetElement(items, int32_t(i), static_cast<MonoObject*>(nullptr));
    ListField<int32_t>(list, layout->size) = int32_t(count);
    ++ListField<int32_t>(list, layout->version);
    return true;
}

bool FillManagedValueList(MonoObject* list, MonoClass* elementClass, const void* values, uint32_t elementSize,
                          uint32_t count)
{
    const CorlibListLayout* layout = ListLayoutOf(list);
    if (layout == nullptr || elementClass == nullptr)
        return false;
    MonoArray*& items = ListField<MonoArray*>(list, layout->items);
    MonoClass* own = items != nullptr ? g_MonoFunctions.mono_class_get_element_class(
                                            g_MonoFunctions.mono_object_get_class(reinterpret_cast<MonoObject*>(items)))
                                      : elementClass;
    if (own != elementClass || !g_MonoFunctions.mono_class_is_valuetype(elementClass) ||
        g_MonoFunctions.mono_class_array_element_size(elementClass) != int32_t(elementSize))
        return false;
    if (ManagedArrayLength(items) < count)
    {
        MonoArray* replacement = CreateManagedArray(elementClass, int32_t(elementSize), count);
        if (replacement == nullptr)
            return false;
        items = replacement;
    }
    const uint32_t length = ManagedArrayLength(items);
    char* slots = static_cast<char*>(ManagedArrayFirstElementAddress(items));
    if (count > 0)
        std::memcpy(slots, values, size_t(count) * elementSize);
    std::memset(slots + size_t(count) * elementSize, 0, size_t(length - count) * elementSize);
    ListField<int32_t>(list, layout->size) = int32_t(count);
    ++ListField<int32_t>(list, layout->version);
    return true;
}
