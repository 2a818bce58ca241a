#include "Runtime/Player/ObjectBatchDeletion.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>

namespace
{
// Empties every entry that repeats an object already earlier in the batch: freeing it twice would
// corrupt the heap. Sorting a copy keeps the check at n log n for the full 256.
void DropRepeatedObjects(BatchDelete& batch)
{
    struct Entry
    {
        Object* object;
        uint32_t index;
    };
    Entry entries[BatchDelete::kMaxCapacity];
    for (uint32_t i = 0; i < batch.count; ++i)
        entries[i] = Entry{batch.objects[i], i};
    std::sort(entries, entries + batch.count,
              [](const Entry& a, const Entry& b)
              { return a.object != b.object ? a.object < b.object : a.index < b.index; });
    for (uint32_t i = 1; i < batch.count; ++i)
    {
        if (entries[i].object == entries[i - 1].object)
            batch.objects[entries[i].index] = nullptr;
    }
}
} // namespace

void DeleteObjectsInBatches(const InstanceID* ids, uint32_t count)
{
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    BatchDelete batch;
    uint32_t next = 0;
    while (next < count)
    {
        uint32_t size = std::min(count - next, BatchDelete::kMaxCapacity);
        batch.Reset(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            Object* object = GetInstanceIdMap().Find(ids[next + i]);
            if (object == nullptr)
                continue;
            batch.Add(object);
        }
        next += size;
        DropRepeatedObjects(batch);
        for (uint32_t i = 0; i < batch.count; ++i)
        {
            Object* object = batch.objects[i];
            if (object != nullptr && object->IsPersistent() && store != nullptr)
                store->MakeObjectUnpersistent(object->GetInstanceID(), UnpersistKind::kDestroy);
        }
        batch.Flush();
    }
}
