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

uint32_t FinishNameKey(uint32_t hash)
{
    return hash != 0 ? hash : 1;
}

// Copies the units' low bytes with a NUL after them and sets *key to InvokeNameKey of the copy. False
// when a unit is not ASCII: only for ASCII are the low bytes the name's UTF-8 form, as the runtime's
// conversion would give it.
bool CopyAsciiName(const uint16_t* units, uint32_t length, char* copy, uint32_t* key)
{
    uint32_t hash = kNameKeyOffset;
    uint16_t any = 0;
    bool nul = false;
    for (uint32_t i = 0; i < length; ++i)
    {
        const uint16_t unit = units[i];
        any |= unit;
        nul |= unit == 0;
        copy[i] = char(unit);
        hash = (hash ^ unit) * kNameKeyPrime;
    }
    copy[length] = '\0';
    if ((any & 0xFF80) != 0)
        return false;
    // The key stops at an embedded NUL, as strcmp does.
    *key = nul ? MonoBehaviour::InvokeNameKey(copy) : FinishNameKey(hash);
    return true;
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
        if (length < kStackNameUnits && CopyAsciiName(units, length, m_Stack, &m_Key))
            m_Text = m_Stack;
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
    if (length < kPooledNameBytes)
    {
        InvokeNamePool& pool = NamePool();
        char* block = static_cast<char*>(pool.blocks.Allocate());
        if (block == nullptr)
            return;
        VELTO_UNPOISON_MEMORY(block, kPooledNameBytes);
        if (CopyAsciiName(units, length, block, &key))
        {
            copy = block;
            cleanup = &FreePooledInvokeName;
            ++pool.live;
        }
        else
        {
            pool.blocks.Deallocate(block);
            VELTO_POISON_MEMORY(block + sizeof(void*), kPooledNameBytes - sizeof(void*));
        }
    }
    if (copy == nullptr)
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
    // strcmp's equality; method names are short, and the library's call costs more than the loop.
    const auto* a = static_cast<const unsigned char*>(name);
    const auto* b = static_cast<const unsigned char*>(wanted);
    for (; *a == *b; ++a, ++b)
    {
        if (*a == 0)
            return true;
    }
    return false;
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
