#include "Runtime/Mono/MonoAccess.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/MonoFunctionTable.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#define g_Mono g_MonoFunctions

MonoDomain* mono_domain_get()
{
    return g_Mono.mono_domain_get();
}
MonoThread* mono_thread_current()
{
    return g_Mono.mono_thread_current();
}
MonoThread* mono_thread_attach(MonoDomain* domain)
{
    return g_Mono.mono_thread_attach(domain);
}
void mono_thread_detach(MonoThread* thread)
{
    g_Mono.mono_thread_detach(thread);
}
mono_bool mono_is_debugger_attached()
{
    return g_Mono.mono_is_debugger_attached();
}
int32_t mono_gc_max_generation()
{
    return g_Mono.mono_gc_max_generation();
}
int64_t mono_gc_get_used_size()
{
    return g_Mono.mono_gc_get_used_size();
}
int64_t mono_gc_get_heap_size()
{
    return g_Mono.mono_gc_get_heap_size();
}
MonoLivenessState* mono_velto_liveness_calculation_begin(MonoClass* filter, int32_t maxCount,
                                                         MonoLivenessRegisterFunction callback, void* userData,
                                                         MonoLivenessWorldFunction onWorldStart,
                                                         MonoLivenessWorldFunction onWorldStop)
{
    return g_Mono.mono_velto_liveness_calculation_begin(filter, maxCount, callback, userData, onWorldStart,
                                                        onWorldStop);
}
void mono_velto_liveness_calculation_end(MonoLivenessState* state)
{
    g_Mono.mono_velto_liveness_calculation_end(state);
}
void mono_velto_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state)
{
    g_Mono.mono_velto_liveness_calculation_from_root(root, state);
}
void mono_velto_liveness_calculation_from_statics(MonoLivenessState* state)
{
    g_Mono.mono_velto_liveness_calculation_from_statics(state);
}
void mono_add_internal_call(const char* name, const void* function)
{
    g_Mono.mono_add_internal_call(name, function);
}
MonoClass* mono_object_get_class(MonoObject* object)
{
    return g_Mono.mono_object_get_class(object);
}
uint32_t mono_object_get_size(MonoObject* object)
{
    return g_Mono.mono_object_get_size(object);
}
void mono_runtime_object_init(MonoObject* object)
{
    g_Mono.mono_runtime_object_init(object);
}
void* mono_object_unbox(MonoObject* object)
{
    return g_Mono.mono_object_unbox(object);
}
MonoClass* mono_array_class_get(MonoClass* elementClass, uint32_t rank)
{
    return g_Mono.mono_array_class_get(elementClass, rank);
}
int32_t mono_array_element_size(MonoClass* arrayClass)
{
    return g_Mono.mono_array_element_size(arrayClass);
}
int32_t mono_class_array_element_size(MonoClass* elementClass)
{
    return g_Mono.mono_class_array_element_size(elementClass);
}

namespace
{
// Resolved once per process: the player has one domain for its whole life.
std::atomic<MonoMethod*> g_GCCollectMethod{nullptr};

MonoMethod* GCCollectMethod()
{
    MonoMethod* method = g_GCCollectMethod.load(std::memory_order_acquire);
    if (method != nullptr)
        return method;
    MonoClass* gc = g_Mono.mono_class_from_name(g_Mono.mono_get_corlib(), "System", "GC");
    method = gc != nullptr ? g_Mono.mono_class_get_method_from_name(gc, "Collect", 1) : nullptr;
    g_GCCollectMethod.store(method, std::memory_order_release);
    return method;
}

bool IsUtf8Continuation(char c)
{
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}
} // namespace

void mono_gc_collect(int32_t generation)
{
    MonoMethod* collect = GCCollectMethod();
    if (collect == nullptr)
    {
        LogMessage("System.GC.Collect(int) was not found in the core library", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    void* arguments[] = {&generation};
    MonoObject* exception = nullptr;
    g_Mono.mono_runtime_invoke(collect, nullptr, arguments, &exception);
}

bool IsCurrentThreadAttachedToRuntime()
{
    // The runtime asserts when a thread it does not know asks for its current thread (or reads an
    // object's class); the current domain is a plain per-thread read, null on such a thread.
    return g_Mono.mono_domain_get() != nullptr;
}

bool HasCurrentManagedDomain()
{
    return g_Mono.mono_domain_get() != nullptr;
}

MonoObject* CreateManagedObject(MonoClass* klass)
{
    return g_Mono.mono_object_new(g_Mono.mono_domain_get(), klass);
}

MonoObject* CreateManagedObjectAndConstruct(MonoClass* klass, MonoObject** exception)
{
    MonoObject* object = CreateManagedObject(klass);
    if (object != nullptr)
        RunDefaultConstructor(object, exception);
    return object;
}

void RunDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    RunConstructor(object, nullptr, exception);
}

void RunConstructor(MonoObject* object, MonoMethod* constructor, MonoObject** exception)
{
    if (!IsCurrentThreadAttachedToRuntime())
    {
        LogMessage("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__,
                   kLogModeError | kLogModeNoStackTrace);
        return;
    }
    if (constructor == nullptr)
        constructor = FindDefaultConstructor(g_Mono.mono_object_get_class(object));
    if (constructor == nullptr)
    {
        *exception = nullptr;
        return;
    }
    g_Mono.mono_runtime_invoke(constructor, object, nullptr, exception);
}

MonoMethod* FindDefaultConstructor(MonoClass* klass)
{
    void* iterator = nullptr;
    while (MonoMethod* method = g_Mono.mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = g_Mono.mono_method_signature(method);
        if (signature == nullptr)
        {
            EngineString message = FormatString("Error looking up signature for method %s.%s",
                                                g_Mono.mono_class_get_name(klass), g_Mono.mono_method_get_name(method));
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
            continue;
        }
        if (std::strcmp(g_Mono.mono_method_get_name(method), ".ctor") != 0 ||
            g_Mono.mono_signature_get_param_count(signature) != 0)
            continue;
        return method;
    }
    return nullptr;
}

MonoObject* BoxManagedValue(MonoClass* klass, void* value)
{
    return g_Mono.mono_value_box(g_Mono.mono_domain_get(), klass, value);
}

int32_t ManagedObjectTypeCode(MonoObject* object)
{
    MonoType* type = g_Mono.mono_class_get_type(g_Mono.mono_object_get_class(object));
    return type != nullptr ? g_Mono.mono_type_get_type(type) : 0;
}

bool UnboxManagedBoolean(MonoObject* object)
{
    if (object == nullptr || ManagedObjectTypeCode(object) != kManagedTypeBoolean)
        return false;
    return *(reinterpret_cast<const uint8_t*>(object) + kManagedObjectFieldOffset) != 0;
}

int32_t UnboxManagedInt32(MonoObject* object)
{
    if (object == nullptr || ManagedObjectTypeCode(object) != kManagedTypeInt32)
        return -1;
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kManagedObjectFieldOffset, sizeof(value));
    return value;
}

MonoString* CreateManagedString(const char* utf8)
{
    if (utf8 == nullptr || utf8[0] == '\0')
        return g_Mono.mono_velto_string_empty_wrapper();
    MonoString* result = g_Mono.mono_string_new_wrapper(utf8);
    return result != nullptr ? result : g_Mono.mono_string_new_wrapper("");
}

MonoString* CreateManagedString(const EngineString& utf8)
{
    return CreateManagedString(utf8.c_str());
}

MonoString* CreateManagedStringWithLength(const char* utf8, int32_t byteCount)
{
    if (utf8 == nullptr || utf8[0] == '\0')
        return g_Mono.mono_velto_string_empty_wrapper();
    MonoString* result = g_Mono.mono_string_new_len(g_Mono.mono_domain_get(), utf8, uint32_t(byteCount));
    return result != nullptr ? result : g_Mono.mono_string_new_wrapper("");
}

MonoString* CreateMonoStringFromUtf16(const uint16_t* text)
{
    if (text == nullptr || text[0] == 0)
        return g_Mono.mono_velto_string_empty_wrapper();
    MonoString* result = g_Mono.mono_string_from_utf16(text);
    return result != nullptr ? result : g_Mono.mono_string_new_wrapper("");
}

MonoString* CreateEmptyManagedString()
{
    return g_Mono.mono_string_new_wrapper("");
}

uint32_t TrimSplitUtf8Tail(const char* text, uint32_t length)
{
    // Find the lead byte of the last sequence and keep it only when all its bytes are there.
    uint32_t start = length;
    uint32_t continuations = 0;
    while (start > 0 && continuations < 4 && IsUtf8Continuation(text[start - 1]))
    {
        --start;
        ++continuations;
    }
    if (start == 0)
        return length;
    uint8_t lead = static_cast<uint8_t>(text[start - 1]);
    uint32_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (expected == 0 || continuations >= expected)
        return length;
    return start - 1;
}

MonoString* FormatManagedString(const char* format, ...)
{
    char buffer[kFormatManagedStringBufferSize];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        buffer[0] = '\0';
    else if (uint32_t(written) >= sizeof(buffer))
        buffer[TrimSplitUtf8Tail(buffer, sizeof(buffer) - 1)] = '\0';
    return CreateManagedString(buffer);
}

EngineString ConvertManagedStringToUtf8(MonoString* string)
{
    if (string == nullptr)
        return EngineString();
    int32_t length = string->length;
    if (length >= 0 && length <= kManagedStringFastPathUnits)
    {
        char ascii[kManagedStringFastPathUnits];
        const uint16_t* units = ManagedStringChars(string);
        int32_t i = 0;
        for (; i < length; ++i)
        {
            if (units[i] & 0xFF80)
                break;
            ascii[i] = char(units[i]);
        }
        if (i == length)
            return EngineString(ascii, uint32_t(length));
    }
    char* text = g_Mono.mono_string_to_utf8(string);
    EngineString result(text != nullptr ? text : "");
    if (text != nullptr)
        g_Mono.mono_velto_g_free(text);
    return result;
}

EngineString ManagedObjectToUtf8(MonoObject* object)
{
    if (object == nullptr || ManagedObjectTypeCode(object) != kManagedTypeString)
        return EngineString();
    char* text = g_Mono.mono_string_to_utf8(reinterpret_cast<MonoString*>(object));
    EngineString result(text != nullptr ? text : "");
    if (text != nullptr)
        g_Mono.mono_velto_g_free(text);
    return result;
}

MonoArray* CreateManagedArray(MonoClass* elementClass, int32_t, uint32_t length)
{
    return g_Mono.mono_array_new(g_Mono.mono_domain_get(), elementClass, length);
}

MonoArray* CreateManagedArray2D(MonoClass* elementClass, int32_t, uint32_t length0, uint32_t length1)
{
    return g_Mono.mono_velto_array_new_2d(g_Mono.mono_domain_get(), elementClass, length0, length1);
}

MonoArray* CreateManagedArray3D(MonoClass* elementClass, int32_t, uint32_t length0, uint32_t length1, uint32_t length2)
{
    return g_Mono.mono_velto_array_new_3d(g_Mono.mono_domain_get(), elementClass, length0, length1, length2);
}
