#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"

#include <cstring>
#include <unordered_map>

namespace
{
constexpr const char* kNoName = "<noninit>";
constexpr uint32_t kStaticPendingEntries = 500;

struct TextHash
{
    size_t operator()(const char* text) const
    {
        uint32_t hash = 2166136261u;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
            hash = (hash ^ *c) * 16777619u;
        return hash;
    }
};
struct TextEqual
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

// Hashed: every name a module or a game sets goes through one look-up, and start-up resolves the whole
// static queue at once.
using NameMap = std::unordered_map<const char*, int32_t, TextHash, TextEqual,
                                   LabelledStlAllocator<std::pair<const char* const, int32_t>, kLabelShader>>;
constexpr size_t kInitialNameBuckets = 1024;
using NameList = dynamic_array<const char*>;

struct PendingName
{
    FastPropertyName* target;
    const char* name;
};

// Filled by static initialisers before the registry exists; constant-initialised so that its order against
// them does not matter.
constinit PendingName s_StaticPending[kStaticPendingEntries] = {};
// Entries past the static block; a queue that ran over its static room must not drop names.
PendingName* s_OverflowPending = nullptr;
uint32_t s_OverflowCapacity = 0;
uint32_t s_PendingCount = 0;

constinit ReadWriteSpinLock s_Lock;
NameMap* s_Map = nullptr;
NameList* s_List = nullptr;
int32_t s_NextIndex = 0;

bool IsNoName(const char* name)
{
    return std::strcmp(name, kNoName) == 0;
}

PendingName& PendingAt(uint32_t position)
{
    if (position < kStaticPendingEntries)
        return s_StaticPending[position];
    return s_OverflowPending[position - kStaticPendingEntries];
}

void QueuePendingName(FastPropertyName* target, const char* name)
{
    if (s_PendingCount >= kStaticPendingEntries)
    {
        uint32_t overflowUsed = s_PendingCount - kStaticPendingEntries;
        if (overflowUsed == s_OverflowCapacity)
        {
            uint32_t capacity = s_OverflowCapacity == 0 ? 64 : s_OverflowCapacity * 2;
            void* grown =
                ReallocWithLabel(s_OverflowPending, capacity * sizeof(PendingName), alignof(PendingName), kLabelShader);
            if (grown == nullptr)
                return; // the allocator has reported the failure
            s_OverflowPending = static_cast<PendingName*>(grown);
            s_OverflowCapacity = capacity;
        }
    }
    PendingAt(s_PendingCount) = PendingName{target, name};
    ++s_PendingCount;
}

// The built-in parameter id of the text, or -1 for a text the registry numbers itself.
int32_t BuiltinIdOf(const char* name)
{
    if (!MayBeBuiltinShaderParamName(name))
        return FastPropertyName::kNone;
    int32_t builtin = 0;
    if (FindBuiltinVector(name, &builtin))
        return int32_t(FastPropertyName::kBuiltinVectorBits | uint32_t(builtin));
    if (FindBuiltinMatrix(name, &builtin))
        return int32_t(FastPropertyName::kBuiltinMatrixBits | uint32_t(builtin));
    if (FindBuiltinTexture(name, &builtin))
        return int32_t(FastPropertyName::kBuiltinTextureBits | uint32_t(builtin));
    return FastPropertyName::kNone;
}

// The caller holds the write lock (or is the only thread that can reach the registry).
int32_t RegisterPropertyNameLocked(const char* name)
{
    NameMap::const_iterator found = s_Map->find(name);
    if (found != s_Map->end())
        return found->second;
    int32_t id = BuiltinIdOf(name);
    char* copy = CopyTextWithLabel(name, kLabelShader, 16);
    if (id == FastPropertyName::kNone)
    {
        id = s_NextIndex++;
        s_List->push_back(copy);
    }
    s_Map->emplace(copy, id);
    return id;
}

int32_t RegisterPropertyName(const char* name)
{
    s_Lock.ReadLock();
    NameMap::const_iterator found = s_Map->find(name);
    if (found != s_Map->end())
    {
        int32_t id = found->second;
        s_Lock.ReadUnlock();
        return id;
    }
    s_Lock.ReadUnlock();

    int32_t id = BuiltinIdOf(name);
    bool isRegistered = id == FastPropertyName::kNone;
    char* copy = CopyTextWithLabel(name, kLabelShader, 16);

    s_Lock.WriteLock();
    if (isRegistered)
        id = s_NextIndex++;
    std::pair<NameMap::iterator, bool> inserted = s_Map->emplace(copy, id);
    if (inserted.second)
    {
        if (isRegistered)
            s_List->push_back(copy);
    }
    else
    {
        // Another thread entered the same text meanwhile: its id stands.
        if (isRegistered)
            --s_NextIndex;
        id = inserted.first->second;
    }
    s_Lock.WriteUnlock();
    if (!inserted.second)
        FreeWithLabel(copy, kLabelShader);
    return id;
}

void InitializeRegistryHook(void*)
{
    InitializePropertyNameRegistry();
}

void CleanupRegistryHook(void*)
{
    CleanupPropertyNameRegistry();
}

RegisterRuntimeInitializeAndCleanup s_RegistryHooks(&InitializeRegistryHook, &CleanupRegistryHook, 0);
} // namespace

void FastPropertyName::SetName(const char* name)
{
    if (s_Map == nullptr)
    {
        QueuePendingName(this, name);
        return;
    }
    index = IsNoName(name) ? kNone : RegisterPropertyName(name);
}

const char* FastPropertyName::GetName() const
{
    if (index == kNone)
        return kNoName;
    uint32_t bits = uint32_t(index);
    uint32_t position = bits & kIndexMask;
    switch (bits & kSpaceMask)
    {
    case kBuiltinVectorBits:
        return GetBuiltinVectorName(position);
    case kBuiltinMatrixBits:
        return GetBuiltinMatrixName(position);
    case kBuiltinTextureBits:
        return GetBuiltinTextureName(position);
    default:
        break;
    }
    if (s_List == nullptr)
        return kNoName;
    s_Lock.ReadLock();
    const char* text = position < s_List->size() ? (*s_List)[position] : kNoName;
    s_Lock.ReadUnlock();
    return text;
}

int32_t FastPropertyName::IdFromName(const char* name)
{
    if (s_Map == nullptr || IsNoName(name))
        return kNone;
    return RegisterPropertyName(name);
}

uint32_t HashPropertyName(const char* name)
{
    return Crc32(name, uint32_t(std::strlen(name))) & 0x0FFFFFFFu;
}

int32_t FindPropertyNameByHash(uint32_t hash)
{
    if (s_Map == nullptr)
        return FastPropertyName::kNone;
    int32_t id = FastPropertyName::kNone;
    const char* chosen = nullptr;
    s_Lock.ReadLock();
    for (const auto& entry : *s_Map)
    {
        // Of several texts with the hash, the last in text order answers.
        if (HashPropertyName(entry.first) == hash && (chosen == nullptr || std::strcmp(entry.first, chosen) > 0))
        {
            chosen = entry.first;
            id = entry.second;
        }
    }
    s_Lock.ReadUnlock();
    return id;
}

void InitializePropertyNameRegistry()
{
    if (s_Map != nullptr)
        return;
    BuildBuiltinShaderParamNames();
    s_Map = VELTO_NEW_ALIGNED(NameMap, kLabelShader, 16)(kInitialNameBuckets);
    s_List = VELTO_NEW_ALIGNED(NameList, kLabelShader, 16)(kLabelDynamicArray);
    s_NextIndex = 0;
    // In queue order, so that ids follow static-initialisation order; one writer's hold for the whole
    // queue, so another thread naming a property meanwhile waits for it.
    s_Lock.WriteLock();
    RegisterPropertyNameLocked("");
    for (uint32_t position = 0; position < s_PendingCount; ++position)
    {
        PendingName& pending = PendingAt(position);
        pending.target->index =
            IsNoName(pending.name) ? FastPropertyName::kNone : RegisterPropertyNameLocked(pending.name);
    }
    s_Lock.WriteUnlock();
    // Consumed: a later start-up (after a clean-up) must not write through pointers to names long gone.
    s_PendingCount = 0;
    FreeWithLabel(s_OverflowPending, kLabelShader);
    s_OverflowPending = nullptr;
    s_OverflowCapacity = 0;
}

void CleanupPropertyNameRegistry()
{
    if (s_Map == nullptr)
        return;
    for (const auto& entry : *s_Map)
        FreeWithLabel(const_cast<char*>(entry.first), kLabelShader);
    DeleteObjectWithLabel(s_Map, kLabelShader);
    DeleteObjectWithLabel(s_List, kLabelShader);
    s_Map = nullptr;
    s_List = nullptr;
    s_NextIndex = 0;
    DestroyBuiltinShaderParamNames();
}

bool IsPropertyNameRegistryCreated()
{
    return s_Map != nullptr;
}

uint32_t GetRegisteredPropertyNameCount()
{
    return uint32_t(s_NextIndex);
}

uint32_t GetPendingPropertyNameCount()
{
    return s_PendingCount;
}
