#include "artifacts/generated/common/runtime/BindingConvention.h"

#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// The layout looked up by field name after the last domain load; null while there is none.
const CorlibListLayout* KnownListLayout()
{
    if (GetMonoManager() == nullptr)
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

MonoArray* ManagedListItems(MonoObject* list)
{
    const CorlibListLayout* layout = KnownListLayout();
    return list != nullptr && layout != nullptr ? ListField<MonoArray*>(list, layout->items) : nullptr;
}

uint32_t ManagedListCount(MonoObject* list)
{
    const CorlibListLayout* layout = KnownListLayout();
    if (list == nullptr || layout == nullptr)
        return 0;
    // A script can set the size field through reflection; the items array bounds what may be read.
    const int32_t size = ListField<int32_t>(list, layout->size);
    const uint32_t length = ManagedArrayLength(ListField<MonoArray*>(list, layout->items));
    return size <= 0 ? 0u : (uint32_t(size) < length ? uint32_t(size) : length);
}

bool FillManagedList(MonoObject* list, MonoClass* elementClass, MonoObject* const* objects, uint32_t count)
{
    const CorlibListLayout* layout = KnownListLayout();
    if (list == nullptr || layout == nullptr)
        return false;
    MonoArray*& items = ListField<MonoArray*>(list, layout->items);
    if (ManagedArrayLength(items) < count)
    {
        MonoArray* replacement = CreateManagedArray(elementClass, sizeof(MonoObject*), count);
        if (replacement == nullptr)
            return false;
        // A plain store: the collector never moves objects and needs no barrier.
        items = replacement;
    }
    for (uint32_t i = 0; i < count; ++i)
        ManagedArraySetElement(items, int32_t(i), objects[i]);
    ListField<int32_t>(list, layout->size) = int32_t(count);
    ++ListField<int32_t>(list, layout->version);
    return true;
}
