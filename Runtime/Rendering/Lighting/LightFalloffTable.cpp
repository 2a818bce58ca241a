#include "Runtime/Rendering/Lighting/LightFalloffTable.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Utility/SpookyHash.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(float) * kFalloffTableValueCount == 52, "the hash covers 52 bytes of little-endian floats");

namespace
{
SharedFalloffSet* s_Set = nullptr;
// The kit object's first value sits after two leading zeros.
constexpr uint32_t kKitValueOffset = 2;

bool IsZeroTable(const float (&v)[kFalloffTableValueCount])
{
    return v[0] + v[4] + v[8] == 0.0f && v[1] + v[5] + v[9] == 0.0f && v[2] + v[6] + v[10] == 0.0f &&
           v[3] + v[7] + v[11] == 0.0f && v[12] == 0.0f;
}
} // namespace

FalloffHash HashFalloffValues(const float (&values)[kFalloffTableValueCount])
{
    FalloffHash hash;
    SpookyHash::Hash128(values, sizeof(values), &hash.first, &hash.second);
    return hash;
}

SharedFalloffData::SharedFalloffData(const float (&values)[kFalloffTableValueCount])
{
    m_KitTable = static_cast<float*>(MallocWithLabel(kFalloffKitFloatCount * sizeof(float), 16, kLabelGI));
    m_KitTable[0] = 0.0f;
    m_KitTable[1] = 0.0f;
    std::memcpy(m_KitTable + kKitValueOffset, values, sizeof(values));
    m_KitTable[kFalloffKitFloatCount - 1] = 1.0f;
    m_Hash = HashFalloffValues(values);
}

SharedFalloffData::~SharedFalloffData()
{
    FreeWithLabel(m_KitTable, kLabelGI);
}

void SharedFalloffData::Release()
{
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

SharedFalloffData* SharedFalloffSet::GetSharedFalloff(const float (&values)[kFalloffTableValueCount])
{
    SharedFalloffData* defaultFalloff = GetDefaultFalloff();
    if (IsZeroTable(values))
    {
        if (defaultFalloff != nullptr)
            defaultFalloff->AddRef();
        return defaultFalloff;
    }
    FalloffHash key = HashFalloffValues(values);
    if (defaultFalloff != nullptr && key == defaultFalloff->ComputeHash())
    {
        defaultFalloff->AddRef();
        return defaultFalloff;
    }
    if (SharedFalloffData* found = Find(key))
    {
        found->AddRef();
        return found;
    }
    SharedFalloffData* created = new SharedFalloffData(values);
    Insert(created);
    return created;
}

SharedFalloffData* SharedFalloffSet::Find(const FalloffHash& hash)
{
    if (m_Unsorted)
        SortAndRemoveDuplicates();
    SharedFalloffData** found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), hash,
                         [](SharedFalloffData* entry, const FalloffHash& key) { return entry->ComputeHash() < key; });
    if (found == m_Entries.end() || !((*found)->ComputeHash() == hash))
        return nullptr;
    return *found;
}

void SharedFalloffSet::Insert(SharedFalloffData* data)
{
    data->AddRef();
    m_Entries.push_back(data);
    m_Unsorted = true;
}

void SharedFalloffSet::Clear()
{
    for (SharedFalloffData* entry : m_Entries)
        entry->Release();
    m_Entries.clear();
    m_Unsorted = true;
}

void SharedFalloffSet::SortAndRemoveDuplicates()
{
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](SharedFalloffData* a, SharedFalloffData* b) { return a->ComputeHash() < b->ComputeHash(); });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        if (kept > 0 && m_Entries[kept - 1]->ComputeHash() == m_Entries[i]->ComputeHash())
        {
            m_Entries[i]->Release();
            continue;
        }
        m_Entries[kept++] = m_Entries[i];
    }
    m_Entries.resize_uninitialized(kept);
    m_Unsorted = false;
}

SharedFalloffSet* GetSharedFalloffSet()
{
    return s_Set;
}

void SetSharedFalloffSet(SharedFalloffSet* set)
{
    s_Set = set;
}

SharedFalloffData* GetDefaultFalloff()
{
    return nullptr;
}

LightFalloffTable::LightFalloffTable(const LightFalloffTable& other) : m_Shared(other.m_Shared)
{
    std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

LightFalloffTable& LightFalloffTable::operator=(const LightFalloffTable& other)
{
    if (this != &other)
    {
        std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
        if (other.m_Shared != nullptr)
            other.m_Shared->AddRef();
        Replace(other.m_Shared);
    }
    return *this;
}

LightFalloffTable::~LightFalloffTable()
{
    ResetToDefault();
    if (m_Shared != nullptr)
        m_Shared->Release();
    m_Shared = nullptr;
}

void LightFalloffTable::Replace(SharedFalloffData* data)
{
    // The new reference is already taken, so replacing a holder by itself never frees it.
    SharedFalloffData* old = m_Shared;
    m_Shared = data;
    if (old != nullptr)
        old->Release();
}

void LightFalloffTable::ResetToDefault()
{
    SharedFalloffData* defaultFalloff = GetDefaultFalloff();
    if (defaultFalloff == nullptr)
        return;
    defaultFalloff->AddRef();
    Replace(defaultFalloff);
}

void LightFalloffTable::Set(const float (&values)[kFalloffTableValueCount])
{
    ResetToDefault();
    std::memcpy(m_Values, values, sizeof(m_Values));
    Resolve();
}

void LightFalloffTable::Resolve()
{
    SharedFalloffSet* set = GetSharedFalloffSet();
    if (set == nullptr)
        return;
    Replace(set->GetSharedFalloff(m_Values));
}

bool SetFalloffTableFromArray(LightFalloffTable& table, const float* values, uint32_t count)
{
    if (count == 0)
    {
        table.ResetToDefault();
        return true;
    }
    if (count != kFalloffTableValueCount || values == nullptr)
        return false;
    float copy[kFalloffTableValueCount];
    std::memcpy(copy, values, sizeof(copy));
    table.Set(copy);
    return true;
}
