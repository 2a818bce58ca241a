#include "Runtime/Mono/ManagedLists.h"

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstring>

namespace
{
// The last list vtable and items-array vtable seen, per thread: asking the runtime about a class costs
// as much as filling a short list. A vtable is the domain's, so the memo lasts for one generation.
struct ListClassMemo
{
    uint32_t generation = 0;
    const void* listVTable = nullptr;
    const void* itemsVTable = nullptr;
    MonoClass* itemsElementClass = nullptr;
    bool itemsHoldValues = false;
};
thread_local ListClassMemo t_ListMemo;

ListClassMemo& CurrentListMemo()
{
    ListClassMemo& memo = t_ListMemo;
    const uint32_t generation = GetManagedDomainGeneration();
    if (memo.generation != generation)
    {
        memo = ListClassMemo{};
        memo.generation = generation;
    }
    return memo;
}

// The element class of a List<T>'s T[], and whether T is a value type.
MonoClass* ItemsElementClass(MonoArray* items, bool& holdsValues)
{
    ListClassMemo& memo = CurrentListMemo();
    const void* vtable = reinterpret_cast<MonoObject*>(items)->vtable;
    if (vtable != memo.itemsVTable)
    {
        memo.itemsElementClass = g_MonoFunctions.mono_class_get_element_class(
            g_MonoFunctions.mono_object_get_class(reinterpret_cast<MonoObject*>(items)));
        memo.itemsHoldValues =
            memo.itemsElementClass != nullptr && g_MonoFunctions.mono_class_is_valuetype(memo.itemsElementClass);
        memo.itemsVTable = vtable;
    }
    holdsValues = memo.itemsHoldValues;
    return memo.itemsElementClass;
}

// The layout of List`1 when the object is one and the offsets are known; null otherwise.
const CorlibListLayout* ListLayoutOf(MonoObject* list)
{
    if (list == nullptr || GetMonoManager() == nullptr)
        return nullptr;
    ListClassMemo& memo = CurrentListMemo();
    if (list->vtable != memo.listVTable)
    {
        if (!IsManagedList(list))
            return nullptr;
        memo.listVTable = list->vtable;
    }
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

namespace
{
// objectClass: the one class of every non-null object, checked once; null to check each object.
bool FillList(MonoObject* list, MonoClass* elementClass, MonoClass* objectClass, MonoObject* const* objects,
              uint32_t count)
{
    const CorlibListLayout* layout = ListLayoutOf(list);
    if (layout == nullptr)
        return false;
    MonoArray*& items = ListField<MonoArray*>(list, layout->items);
    // A List<T> holds a T[]: what goes in is checked against T, whatever class the caller searched for.
    bool holdsValues = false;
    if (items != nullptr)
        elementClass = ItemsElementClass(items, holdsValues);
    else if (elementClass != nullptr)
        holdsValues = g_MonoFunctions.mono_class_is_valuetype(elementClass);
    // Object references only: a list of values has slots of another width.
    if (elementClass == nullptr || holdsValues)
        return false;
    if (objectClass != nullptr)
    {
        if (count != 0 && objectClass != elementClass && !ManagedClassIsSubclassOf(objectClass, elementClass))
            return false;
    }
    else
    {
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
} // namespace

bool FillManagedList(MonoObject* list, MonoClass* elementClass, MonoObject* const* objects, uint32_t count)
{
    return FillList(list, elementClass, nullptr, objects, count);
}

bool FillManagedListOfClass(MonoObject* list, MonoClass* objectClass, MonoObject* const* objects, uint32_t count)
{
    return objectClass != nullptr && FillList(list, objectClass, objectClass, objects, count);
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
