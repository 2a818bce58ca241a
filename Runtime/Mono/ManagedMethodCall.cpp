#include "Runtime/Mono/ManagedMethodCall.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"

#include <atomic>

#define g_Mono g_MonoFunctions

namespace
{
// Direct-mapped: each slot packs a method and its signature into one atomic word, so a reader on any
// thread sees a matching pair or a miss.
constexpr uint32_t kSignatureCacheSlots = 256;
std::atomic<uint64_t> g_SignatureCache[kSignatureCacheSlots];
static_assert(sizeof(void*) == 4, "a slot packs two 32-bit pointers");

uint32_t SignatureSlot(MonoMethod* method)
{
    return (uint32_t(reinterpret_cast<uintptr_t>(method)) >> 4) % kSignatureCacheSlots;
}
} // namespace

MonoMethodSignature* GetCachedMethodSignature(MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    std::atomic<uint64_t>& slot = g_SignatureCache[SignatureSlot(method)];
    const uint64_t packed = slot.load(std::memory_order_acquire);
    if (uint32_t(packed) == uint32_t(reinterpret_cast<uintptr_t>(method)))
        return reinterpret_cast<MonoMethodSignature*>(uintptr_t(packed >> 32));
    MonoMethodSignature* signature = g_Mono.mono_method_signature(method);
    if (signature != nullptr)
        slot.store(uint64_t(reinterpret_cast<uintptr_t>(signature)) << 32 |
                       uint32_t(reinterpret_cast<uintptr_t>(method)),
                   std::memory_order_release);
    return signature;
}

void ClearMethodSignatureCache()
{
    for (std::atomic<uint64_t>& slot : g_SignatureCache)
        slot.store(0, std::memory_order_release);
}

ManagedArgumentList::ManagedArgumentList(const ManagedArgumentList& other) : count(0)
{
    std::memset(arguments, 0, sizeof(arguments));
    CopyFrom(other);
}

ManagedArgumentList& ManagedArgumentList::operator=(const ManagedArgumentList& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void ManagedArgumentList::CopyFrom(const ManagedArgumentList& other)
{
    count = other.count;
    for (int32_t i = 0; i < other.count && i < kMaxManagedArguments; ++i)
    {
        kinds[i] = other.kinds[i];
        if (IsManagedPointerArgumentKind(other.kinds[i]))
        {
            arguments[i] = other.arguments[i];
            continue;
        }
        std::memcpy(values[i], other.values[i], 8);
        if (other.kinds[i] == kManagedArgumentBoolean)
        {
            std::memset(values[i], 0, 8);
            values[i][0] = other.values[i][0] == 1 ? 1 : 0;
        }
        arguments[i] = values[i];
    }
}

bool ManagedArgumentList::HasRoom()
{
    if (count < kMaxManagedArguments)
        return true;
    EngineString message = FormatString("A managed method call takes at most %d arguments; argument %d was refused",
                                        kMaxManagedArguments, count + 1);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

ManagedMethodCall::ManagedMethodCall(MonoObject* target, const char* methodName) : m_Target(target)
{
    if (target != nullptr)
        m_Method = FindManagedMethodUnfiltered(g_Mono.mono_object_get_class(target), methodName, -1);
}

ManagedMethodCall::ManagedMethodCall(const char* assemblyName, const char* nameSpace, const char* className,
                                     const char* methodName)
    : m_Method(FindMethodInAssemblyClass(assemblyName, nameSpace, className, methodName))
{
}

ManagedMethodCall::ManagedMethodCall(MonoClass* klass, const char* methodName)
    : m_Method(klass != nullptr ? FindManagedMethodUnfiltered(klass, methodName, -1) : ManagedMethodRef{})
{
}

void ManagedMethodCall::AddString(const char* utf8)
{
    if (m_Arguments.HasRoom())
        m_Arguments.AddPointer(kManagedArgumentString, CreateManagedString(utf8));
}

void ManagedMethodCall::TrimArguments()
{
    const int32_t parameters = ManagedMethodParameterCount(m_Method);
    if (parameters >= 0 && parameters < m_Arguments.count)
        m_Arguments.count = parameters;
}

bool ManagedMethodCall::ValidateArguments(ManagedMethodRef method) const
{
    if (method.IsNull())
        return false;
    return ValidateArgumentsWithSignature(GetCachedMethodSignature(method.method));
}

bool ManagedMethodCall::ValidateArgumentsWithSignature(MonoMethodSignature* signature) const
{
    if (signature == nullptr || int32_t(g_Mono.mono_signature_get_param_count(signature)) != m_Arguments.count)
        return false;
    void* iterator = nullptr;
    for (int32_t i = 0; i < m_Arguments.count; ++i)
    {
        MonoType* parameter = g_Mono.mono_signature_get_params(signature, &iterator);
        if (m_Arguments.kinds[i] != kManagedArgumentObject || m_Arguments.arguments[i] == nullptr)
            continue;
        MonoClass* given = g_Mono.mono_object_get_class(static_cast<MonoObject*>(m_Arguments.arguments[i]));
        MonoClass* wanted = parameter != nullptr ? g_Mono.mono_class_from_mono_type(parameter) : nullptr;
        if (wanted == nullptr || (given != wanted && !g_Mono.mono_class_is_subclass_of(given, wanted, 0)))
            return false;
    }
    return true;
}

bool ManagedMethodCall::CheckCall() const
{
    if (m_Method.IsNull())
    {
        LogMessage("Failed to call function because it was null", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    MonoMethodSignature* signature = GetCachedMethodSignature(m_Method.method);
    if (!ValidateArgumentsWithSignature(signature))
        return false;
    const bool isInstance = g_Mono.mono_signature_is_instance(signature) != 0;
    if (isInstance == (m_Target != nullptr))
        return true;
    const char* format = isInstance ? "Failed to call instance function %s because the no object was provided"
                                    : "Failed to call static function %s because an object was provided";
    EngineString message = FormatString(format, g_Mono.mono_method_get_name(m_Method.method));
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, m_LogContext);
    return false;
}

MonoObject* ManagedMethodCall::RunRuntimeInvoke(void* instance, MonoObject** exception) const
{
    // The runtime would fault on a null method; the unchecked call gives null instead.
    if (m_Method.method == nullptr)
        return nullptr;
    return g_Mono.mono_runtime_invoke(m_Method.method, instance, const_cast<void**>(m_Arguments.arguments), exception);
}

void ManagedMethodCall::ReportException(MonoObject* exception) const
{
    if (m_LogException)
        LogManagedException(exception, m_LogContext, nullptr);
}

bool ManagedMethodCall::InvokeBool(MonoObject** exception, bool unused) const
{
    MonoObject* result = Invoke(exception, unused);
    return result != nullptr &&
           *reinterpret_cast<const uint8_t*>(reinterpret_cast<const char*>(result) + kManagedObjectFieldOffset) != 0;
}

int32_t ManagedMethodCall::InvokeInt(MonoObject** exception, bool unused) const
{
    MonoObject* result = Invoke(exception, unused);
    if (result == nullptr)
        return 0;
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(result) + kManagedObjectFieldOffset, sizeof(value));
    return value;
}

MonoObject* ManagedMethodCall::InvokeChecked(MonoObject** exception, bool unused) const
{
    MonoObject* local = nullptr;
    MonoObject** slot = exception != nullptr ? exception : &local;
    *slot = nullptr;
    if (!CheckCall())
        return nullptr;
    return Invoke(slot, unused);
}

MonoObject* CreateManagedEnumInfo(const NativeEnumDescription& description)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->enumInfo_CreateEnumInfoFromNativeEnum.IsNull())
        return nullptr;
    const CorlibClasses& corlib = GetCorlibClasses();
    const uint32_t count = description.count > 0 ? uint32_t(description.count) : 0;
    MonoArray* names = CreateManagedArray(corlib.string, 4, count);
    for (uint32_t i = 0; i < count; ++i)
        ManagedArraySetElement(names, int32_t(i),
                               reinterpret_cast<MonoObject*>(CreateManagedString(description.names[i])));
    MonoArray* values = CreateManagedArray(corlib.int32, 4, description.values != nullptr ? count : 0);
    for (uint32_t i = 0; description.values != nullptr && i < count; ++i)
        ManagedArraySetElement(values, int32_t(i), uint32_t(description.values[i]));
    MonoArray* annotations = CreateManagedArray(corlib.string, 4, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* annotation = description.annotations != nullptr ? description.annotations[i] : nullptr;
        if (annotation != nullptr)
            ManagedArraySetElement(annotations, int32_t(i),
                                   reinterpret_cast<MonoObject*>(CreateManagedString(annotation)));
    }
    ManagedMethodCall call(cached->enumInfo_CreateEnumInfoFromNativeEnum);
    call.AddArray(names);
    call.AddArray(values);
    call.AddArray(annotations);
    call.AddBoolean(description.isFlags ? 1 : 0);
    MonoObject* exception = nullptr;
    return call.Invoke(&exception);
}
