// Invoke and InvokeRepeating: calls of a behaviour's own method by name, queued with the delayed-call
// manager. The behaviour keeps nothing: the queue's entries, told apart from the behaviour's other
// delayed calls by InvokeCallback, are the only record, and each owns its name copy.

#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"

#include <cstring>
#include <new>

namespace
{
// The 32-bit float nearest to 1e-5; smaller rates would flood the queue.
constexpr float kMinimumRepeatRate = 0.00001f;
constexpr uint32_t kInvokeModes = kRunFixedFrameRate | kRunDynamicFrameRate;
// ASCII names shorter than this are copied by the engine, into blocks of this size.
constexpr uint32_t kPooledNameBytes = 32;
// Names of a query up to this many units are converted on the stack.
constexpr uint32_t kStackNameUnits = 256;
constexpr uint32_t kNameKeyOffset = 2166136261u;
constexpr uint32_t kNameKeyPrime = 16777619u;

// The copies of short ASCII names: the pool's free list costs a fraction of the heap, and most method
// names are short. Main thread only, as the delayed calls are; it lives as long as the process, since a
// queued call may be cleaned up as late as the manager's end.
struct InvokeNamePool
{
    FixedBlockPool blocks{kLabelString, "InvokeNames", kPooledNameBytes, 4096, 16};
    uint32_t live = 0;
};

InvokeNamePool& NamePool()
{
    alignas(InvokeNamePool) static unsigned char storage[sizeof(InvokeNamePool)];
    static InvokeNamePool* pool = ::new (storage) InvokeNamePool();
    return *pool;
}

MonoString* RequireInvokeName(MonoString* const* name)
{
    MonoString* string = name != nullptr ? *name : nullptr;
    if (string == nullptr)
        RaiseArgumentNullException("methodName");
    return string;
}

// Whether every unit is ASCII, whose UTF-8 form is the units' low bytes: the runtime's conversion
// gives the same bytes.
bool IsAsciiName(const uint16_t* units, uint32_t length)
{
    uint16_t any = 0;
    for (uint32_t i = 0; i < length; ++i)
        any |= units[i];
    return (any & 0xFF80) == 0;
}

uint32_t FinishNameKey(uint32_t hash)
{
    return hash != 0 ? hash : 1;
}

// Copies the ASCII units with a NUL after them and returns InvokeNameKey of the copy.
uint32_t CopyAsciiName(const uint16_t* units, uint32_t length, char* copy)
{
    uint32_t hash = kNameKeyOffset;
    uint32_t i = 0;
    for (; i < length && units[i] != 0; ++i)
    {
        copy[i] = char(units[i]);
        hash = (hash ^ units[i]) * kNameKeyPrime;
    }
    // What follows an embedded NUL is copied but, as for strcmp, not part of the key.
    for (; i < length; ++i)
        copy[i] = char(units[i]);
    copy[length] = '\0';
    return FinishNameKey(hash);
}

// The name a query compares with, and its key: an ASCII name on the stack, another as the engine
// converts it.
class QueryName
{
public:
    explicit QueryName(MonoString* string)
    {
        const uint32_t length = ManagedStringLength(string);
        const uint16_t* units = ManagedStringChars(string);
        if (length < kStackNameUnits && IsAsciiName(units, length))
        {
            m_Key = CopyAsciiName(units, length, m_Stack);
            m_Text = m_Stack;
        }
        else
        {
            m_Converted = ConvertManagedStringToUtf8(string);
            m_Text = const_cast<char*>(m_Converted.c_str());
            m_Key = MonoBehaviour::InvokeNameKey(m_Text);
        }
    }
    char* Text() const { return m_Text; }
    uint32_t Key() const { return m_Key; }

private:
    char m_Stack[kStackNameUnits];
    EngineString m_Converted;
    char* m_Text = nullptr;
    uint32_t m_Key = 0;
};

// Runs the query with the name as UTF-8 and its key; false without a manager.
template <class Query>
bool WithInvokeName(MonoString* const* name, Query&& query)
{
    const QueryName wanted(RequireInvokeName(name));
    DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && query(*manager, wanted.Text(), wanted.Key());
}
} // namespace

void MonoBehaviour::InvokeDelayed(MonoString* const* name, float delay, float repeatRate)
{
    // Written so that NaN fails too.
    if (!(repeatRate == 0.0f || repeatRate > kMinimumRepeatRate))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    MonoString* string = RequireInvokeName(name);
    // The entry owns the copy, freed by its cleanup. A short ASCII name is copied here, which costs
    // less than the runtime's conversion and gives the same bytes; the runtime converts the others and
    // makes no copy only for a string it cannot convert.
    const uint32_t length = ManagedStringLength(string);
    const uint16_t* units = ManagedStringChars(string);
    char* copy = nullptr;
    uint32_t key = 0;
    DelayedCallCleanup cleanup = &FreeInvokeName;
    if (length < kPooledNameBytes && IsAsciiName(units, length))
    {
        InvokeNamePool& pool = NamePool();
        copy = static_cast<char*>(pool.blocks.Allocate());
        if (copy == nullptr)
            return;
        VELTO_UNPOISON_MEMORY(copy, kPooledNameBytes);
        ++pool.live;
        key = CopyAsciiName(units, length, copy);
        cleanup = &FreePooledInvokeName;
    }
    else
    {
        copy = g_MonoFunctions.mono_string_to_utf8(string);
        if (copy == nullptr)
            return;
        key = InvokeNameKey(copy);
    }
    // The manager refuses a delay that is not finite, freeing the copy through the cleanup.
    DelayedCallManager::QueueDelayedCall(&InvokeCallback, GetInstanceID(), delay, copy, repeatRate, cleanup,
                                         kInvokeModes, key);
}

void MonoBehaviour::CancelInvoke(MonoString* const* name)
{
    WithInvokeName(name,
                   [this](DelayedCallManager& manager, char* wanted, uint32_t key)
                   {
                       manager.CancelDelayedCalls(GetInstanceID(), &InvokeCallback, &InvokeNameMatches, wanted, key);
                       return true;
                   });
}

void MonoBehaviour::CancelAllInvokes()
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelDelayedCalls(GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(MonoString* const* name) const
{
    return WithInvokeName(
        name, [this](DelayedCallManager& manager, char* wanted, uint32_t key)
        { return manager.HasDelayedCall(GetInstanceID(), &InvokeCallback, &InvokeNameMatches, wanted, key); });
}

bool MonoBehaviour::IsInvokingAny() const
{
    DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && manager->HasDelayedCall(GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

int32_t MonoBehaviour::InvokeCallback(Object* object, void* name)
{
    // Neither the enabled flag nor the game object's activity matters: an invoke runs regardless.
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(name));
    return 1;
}

bool MonoBehaviour::InvokeNameMatches(void* name, void* wanted)
{
    return std::strcmp(static_cast<const char*>(name), static_cast<const char*>(wanted)) == 0;
}

void MonoBehaviour::FreeInvokeName(void* name)
{
    g_MonoFunctions.mono_velto_g_free(name);
}

void MonoBehaviour::FreePooledInvokeName(void* name)
{
    InvokeNamePool& pool = NamePool();
    pool.blocks.Deallocate(name);
    --pool.live;
    // The free list's link stays readable; a late read of the name does not.
    VELTO_POISON_MEMORY(static_cast<char*>(name) + sizeof(void*), kPooledNameBytes - sizeof(void*));
}

uint32_t MonoBehaviour::GetPooledInvokeNameCount()
{
    return NamePool().live;
}

uint32_t MonoBehaviour::InvokeNameKey(const char* name)
{
    // FNV-1a over the bytes.
    uint32_t hash = kNameKeyOffset;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(name); *byte != 0; ++byte)
        hash = (hash ^ *byte) * kNameKeyPrime;
    return FinishNameKey(hash);
}
