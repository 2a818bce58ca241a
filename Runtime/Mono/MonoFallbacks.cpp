#include "Runtime/Mono/MonoFallbacks.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoFunctionTable.h"

#include <type_traits>
#include <unordered_map>

// Every fallback has exactly the type of the entry it stands in for.
#define MONO_CHECK_Required(name)
#define MONO_CHECK_Unused(name)
#define MONO_CHECK_Fallback(name)                                                                                      \
    static_assert(std::is_same_v<decltype(&MonoFallbacks::name), decltype(MonoFunctionTable::name)>, #name);
#define MONO_FUNCTION(kind, returnType, name, parameters) MONO_CHECK_##kind(name)
#include "Runtime/Mono/MonoFunctionList.h"
#undef MONO_FUNCTION
#undef MONO_CHECK_Required
#undef MONO_CHECK_Unused
#undef MONO_CHECK_Fallback

namespace
{
template <typename Value>
using PointerMap = std::unordered_map<const void*, Value, std::hash<const void*>, std::equal_to<const void*>,
                                      LabelledStlAllocator<std::pair<const void* const, Value>, kLabelMono>>;

// Lookups of the runtime's answers that cost a managed call, kept per handle. Handles stay valid
// for the life of the domain, and the player never unloads its one domain.
struct HandleCaches
{
    Mutex mutex;
    PointerMap<void*> classUserData;
    PointerMap<bool> classIsGenericDefinition;
    PointerMap<bool> methodIsGeneric;
    PointerMap<bool> methodIsGenericDefinition;
};

HandleCaches& Caches()
{
    // Never destroyed: the runtime may still call in while the process exits.
    static HandleCaches* caches = new (MallocWithLabel(sizeof(HandleCaches), 16, kLabelMono)) HandleCaches();
    return *caches;
}

bool g_JitCleanupEnabled = false;
thread_local MonoMethod* t_SignatureFailure = nullptr;

MonoObject* NoException = nullptr;

// Calls a parameterless bool property getter of the reflection object, resolved to its override.
bool InvokeBoolGetter(MonoObject* target, const char* nameSpace, const char* className, const char* getter)
{
    if (target == nullptr)
        return false;
    MonoClass* klass = g_MonoFunctions.mono_class_from_name(g_MonoFunctions.mono_get_corlib(), nameSpace, className);
    if (klass == nullptr)
        return false;
    MonoMethod* method = g_MonoFunctions.mono_class_get_method_from_name(klass, getter, 0);
    if (method == nullptr)
        return false;
    if (MonoMethod* resolved = g_MonoFunctions.mono_object_get_virtual_method(target, method))
        method = resolved;
    MonoObject* exception = NoException;
    MonoObject* result = g_MonoFunctions.mono_runtime_invoke(method, target, nullptr, &exception);
    if (exception != nullptr || result == nullptr)
        return false;
    return *static_cast<const uint8_t*>(g_MonoFunctions.mono_object_unbox(result)) != 0;
}

template <typename Compute>
bool CachedAnswer(PointerMap<bool>& cache, const void* key, Compute compute)
{
    {
        MutexLock lock(Caches().mutex);
        auto found = cache.find(key);
        if (found != cache.end())
            return found->second;
    }
    // Computed outside the lock: the managed call may collect or run other threads' code.
    bool answer = compute();
    MutexLock lock(Caches().mutex);
    cache.emplace(key, answer);
    return answer;
}

bool MethodIsGeneric(MonoMethod* method)
{
    return CachedAnswer(
        Caches().methodIsGeneric, method,
        [method]
        {
            MonoObject* reflected =
                g_MonoFunctions.mono_method_get_object(g_MonoFunctions.mono_domain_get(), method, nullptr);
            return InvokeBoolGetter(reflected, "System.Reflection", "MethodBase", "get_IsGenericMethod");
        });
}

bool MethodIsGenericDefinition(MonoMethod* method)
{
    return CachedAnswer(
        Caches().methodIsGenericDefinition, method,
        [method]
        {
            MonoObject* reflected =
                g_MonoFunctions.mono_method_get_object(g_MonoFunctions.mono_domain_get(), method, nullptr);
            return InvokeBoolGetter(reflected, "System.Reflection", "MethodBase", "get_IsGenericMethodDefinition");
        });
}

// ECMA-335 element type codes of the blittable primitives: signed and unsigned integers of 1 to 8
// bytes, the two floats, native integers and pointers. Boolean and char are not blittable.
bool IsBlittableTypeCode(int32_t code)
{
    return (code >= 0x04 && code <= 0x0d) || code == 0x18 || code == 0x19 || code == 0x0f || code == 0x1b;
}

constexpr int32_t kTypeValueType = 0x11;

bool ClassIsBlittable(MonoClass* klass, int depth)
{
    // Nested value types are at most a few levels deep; a cycle would be invalid metadata.
    if (klass == nullptr || depth > 32)
        return false;
    if (g_MonoFunctions.mono_class_is_enum(klass))
    {
        MonoType* base = g_MonoFunctions.mono_class_enum_basetype(klass);
        return base != nullptr && IsBlittableTypeCode(g_MonoFunctions.mono_type_get_type(base));
    }
    MonoClass* objectClass = g_MonoFunctions.mono_get_object_class();
    MonoClass* valueTypeClass =
        g_MonoFunctions.mono_class_from_name(g_MonoFunctions.mono_get_corlib(), "System", "ValueType");
    for (MonoClass* current = klass; current != nullptr && current != objectClass && current != valueTypeClass;
         current = g_MonoFunctions.mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = g_MonoFunctions.mono_class_get_fields(current, &iterator))
        {
            if (g_MonoFunctions.mono_field_get_flags(field) & kManagedFieldAttributeStatic)
                continue;
            MonoType* type = g_MonoFunctions.mono_field_get_type(field);
            int32_t code = type != nullptr ? g_MonoFunctions.mono_type_get_type(type) : 0;
            if (IsBlittableTypeCode(code))
                continue;
            if (code == kTypeValueType && ClassIsBlittable(g_MonoFunctions.mono_class_from_mono_type(type), depth + 1))
                continue;
            return false;
        }
    }
    return true;
}
} // namespace

void SetMonoJitCleanupEnabled(bool enabled)
{
    g_JitCleanupEnabled = enabled;
}

bool IsMonoJitCleanupEnabled()
{
    return g_JitCleanupEnabled;
}

void NoteManagedSignatureFailure(MonoMethod* method)
{
    t_SignatureFailure = method;
}

MonoAssemblyName* ParseManagedAssemblyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (IsMonoFunctionFromRuntime("mono_assembly_name_parse"))
    {
        // The runtime fills caller storage; a record of its own is at least as large.
        MonoAssemblyName* record = g_MonoFunctions.mono_assembly_name_new("");
        if (record == nullptr)
            return nullptr;
        if (!g_MonoFunctions.mono_assembly_name_parse(name, record))
        {
            g_MonoFunctions.mono_assembly_name_free(record);
            return nullptr;
        }
        return record;
    }
    MonoAssemblyName* record = nullptr;
    MonoFallbacks::mono_assembly_name_parse(name, reinterpret_cast<MonoAssemblyName*>(&record));
    return record;
}

void FreeManagedAssemblyName(MonoAssemblyName* name)
{
    if (name != nullptr)
        g_MonoFunctions.mono_assembly_name_free(name);
}

namespace MonoFallbacks
{
void mono_verifier_set_mode(int32_t) {}

void mono_security_set_mode(int32_t) {}

void mono_velto_jit_cleanup(MonoDomain* domain)
{
    if (g_JitCleanupEnabled)
        g_MonoFunctions.mono_jit_cleanup(domain);
}

// The class record has no slot for the engine: user data lives in the side table, read through
// mono_class_get_userdata.
int32_t mono_class_get_userdata_offset()
{
    return -1;
}

void* mono_class_get_userdata(MonoClass* klass)
{
    MutexLock lock(Caches().mutex);
    auto found = Caches().classUserData.find(klass);
    return found != Caches().classUserData.end() ? found->second : nullptr;
}

void mono_class_set_userdata(MonoClass* klass, void* userData)
{
    MutexLock lock(Caches().mutex);
    if (userData == nullptr)
        Caches().classUserData.erase(klass);
    else
        Caches().classUserData[klass] = userData;
}

void mono_velto_socket_security_enabled_set(mono_bool) {}

int32_t mono_velto_runtime_set_main_args(int32_t argc, char** argv)
{
    return g_MonoFunctions.mono_runtime_set_main_args(argc, argv);
}

mono_bool mono_class_is_blittable(MonoClass* klass)
{
    return ClassIsBlittable(klass, 0);
}

MonoString* mono_velto_string_empty_wrapper()
{
    return g_MonoFunctions.mono_string_empty_wrapper();
}

MonoArray* mono_velto_array_new_2d(MonoDomain* domain, MonoClass* elementClass, uintptr_t length0, uintptr_t length1)
{
    MonoClass* arrayClass = g_MonoFunctions.mono_array_class_get(elementClass, 2);
    uintptr_t lengths[2] = {length0, length1};
    return arrayClass != nullptr ? g_MonoFunctions.mono_array_new_full(domain, arrayClass, lengths, nullptr) : nullptr;
}

MonoArray* mono_velto_array_new_3d(MonoDomain* domain, MonoClass* elementClass, uintptr_t length0, uintptr_t length1,
                                   uintptr_t length2)
{
    MonoClass* arrayClass = g_MonoFunctions.mono_array_class_get(elementClass, 3);
    uintptr_t lengths[3] = {length0, length1, length2};
    return arrayClass != nullptr ? g_MonoFunctions.mono_array_new_full(domain, arrayClass, lengths, nullptr) : nullptr;
}

mono_bool mono_class_is_generic(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    return CachedAnswer(Caches().classIsGenericDefinition, klass,
                        [klass]
                        {
                            MonoType* type = g_MonoFunctions.mono_class_get_type(klass);
                            MonoObject* reflected =
                                type != nullptr
                                    ? g_MonoFunctions.mono_type_get_object(g_MonoFunctions.mono_domain_get(), type)
                                    : nullptr;
                            return InvokeBoolGetter(reflected, "System", "Type", "get_IsGenericTypeDefinition");
                        });
}

mono_bool mono_class_is_inflated(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    MonoType* type = g_MonoFunctions.mono_class_get_type(klass);
    return type != nullptr && g_MonoFunctions.mono_type_get_type(type) == kManagedTypeGenericInstance;
}

// A method with generic arguments of its own, open or closed.
mono_bool velto_mono_method_is_generic(MonoMethod* method)
{
    return method != nullptr && MethodIsGeneric(method);
}

// A generic method whose arguments are given.
mono_bool velto_mono_method_is_inflated(MonoMethod* method)
{
    return method != nullptr && MethodIsGeneric(method) && !MethodIsGenericDefinition(method);
}

void mono_set_find_plugin_callback(MonoFindPluginFunction) {}

void mono_runtime_unhandled_exception_policy_set(int32_t)
{
    // The runtime's only policy here ends the process on an exception no managed thread catches;
    // the engine's unhandled-exception hook (installed at start-up) gives the legacy behaviour.
}

mono_bool mono_assembly_name_parse(const char* name, MonoAssemblyName* result)
{
    MonoAssemblyName* record = name != nullptr ? g_MonoFunctions.mono_assembly_name_new(name) : nullptr;
    *reinterpret_cast<MonoAssemblyName**>(result) = record;
    return record != nullptr;
}

void mono_velto_set_embeddinghostname(const char*) {}

mono_bool mono_gchandle_is_in_domain(MonoGCHandle handle, MonoDomain* domain)
{
    MonoObject* target = g_MonoFunctions.mono_gchandle_get_target(handle);
    return target != nullptr && g_MonoFunctions.mono_object_get_domain(target) == domain;
}

mono_bool mono_velto_class_is_interface(MonoClass* klass)
{
    return (g_MonoFunctions.mono_class_get_flags(klass) & kManagedTypeAttributeInterface) != 0;
}

mono_bool mono_velto_class_is_abstract(MonoClass* klass)
{
    return (g_MonoFunctions.mono_class_get_flags(klass) & kManagedTypeAttributeAbstract) != 0;
}

void mono_velto_domain_set_config(MonoDomain* domain, const char* baseDirectory, const char* configFileName)
{
    g_MonoFunctions.mono_domain_set_config(domain, baseDirectory, configFileName);
}

MonoException* mono_velto_loader_get_last_error_and_error_prepare_exception()
{
    MonoMethod* method = t_SignatureFailure;
    t_SignatureFailure = nullptr;
    const char* className = "";
    const char* methodName = "";
    if (method != nullptr)
    {
        methodName = g_MonoFunctions.mono_method_get_name(method);
        if (MonoClass* klass = g_MonoFunctions.mono_method_get_class(method))
            className = g_MonoFunctions.mono_class_get_name(klass);
    }
    EngineString message = FormatString("Could not load the signature of method '%s' in class '%s'.",
                                        methodName != nullptr ? methodName : "", className != nullptr ? className : "");
    return g_MonoFunctions.mono_exception_from_name_msg(g_MonoFunctions.mono_get_corlib(), "System",
                                                        "TypeLoadException", message.c_str());
}

// The liveness calculation is unavailable: the unloading of unused assets then keeps every asset
// that still has a live managed wrapper.
MonoLivenessState* mono_velto_liveness_calculation_begin(MonoClass*, int32_t, MonoLivenessRegisterFunction, void*,
                                                         MonoLivenessWorldFunction, MonoLivenessWorldFunction)
{
    return nullptr;
}

void mono_velto_liveness_calculation_end(MonoLivenessState*) {}

void mono_velto_liveness_calculation_from_root(MonoObject*, MonoLivenessState*) {}

void mono_velto_liveness_calculation_from_statics(MonoLivenessState*) {}

void mono_velto_g_free(void* pointer)
{
    g_MonoFunctions.mono_free(pointer);
}
} // namespace MonoFallbacks
