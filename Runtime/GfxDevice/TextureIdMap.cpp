#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"

#include <sparsehash/dense_hash_map>

#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <utility>

namespace
{
using TextureTable = google::dense_hash_map<TextureID, void*, JenkinsIntegerHash, std::equal_to<TextureID>,
                                            LabelledStlAllocator<std::pair<const TextureID, void*>, kLabelSTL>>;

constexpr TextureID kEmptyKey = -1;
constexpr TextureID kDeletedKey = -2;
// Lock word: 0 free, a positive count of readers, or this value while a writer holds it.
constexpr int32_t kWriterHeld = -15;

TextureTable* s_Table = nullptr;
std::atomic<int32_t> s_Lock{0};

class WriteLock
{
public:
    WriteLock()
    {
        int32_t expected = 0;
        while (!s_Lock.compare_exchange_weak(expected, kWriterHeld, std::memory_order_acquire))
        {
            expected = 0;
            std::this_thread::yield();
        }
    }
    ~WriteLock() { s_Lock.store(0, std::memory_order_release); }
};

class ReadLock
{
public:
    ReadLock()
    {
        int32_t value = s_Lock.load(std::memory_order_relaxed);
        for (;;)
        {
            if (value >= 0 && s_Lock.compare_exchange_weak(value, value + 1, std::memory_order_acquire))
                return;
            if (value < 0)
            {
                std::this_thread::yield();
                value = s_Lock.load(std::memory_order_relaxed);
            }
        }
    }
    ~ReadLock() { s_Lock.fetch_sub(1, std::memory_order_release); }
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
