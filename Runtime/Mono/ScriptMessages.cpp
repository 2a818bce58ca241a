#include "Runtime/Mono/ScriptMessages.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"

#include <cmath>
#include <cstring>
#include <sparsehash/dense_hash_map>
#include <xxhash.h>

namespace
{
constexpr uint32_t kMethodNameSeed = 0x8f37154b;

// Primitive type codes of the runtime's element types.
constexpr int32_t kTypeCodeFirstPrimitive = 2;
constexpr int32_t kTypeCodeLastPrimitive = 13;
constexpr int32_t kTypeCodeInt32 = 8;
constexpr int32_t kTypeCodeSingle = 12;
constexpr int32_t kTypeCodeDouble = 13;
constexpr int32_t kTypeCodeString = 14;
constexpr int32_t kTypeCodeValueType = 17;
constexpr int32_t kTypeCodeClass = 18;
constexpr int32_t kTypeCodeObject = 28;

struct MethodKey
{
    MonoClass* klass;
    uint32_t hash;
    bool operator==(const MethodKey& other) const { return klass == other.klass && hash == other.hash; }
};
static_assert(sizeof(MethodKey) == 8, "the key is hashed as 8 bytes");

struct MethodKeyHash
{
    size_t operator()(const MethodKey& key) const { return XXH32(&key, sizeof(key), kMethodNameSeed); }
};

// The name is kept beside the method: two names of one hash would otherwise share the entry and the
// second would call the first's method.
struct CachedMethod
{
    ManagedMethodRef method;
    EngineString name{kLabelLazyScriptCache};
};

using MethodCache =
    google::dense_hash_map<MethodKey, CachedMethod, MethodKeyHash, std::equal_to<MethodKey>,
                           LabelledStlAllocator<std::pair<const MethodKey, CachedMethod>, kLabelLazyScriptCache>>;

MethodCache* g_MethodCache = nullptr;

void EmptyMethodCache()
{
    if (g_MethodCache != nullptr)
        g_MethodCache->clear();
}

void LogCallRefused(MonoBehaviour& behaviour, ManagedMethodRef method, const char* detail, int32_t parameterCount)
{
    const char* name = GetManagedMethodName(method);
    EngineString text =
        FormatString("Failed to call function %s of class %s\n", name, behaviour.GetScriptClassName().c_str());
    text += FormatString(detail, name, parameterCount);
    LogMessage(text.c_str(), 0, "", 0, kLogModeError, behaviour.GetInstanceID());
}

void* BoxedData(MonoObject* object)
{
    return reinterpret_cast<uint8_t*>(object) + kManagedObjectFieldOffset;
}

template <typename T>
T ReadBoxed(MonoObject* object)
{
    T value;
    std::memcpy(&value, BoxedData(object), sizeof(T));
    return value;
}

MonoObject* NewBoxed(MonoClass* klass, const void* value, size_t size)
{
    MonoObject* boxed = klass != nullptr ? CreateManagedObject(klass) : nullptr;
    if (boxed != nullptr)
        std::memcpy(BoxedData(boxed), value, size);
    return boxed;
}

// Truncation of a value with no int32 result is undefined; such values convert to nothing.
bool TruncatesToInt32(double value, int32_t& result)
{
    if (!std::isfinite(value))
        return false;
    const double truncated = std::trunc(value);
    if (truncated < -2147483648.0 || truncated > 2147483647.0)
        return false;
    result = int32_t(truncated);
    return true;
}

MonoObject* ManagedArgumentForMessage(const MessageData& data)
{
    if (data.type == &ScriptObjectArgumentTag::s_Type)
        return static_cast<MonoObject*>(data.scriptObject);
    // The physics modules build the managed collisions; they are absent in this build.
    if (data.type == &NonObjectTypes::Collision || data.type == &NonObjectTypes::Collision2D)
        return nullptr;
    return GetOrCreateManagedWrapper(reinterpret_cast<Object*>(data.data));
}

void CreateLazyScriptCachePair(void*)
{
    CreateLazyScriptCache();
}
void DestroyLazyScriptCachePair(void*)
{
    DestroyLazyScriptCache();
}
RegisterRuntimeInitializeAndCleanup s_LazyScriptCachePair(&CreateLazyScriptCachePair, &DestroyLazyScriptCachePair, 0);
} // namespace

void CreateLazyScriptCache()
{
    if (g_MethodCache != nullptr)
        return;
    g_MethodCache = new MethodCache(32);
    g_MethodCache->set_empty_key(MethodKey{nullptr, 0});
    g_MethodCache->set_deleted_key(MethodKey{nullptr, 1});
    GetEngineCallbacks().scriptReloadFinished.Register(&EmptyMethodCache);
}

void DestroyLazyScriptCache()
{
    if (g_MethodCache == nullptr)
        return;
    GetEngineCallbacks().scriptReloadFinished.Unregister(&EmptyMethodCache);
    delete g_MethodCache;
    g_MethodCache = nullptr;
}

uint32_t HashMethodName(const char* name)
{
    return XXH32(name, std::strlen(name), kMethodNameSeed);
}

uint32_t GetCachedMethodCount()
{
    return g_MethodCache != nullptr ? uint32_t(g_MethodCache->size()) : 0;
}

ManagedMethodRef GetCachedMethodByName(MonoClass* klass, const char* name)
{
    if (g_MethodCache == nullptr)
        CreateLazyScriptCache();
    const MethodKey key{klass, HashMethodName(name)};
    auto found = g_MethodCache->find(key);
    if (found != g_MethodCache->end() && found->second.name == name)
        return found->second.method;
    CachedMethod& entry = (*g_MethodCache)[key];
    entry.method = FindMethodInClassOrParents(klass, name, kManagedMethodInstanceOnly);
    entry.name = name;
    return entry.method;
}

MonoObject* ConvertBoxedNumber(MonoObject* value, int32_t typeCode)
{
    if (value == nullptr)
        return nullptr;
    const int32_t source = ManagedObjectTypeCode(value);
    if (source == typeCode)
        return value;
    const CorlibClasses& corlib = GetCorlibClasses();
    if (typeCode == kTypeCodeInt32 && (source == kTypeCodeSingle || source == kTypeCodeDouble))
    {
        const double number = source == kTypeCodeSingle ? double(ReadBoxed<float>(value)) : ReadBoxed<double>(value);
        int32_t result = 0;
        return TruncatesToInt32(number, result) ? NewBoxed(corlib.int32, &result, sizeof(result)) : nullptr;
    }
    if (typeCode == kTypeCodeSingle && (source == kTypeCodeInt32 || source == kTypeCodeDouble))
    {
        const float result =
            source == kTypeCodeInt32 ? float(ReadBoxed<int32_t>(value)) : float(ReadBoxed<double>(value));
        return NewBoxed(corlib.single, &result, sizeof(result));
    }
    if (typeCode == kTypeCodeDouble && (source == kTypeCodeInt32 || source == kTypeCodeSingle))
    {
        const double result =
            source == kTypeCodeInt32 ? double(ReadBoxed<int32_t>(value)) : double(ReadBoxed<float>(value));
        return NewBoxed(corlib.doublePrecision, &result, sizeof(result));
    }
    return nullptr;
}

void RegisterScriptMessageHandler()
{
    GetMessageDispatchTable().SetScriptMessageHandler(MonoBehaviour::s_Type, &MonoBehaviour::HandleMessage,
                                                      &MonoBehaviour::WillHandleMessage);
}

bool MonoBehaviour::WillHandleMessage(Object* receiver, int32_t messageID, MessageData&)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr && behaviour->HasMethod(kScriptMessageSlotCount + messageID);
}

void MonoBehaviour::HandleMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour->GetInstance();
    if (behaviour->IsStateMachineBehaviour() || instance == nullptr)
        return;
    const int32_t slot = kScriptMessageSlotCount + messageID;
    const MessageDescriptor* message = GetMessageDispatchTable().GetMessageDescriptor(messageID);
    if (!behaviour->HasMethod(slot) || message == nullptr)
        return;
    if (!behaviour->GetEnabled() && (message->options & MessageOptionEnabledOnly) != 0)
        return;
    const ManagedMethodRef method = behaviour->m_Methods[slot];
    ManagedMethodCall call(instance, method);
    call.m_LogContext = behaviour->GetInstanceID();
    call.m_ProfilerClass = behaviour->GetManagedClass();
    // The argument is added even for a method without parameters, which the runtime then calls
    // without it; the table holds only methods of 0 or 1 parameters.
    if (data.type != nullptr)
    {
        if (data.type == &NonObjectTypes::Int)
            call.AddInt(int32_t(data.data));
        else if (data.type == &NonObjectTypes::Float)
        {
            float value;
            const uint32_t bits = uint32_t(data.data);
            std::memcpy(&value, &bits, sizeof(value));
            call.AddFloat(value);
        }
        else if (data.type == &NonObjectTypes::Bool)
            call.AddBoolean(data.data != 0 ? 1 : 0);
        else
        {
            MonoObject* argument = ManagedArgumentForMessage(data);
            if (data.type == &ScriptObjectArgumentTag::s_Type && argument != nullptr &&
                ManagedMethodParameterCount(method) > 0)
            {
                MonoClass* expected = ManagedClassFromType(ManagedMethodParameterType(method, 0));
                MonoClass* actual = mono_object_get_class(argument);
                if (expected != nullptr && !ManagedClassIsSubclassOf(actual, expected))
                {
                    EngineString text = FormatString(
                        "%s couldn't be called because the expected parameter %s doesn't match %s.",
                        GetManagedMethodName(method), mono_class_get_name(expected), mono_class_get_name(actual));
                    LogMessage(text.c_str(), 0, "", 0, kLogModeError, behaviour->GetInstanceID());
                    return;
                }
            }
            call.AddObject(argument);
        }
    }
    MonoObject* exception = nullptr;
    MonoObject* returned = call.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (returned != nullptr && behaviour->IsInstanceAlive())
        behaviour->StartCoroutineIfEnumeratorMethod(method, returned);
}

uint32_t MonoBehaviour::GetHandledMessageMask()
{
    if (GetInstance() == nullptr || m_Methods == nullptr)
        return 0;
    uint32_t mask = 0;
    for (const MessageDescriptor* message : GetMessageList())
    {
        if (message->messageID < 0)
            continue;
        const int32_t options = message->options;
        if ((options & MessageOptionToScripts) != 0 && (options & MessageOptionUseMask) != 0 &&
            HasMethod(kScriptMessageSlotCount + message->messageID))
            mask |= 1u << (message->messageID % 32);
    }
    return mask;
}

MonoObject* MonoBehaviour::CallMethodWithArgument(ManagedMethodRef method, MonoObject* argument, MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    const int32_t parameterCount = ManagedMethodParameterCount(method);
    ManagedMethodCall call(instance, method);
    call.m_LogContext = GetInstanceID();
    call.m_ProfilerClass = GetManagedClass();
    call.m_LogException = false;
    if (parameterCount > 0 && argument == nullptr)
    {
        LogCallRefused(*this, method, "Calling function %s with no parameters but the function requires %d.",
                       parameterCount);
        return nullptr;
    }
    if (parameterCount > 1)
    {
        LogCallRefused(*this, method, "Calling function %s with 1 parameter but the function requires %d.",
                       parameterCount);
        return nullptr;
    }
    if (parameterCount == 1)
    {
        MonoType* parameterType = ManagedMethodParameterType(method, 0);
        const int32_t typeCode = parameterType != nullptr ? mono_type_get_type(parameterType) : 0;
        MonoClass* parameterClass = parameterType != nullptr ? mono_class_from_mono_type(parameterType) : nullptr;
        MonoClass* argumentClass = mono_object_get_class(argument);
        if (typeCode >= kTypeCodeFirstPrimitive && typeCode <= kTypeCodeLastPrimitive)
        {
            if (MonoObject* converted = ConvertBoxedNumber(argument, typeCode))
                call.AddStruct(BoxedData(converted));
        }
        else if (typeCode == kTypeCodeValueType)
        {
            if (argumentClass == parameterClass)
                call.AddStruct(BoxedData(argument));
        }
        else if (typeCode == kTypeCodeClass)
        {
            if (parameterClass != nullptr && ManagedClassIsSubclassOf(argumentClass, parameterClass))
                call.AddObject(argument);
        }
        else if (typeCode == kTypeCodeString)
        {
            if (ManagedObjectTypeCode(argument) == kTypeCodeString)
                call.AddObject(argument);
        }
        else if (typeCode == kTypeCodeObject)
            call.AddObject(argument);

        if (call.GetArgumentCount() != 1)
        {
            // The engine assembly finds the method again and converts the argument itself.
            const CachedManagedClasses* cached = GetCachedManagedClasses();
            ManagedMethodCall byMember(cached != nullptr ? cached->setupCoroutine_InvokeMember : ManagedMethodRef());
            byMember.m_LogContext = GetInstanceID();
            byMember.m_LogException = false;
            byMember.AddObject(instance);
            byMember.AddString(GetManagedMethodName(method));
            byMember.AddObject(argument);
            return byMember.Invoke(exception);
        }
    }
    return call.Invoke(exception);
}

Coroutine* MonoBehaviour::InvokeMethodOrCoroutine(ManagedMethodRef method, MonoObject* argument)
{
    const InstanceID id = GetInstanceID();
    const uint32_t deletions = GetObjectDeletionCount();
    MonoObject* exception = nullptr;
    MonoObject* returned = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, id, nullptr);
        return nullptr;
    }
    // The method may have destroyed its own behaviour: then no coroutine has an owner to run on.
    if (GetObjectDeletionCount() != deletions && IdToObject(id, false) != this)
        return nullptr;
    return StartCoroutineIfEnumeratorMethod(method, returned);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    const ManagedMethodRef method = FindMethodInClassOrParents(GetManagedClass(), name, kManagedMethodNoParameters);
    if (method.IsNull())
        return false;
    // A static method of the class is called without the instance, which the call would refuse.
    ManagedMethodCall call(ManagedMethodIsInstance(method) ? GetInstance() : nullptr, method);
    call.m_LogContext = GetInstanceID();
    call.InvokeChecked();
    return true;
}

ManagedMethodRef MonoBehaviour::FindScriptMethodByName(const char* name) const
{
    if (GetInstance() == nullptr)
        return ManagedMethodRef();
    return FindMethodInClassOrParents(GetManagedClass(), name, kManagedMethodInstanceOnly);
}
