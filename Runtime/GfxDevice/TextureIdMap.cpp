#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"

#include <sparsehash/dense_hash_map>

#include <functional>
#include <new>
#include <utility>

namespace
{
using TextureTable = google::dense_hash_map<TextureID, void*, JenkinsIntegerHash, std::equal_to<TextureID>,
                                            LabelledStlAllocator<std::pair<const TextureID, void*>, kLabelSTL>>;

constexpr TextureID kEmptyKey = -1;
constexpr TextureID kDeletedKey = -2;
TextureTable* s_Table = nullptr;
constinit ReadWriteSpinLock s_Lock;

// Holds of the map's lock for a scope.
struct WriteLock : WriteSpinLockScope
{
    WriteLock() : WriteSpinLockScope(s_Lock) {}
};
struct ReadLock : ReadSpinLockScope
{
    ReadLock() : ReadSpinLockScope(s_Lock) {}
};

bool IsStorableId(TextureID id)
{
    return id != 0 && id != kEmptyKey && id != kDeletedKey;
}
} // namespace

void CreateTextureIdMap()
{
    WriteLock lock;
    if (s_Table)
        return;
    void* memory = MallocWithLabel(sizeof(TextureTable), 16, kLabelRenderer);
    s_Table = new (memory) TextureTable(32);
    s_Table->set_empty_key(kEmptyKey);
    s_Table->set_deleted_key(kDeletedKey);
}

void DestroyTextureIdMap()
{
    WriteLock lock;
    if (!s_Table)
        return;
    s_Table->~TextureTable();
    FreeWithLabel(s_Table, kLabelRenderer);
    s_Table = nullptr;
}

bool HasTextureIdMap()
{
    ReadLock lock;
    return s_Table != nullptr;
}

bool RegisterTextureIdMapEntry(TextureID id, void* nativeTexture)
{
    if (!IsStorableId(id))
    {
        LogMessage("RegisterNativeTexture: invalid texture id", 0, "", 0, kLogModeError);
        return false;
    }
    WriteLock lock;
    if (!s_Table)
    {
        LogMessage("RegisterNativeTexture: no texture id map exists", 0, "", 0, kLogModeError);
        return false;
    }
    (*s_Table)[id] = nativeTexture;
    return true;
}

void UnregisterTextureIdMapEntry(TextureID id)
{
    if (!IsStorableId(id))
        return;
    WriteLock lock;
    if (s_Table)
        s_Table->erase(id);
}

void* FindTextureIdMapEntry(TextureID id)
{
    if (!IsStorableId(id))
        return nullptr;
    ReadLock lock;
    if (!s_Table)
        return nullptr;
    auto it = s_Table->find(id);
    return it == s_Table->end() ? nullptr : it->second;
}

size_t GetTextureIdMapCount()
{
    ReadLock lock;
    return s_Table ? s_Table->size() : 0;
}
