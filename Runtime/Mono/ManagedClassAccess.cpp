#include "Runtime/Mono/ManagedClassAccess.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cstring>

#define g_Mono g_MonoFunctions

MonoImage* GetCorlibImage()
{
    return g_Mono.mono_get_corlib();
}
MonoImage* mono_class_get_image(MonoClass* klass)
{
    return g_Mono.mono_class_get_image(klass);
}
MonoClass* FindManagedClassInImage(MonoImage* image, const char* nameSpace, const char* className)
{
    return g_Mono.mono_class_from_name(image, nameSpace, className);
}
const char* mono_class_get_name(MonoClass* klass)
{
    return g_Mono.mono_class_get_name(klass);
}
const char* mono_class_get_namespace(MonoClass* klass)
{
    return g_Mono.mono_class_get_namespace(klass);
}
uint32_t mono_class_get_flags(MonoClass* klass)
{
    return g_Mono.mono_class_get_flags(klass);
}
int32_t mono_class_instance_size(MonoClass* klass)
{
    return g_Mono.mono_class_instance_size(klass);
}
MonoClass* mono_class_get_parent(MonoClass* klass)
{
    return g_Mono.mono_class_get_parent(klass);
}
MonoClass* mono_class_get_nesting_type(MonoClass* klass)
{
    return g_Mono.mono_class_get_nesting_type(klass);
}
MonoType* mono_class_get_type(MonoClass* klass)
{
    return g_Mono.mono_class_get_type(klass);
}
MonoClassField* mono_class_get_field_from_name(MonoClass* klass, const char* name)
{
    return g_Mono.mono_class_get_field_from_name(klass, name);
}
bool mono_class_is_valuetype(MonoClass* klass)
{
    return g_Mono.mono_class_is_valuetype(klass) != 0;
}
bool mono_class_is_enum(MonoClass* klass)
{
    return g_Mono.mono_class_is_enum(klass) != 0;
}
bool mono_class_is_generic(MonoClass* klass)
{
    return g_Mono.mono_class_is_generic(klass) != 0;
}
bool mono_class_is_inflated(MonoClass* klass)
{
    return g_Mono.mono_class_is_inflated(klass) != 0;
}
int32_t mono_type_get_type(MonoType* type)
{
    return g_Mono.mono_type_get_type(type);
}
MonoClass* mono_class_from_mono_type(MonoType* type)
{
    return g_Mono.mono_class_from_mono_type(type);
}
const char* mono_field_get_name(MonoClassField* field)
{
    return g_Mono.mono_field_get_name(field);
}
MonoType* mono_field_get_type(MonoClassField* field)
{
    return g_Mono.mono_field_get_type(field);
}
MonoClass* mono_field_get_parent(MonoClassField* field)
{
    return g_Mono.mono_field_get_parent(field);
}
uint32_t mono_field_get_offset(MonoClassField* field)
{
    return g_Mono.mono_field_get_offset(field);
}
uint32_t mono_field_get_flags(MonoClassField* field)
{
    return g_Mono.mono_field_get_flags(field);
}

const char* ManagedClassImageName(MonoClass* klass)
{
    return g_Mono.mono_image_get_name(g_Mono.mono_class_get_image(klass));
}

bool ManagedClassIsSubclassOf(MonoClass* klass, MonoClass* parent)
{
    return g_Mono.mono_class_is_subclass_of(klass, parent, 1) != 0;
}
bool ManagedClassIsSubclassOfIgnoringInterfaces(MonoClass* klass, MonoClass* parent)
{
    return g_Mono.mono_class_is_subclass_of(klass, parent, 0) != 0;
}

namespace
{
bool AttributesHave(MonoCustomAttrInfo* info, MonoClass* attributeClass)
{
    if (info == nullptr)
        return false;
    const bool has = g_Mono.mono_custom_attrs_has_attr(info, attributeClass) != 0;
    g_Mono.mono_custom_attrs_free(info);
    return has;
}

bool IsOpenGenericMethod(MonoMethod* method)
{
    return g_Mono.velto_mono_method_is_generic(method) != 0 && g_Mono.velto_mono_method_is_inflated(method) == 0;
}
} // namespace

bool ManagedClassHasAttribute(MonoClass* klass, MonoClass* attributeClass)
{
    return AttributesHave(g_Mono.mono_custom_attrs_from_class(klass), attributeClass);
}
bool ManagedFieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    return AttributesHave(g_Mono.mono_custom_attrs_from_field(klass, field), attributeClass);
}
bool ManagedMethodHasAttribute(ManagedMethodRef method, MonoClass* attributeClass)
{
    return AttributesHave(g_Mono.mono_custom_attrs_from_method(method.method), attributeClass);
}

void GetManagedClassInterfaces(MonoClass* klass, dynamic_array<MonoClass*>& list)
{
    void* iterator = nullptr;
    while (MonoClass* item = g_Mono.mono_class_get_interfaces(klass, &iterator))
        list.push_back(item);
}
void GetManagedClassNestedTypes(MonoClass* klass, dynamic_array<MonoClass*>& list)
{
    void* iterator = nullptr;
    while (MonoClass* item = g_Mono.mono_class_get_nested_types(klass, &iterator))
        list.push_back(item);
}
void GetManagedClassMethods(MonoClass* klass, dynamic_array<ManagedMethodRef>& list)
{
    void* iterator = nullptr;
    while (MonoMethod* method = g_Mono.mono_class_get_methods(klass, &iterator))
    {
        ManagedMethodRef reference = MakeManagedMethodRef(method);
        if (!reference.IsNull())
            list.push_back(reference);
    }
}

bool IsCorlibGenericList(MonoClass* klass)
{
    return std::strcmp(g_Mono.mono_class_get_name(klass), "List`1") == 0 &&
           g_Mono.mono_class_get_image(klass) == g_Mono.mono_get_corlib();
}

MonoClassField* GetListItemsField(MonoClass* klass)
{
    if (!IsCorlibGenericList(klass))
        return nullptr;
    void* iterator = nullptr;
    g_Mono.mono_class_get_fields(klass, &iterator);
    return g_Mono.mono_class_get_fields(klass, &iterator);
}

MonoClass* ManagedClassFromType(MonoType* type)
{
    if (GetScriptingRuntimeVersion() == kScriptingRuntimeLegacy)
        return g_Mono.mono_type_get_class(type);
    MonoClass* klass = g_Mono.mono_class_from_mono_type(type);
    if (klass != nullptr && g_Mono.mono_class_get_rank(klass) > 0)
        return g_Mono.mono_class_get_element_class(klass);
    return klass;
}

MonoClass* ManagedClassFromReflectionType(MonoReflectionType* typeObject)
{
    if (typeObject == nullptr)
        return nullptr;
    MonoType* type = *reinterpret_cast<MonoType**>(reinterpret_cast<char*>(typeObject) + kManagedObjectFieldOffset);
    return g_Mono.mono_class_from_mono_type(type);
}

MonoReflectionType* GetManagedTypeObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoType* type = g_Mono.mono_class_get_type(klass);
    return type != nullptr ? g_Mono.mono_type_get_object(g_Mono.mono_domain_get(), type) : nullptr;
}

int32_t ManagedValueSizeOfTypeObject(MonoReflectionType* typeObject)
{
    return g_Mono.mono_class_instance_size(ManagedClassFromReflectionType(typeObject)) -
           int32_t(kManagedObjectFieldOffset);
}

MonoClass* ManagedFieldClass(MonoClassField* field)
{
    return g_Mono.mono_class_from_mono_type(g_Mono.mono_field_get_type(field));
}

bool ManagedFieldIsPrivate(MonoClassField* field)
{
    return AccessFlagsArePrivate(g_Mono.mono_field_get_flags(field));
}
bool ManagedFieldIsProtected(MonoClassField* field)
{
    return AccessFlagsAreProtected(g_Mono.mono_field_get_flags(field));
}
bool ManagedFieldIsPublic(MonoClassField* field)
{
    return AccessFlagsArePublic(g_Mono.mono_field_get_flags(field));
}

EngineString FormatUnsupportedEnumFieldMessage(MonoClassField* field)
{
    MonoClass* enumClass = ManagedFieldClass(field);
    char* typeName = g_Mono.mono_type_get_name(g_Mono.mono_class_get_type(enumClass));
    EngineString message = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                        typeName != nullptr ? typeName : "", g_Mono.mono_field_get_name(field),
                                        g_Mono.mono_class_get_name(g_Mono.mono_field_get_parent(field)));
    g_Mono.mono_velto_g_free(typeName);
    return message;
}

void ReportManagedLoaderError()
{
    ReportManagedException(g_Mono.mono_velto_loader_get_last_error_and_error_prepare_exception());
}

ManagedMethodRef MakeManagedMethodRef(MonoMethod* method)
{
    if (method == nullptr)
        return {};
    MonoMethodSignature* signature = g_Mono.mono_method_signature(method);
    if (signature == nullptr)
    {
        ReportManagedLoaderError();
        return {};
    }
    return {method, g_Mono.mono_signature_is_instance(signature) != 0 ? 1u : 0u};
}

namespace
{
// Whether a method of the wanted name passes the count and the filters.
bool AcceptsMethod(MonoMethod* method, int32_t parameterCount, int32_t flags)
{
    if (IsOpenGenericMethod(method))
        return false;
    MonoMethodSignature* signature = nullptr;
    if (parameterCount != -1)
    {
        signature = g_Mono.mono_method_signature(method);
        if (signature == nullptr || int32_t(g_Mono.mono_signature_get_param_count(signature)) != parameterCount)
            return false;
    }
    const int32_t kindFilters = kManagedMethodInstanceOnly | kManagedMethodStaticOnly | kManagedMethodNoParameters;
    if ((flags & kindFilters) == 0)
        return true;
    if (signature == nullptr)
        signature = g_Mono.mono_method_signature(method);
    if (signature == nullptr)
        return false;
    const bool isInstance = g_Mono.mono_signature_is_instance(signature) != 0;
    if ((flags & kManagedMethodStaticOnly) != 0 && isInstance)
        return false;
    if ((flags & kManagedMethodInstanceOnly) != 0 && !isInstance)
        return false;
    return (flags & kManagedMethodNoParameters) == 0 || g_Mono.mono_signature_get_param_count(signature) == 0;
}
} // namespace

ManagedMethodRef FindManagedMethod(MonoClass* klass, const char* name, int32_t parameterCount, int32_t flags)
{
    if (name == nullptr)
        return {};
    for (MonoClass* current = klass; current != nullptr; current = g_Mono.mono_class_get_parent(current))
    {
        // The runtime's own lookup gives the class's first method of that name and count: when it passes
        // the filters it is also the walk's answer, and when there is none the walk would find nothing.
        MonoMethod* first = g_Mono.mono_class_get_method_from_name(current, name, parameterCount);
        if (first != nullptr)
        {
            if (AcceptsMethod(first, parameterCount, flags))
                return MakeManagedMethodRef(first);
            void* iterator = nullptr;
            while (MonoMethod* method = g_Mono.mono_class_get_methods(current, &iterator))
            {
                const char* methodName = g_Mono.mono_method_get_name(method);
                if (methodName[0] != name[0] || std::strcmp(methodName, name) != 0)
                    continue;
                // The first match ends the search, also when its signature turns out unloadable.
                if (AcceptsMethod(method, parameterCount, flags))
                    return MakeManagedMethodRef(method);
            }
        }
        if ((flags & kManagedMethodThisClassOnly) != 0)
            break;
    }
    return {};
}

ManagedMethodRef FindManagedMethodUnfiltered(MonoClass* klass, const char* name, int32_t parameterCount)
{
    return FindManagedMethod(klass, name, parameterCount, 0);
}

ManagedMethodRef FindMethodInClass(MonoClass* klass, const char* name)
{
    return FindManagedMethod(klass, name, -1, 0);
}

ManagedMethodRef ResolveVirtualMethod(MonoObject* object, ManagedMethodRef method)
{
    return MakeManagedMethodRef(g_Mono.mono_object_get_virtual_method(object, method.method));
}

const char* GetManagedMethodName(ManagedMethodRef method)
{
    return g_Mono.mono_method_get_name(method.method);
}

int32_t ManagedMethodParameterCount(ManagedMethodRef method)
{
    return int32_t(g_Mono.mono_signature_get_param_count(g_Mono.mono_method_signature(method.method)));
}

MonoType* ManagedMethodReturnType(ManagedMethodRef method)
{
    return g_Mono.mono_signature_get_return_type(g_Mono.mono_method_signature(method.method));
}

MonoType* ManagedMethodParameterType(ManagedMethodRef method, int32_t index)
{
    if (index < 0)
        return nullptr;
    MonoMethodSignature* signature = g_Mono.mono_method_signature(method.method);
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int32_t i = 0; i <= index; ++i)
    {
        type = g_Mono.mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

MonoClass* ManagedMethodClass(ManagedMethodRef method)
{
    return g_Mono.mono_method_get_class(method.method);
}

MonoObject* InvokeManagedMethod(ManagedMethodRef method, void* object, void** arguments, MonoObject** exception)
{
    return g_Mono.mono_runtime_invoke(method.method, object, arguments, exception);
}
