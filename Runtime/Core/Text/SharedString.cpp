#include "Runtime/Core/Text/SharedString.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/CommonStringTable.h"

#include <cstring>
#include <new>

namespace
{
struct BlockHeader
{
    int32_t count;
    MemoryLabel label;
};
static_assert(sizeof(BlockHeader) == 8, "counted block header");

StringPool* g_Pool = nullptr;

BlockHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(text) - sizeof(BlockHeader));
}

void InitializePool(void*)
{
    CreateStringPool();
}
void CleanupPool(void*)
{
    DestroyStringPool();
}
RegisterRuntimeInitializeAndCleanup s_PoolRegistration(&InitializePool, &CleanupPool, 0);
} // namespace

uint32_t HashFNV1a(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

const char* StringPool::Find(const StringPool* pool, const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (IsInCommonStringTable(text))
        return text;
    if (pool == nullptr)
        return nullptr;
    uint32_t hash = HashFNV1a(text);
    const dynamic_array<Entry>& bucket = pool->buckets[hash % kBucketCount];
    for (const Entry& entry : bucket)
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    return nullptr;
}

StringPool* StringPool::Create()
{
    void* memory = MallocWithLabel(sizeof(StringPool), 16, kLabelString);
    if (memory == nullptr)
        return nullptr;
    StringPool* pool = new (memory) StringPool();
    // Counted first so that every bucket is allocated once at its exact size.
    uint32_t counts[kBucketCount] = {};
    for (const char* p = CommonStringTableBegin(); p < CommonStringTableEnd(); p += std::strlen(p) + 1)
        ++counts[HashFNV1a(p) % kBucketCount];
    for (uint32_t i = 0; i < kBucketCount; ++i)
    {
        pool->buckets[i].SetLabel(pool->label);
        pool->buckets[i].reserve(counts[i]);
    }
    for (const char* p = CommonStringTableBegin(); p < CommonStringTableEnd(); p += std::strlen(p) + 1)
    {
        uint32_t hash = HashFNV1a(p);
        pool->buckets[hash % kBucketCount].push_back(Entry{hash, p});
    }
    return pool;
}

void StringPool::Destroy(StringPool* pool)
{
    if (pool == nullptr)
        return;
    pool->~StringPool();
    FreeWithLabel(pool, kLabelString);
}

StringPool* GetStringPool()
{
    return g_Pool;
}

void CreateStringPool()
{
    if (g_Pool == nullptr)
        g_Pool = StringPool::Create();
}

void DestroyStringPool()
{
    StringPool::Destroy(g_Pool);
    g_Pool = nullptr;
}

bool SharedString::IsStatic() const
{
    return IsInCommonStringTable(m_Text);
}

void SharedString::Release()
{
    if (m_Text != nullptr && !IsStatic())
    {
        BlockHeader* header = HeaderOf(m_Text);
        if (__atomic_sub_fetch(&header->count, 1, __ATOMIC_ACQ_REL) == 0)
            FreeWithLabel(header, header->label);
    }
    m_Text = nullptr;
}

void SharedString::Assign(const char* text, MemoryLabel label)
{
    Release();
    if (text == nullptr)
        return;
    if (const char* shared = StringPool::Find(GetStringPool(), text))
    {
        m_Text = shared;
        return;
    }
    size_t length = std::strlen(text);
    void* memory = MallocWithLabel(length + 1 + sizeof(BlockHeader), 16, label);
    if (memory == nullptr)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(memory);
    header->count = 1;
    header->label = label;
    char* characters = reinterpret_cast<char*>(header + 1);
    std::memcpy(characters, text, length + 1);
    m_Text = characters;
}

SharedString& SharedString::operator=(const SharedString& other)
{
    if (this == &other || m_Text == other.m_Text)
        return *this;
    Release();
    m_Text = other.m_Text;
    if (m_Text != nullptr && !IsStatic())
        __atomic_add_fetch(&HeaderOf(m_Text)->count, 1, __ATOMIC_RELAXED);
    return *this;
}

void SharedString::Clear()
{
    Release();
    // The table's last text is the empty one.
    m_Text = CommonStringTableEnd() - 1;
}

void SharedString::Reset()
{
    Release();
}
