#pragma once

// The 13-value falloff table every light carries for real-time global illumination. Lights with equal
// tables share one counted holder of the kit object the GI runtime reads; the set of holders keeps every
// distinct table ever set until it is cleared at shutdown. Main thread, except that the counts may drop
// on any thread (records are released wherever their last holder lets go).

#include "Runtime/Core/Containers/DynamicArray.h"

#include <atomic>
#include <cstdint>

constexpr uint32_t kFalloffTableValueCount = 13;
// The kit object's floats: 0, 0, the 13 values, 1.
constexpr uint32_t kFalloffKitFloatCount = 16;

struct FalloffHash
{
    uint64_t first = 0;
    uint64_t second = 0;
    bool operator==(const FalloffHash& other) const { return first == other.first && second == other.second; }
    bool operator<(const FalloffHash& other) const
    {
        return first != other.first ? first < other.first : second < other.second;
    }
};

// SpookyHash 128 with zero seeds over the values' 52 bytes.
FalloffHash HashFalloffValues(const float (&values)[kFalloffTableValueCount]);

class SharedFalloffData
{
public:
    // Count 1, owned by the caller; the kit object holds 0, 0, the values, 1.
    explicit SharedFalloffData(const float (&values)[kFalloffTableValueCount]);
    SharedFalloffData(const SharedFalloffData&) = delete;
    SharedFalloffData& operator=(const SharedFalloffData&) = delete;

    void AddRef() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the kit object and the holder.
    void Release();
    int32_t GetRefCount() const { return m_Count.load(std::memory_order_relaxed); }

    const float* GetKitTable() const { return m_KitTable; }
    // Over the 13 values stored in the kit object; they never change, so it is taken once.
    const FalloffHash& ComputeHash() const { return m_Hash; }

private:
    ~SharedFalloffData();

    std::atomic<int32_t> m_Count{1};
    float* m_KitTable = nullptr;
    FalloffHash m_Hash;
};

class SharedFalloffSet
{
public:
    SharedFalloffSet() = default;
    ~SharedFalloffSet() { Clear(); }
    SharedFalloffSet(const SharedFalloffSet&) = delete;
    SharedFalloffSet& operator=(const SharedFalloffSet&) = delete;

    // A new reference owned by the caller; null for the default table while there is no GI runtime.
    SharedFalloffData* GetSharedFalloff(const float (&values)[kFalloffTableValueCount]);

    // Sorts first when needed; null when no entry has the hash.
    SharedFalloffData* Find(const FalloffHash& hash);
    // The set takes its own reference.
    void Insert(SharedFalloffData* data);
    void Clear();

    uint32_t GetSize() const { return m_Entries.size(); }
    uint32_t GetCapacity() const { return m_Entries.capacity(); }
    bool IsSorted() const { return !m_Unsorted; }

private:
    void SortAndRemoveDuplicates();

    dynamic_array<SharedFalloffData*> m_Entries{kLabelDefault};
    bool m_Unsorted = true;
};

// The set lights resolve their tables in: the light manager's. Null while there is none, when tables keep
// their values but share nothing.
SharedFalloffSet* GetSharedFalloffSet();
void SetSharedFalloffSet(SharedFalloffSet* set);

// The GI runtime's default holder, null while no runtime exists (there is none yet).
SharedFalloffData* GetDefaultFalloff();

class LightFalloffTable
{
public:
    LightFalloffTable() = default;
    LightFalloffTable(const LightFalloffTable& other);
    LightFalloffTable& operator=(const LightFalloffTable& other);
    ~LightFalloffTable();

    // The default holder when the GI runtime exists; otherwise nothing changes. The values stay.
    void ResetToDefault();
    void Set(const float (&values)[kFalloffTableValueCount]);
    // Looks the current values up again.
    void Resolve();
    FalloffHash ComputeHash() const { return HashFalloffValues(m_Values); }

    const float (&GetValues() const)[kFalloffTableValueCount] { return m_Values; }
    SharedFalloffData* GetShared() const { return m_Shared; }
    // Needs a shared holder.
    const float* GetKitTable() const { return m_Shared->GetKitTable(); }

private:
    void Replace(SharedFalloffData* data);

    float m_Values[kFalloffTableValueCount] = {};
    SharedFalloffData* m_Shared = nullptr;
};

// An empty array resets to the default, 13 values set the table (both true); other lengths change nothing
// and give false.
bool SetFalloffTableFromArray(LightFalloffTable& table, const float* values, uint32_t count);
