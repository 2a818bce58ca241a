#pragma once

// The runtime access layer's type half: images, classes, methods, fields, types and custom
// attributes as engine code sees them, the filtered method lookup that message tables and managed
// calls rely on, and the method reference passed by value. Same conventions as MonoAccess.h: the
// handles belong to the current script domain and the calling thread must be attached.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// A method and whether it takes a target object; the null reference is {null, false}. Two words, as
// the core-library record lays it out.
struct ManagedMethodRef
{
    MonoMethod* method = nullptr;
    uint32_t isInstance = 0;

    bool IsNull() const { return method == nullptr; }
};
static_assert(sizeof(ManagedMethodRef) == 8, "a method reference is two words");

// FindManagedMethod filters, combined by bitwise or.
enum ManagedMethodFilter : int32_t
{
    kManagedMethodInstanceOnly = 1,
    kManagedMethodStaticOnly = 2,
    kManagedMethodNoParameters = 4,
    kManagedMethodThisClassOnly = 8,
};

// Forwarders.
MonoImage* GetCorlibImage();
MonoImage* mono_class_get_image(MonoClass* klass);
MonoClass* FindManagedClassInImage(MonoImage* image, const char* nameSpace, const char* className);
const char* mono_class_get_name(MonoClass* klass);
const char* mono_class_get_namespace(MonoClass* klass);
uint32_t mono_class_get_flags(MonoClass* klass);
int32_t mono_class_instance_size(MonoClass* klass);
MonoClass* mono_class_get_parent(MonoClass* klass);
MonoClass* mono_class_get_nesting_type(MonoClass* klass);
MonoType* mono_class_get_type(MonoClass* klass);
MonoClassField* mono_class_get_field_from_name(MonoClass* klass, const char* name);
bool mono_class_is_valuetype(MonoClass* klass);
bool mono_class_is_enum(MonoClass* klass);
bool mono_class_is_generic(MonoClass* klass);
bool mono_class_is_inflated(MonoClass* klass);
int32_t mono_type_get_type(MonoType* type);
MonoClass* mono_class_from_mono_type(MonoType* type);
const char* mono_field_get_name(MonoClassField* field);
MonoType* mono_field_get_type(MonoClassField* field);
MonoClass* mono_field_get_parent(MonoClassField* field);
uint32_t mono_field_get_offset(MonoClassField* field);
uint32_t mono_field_get_flags(MonoClassField* field);

// Images and classes.
const char* ManagedClassImageName(MonoClass* klass);
// Interface checking on; the second form leaves it off.
bool ManagedClassIsSubclassOf(MonoClass* klass, MonoClass* parent);
bool ManagedClassIsSubclassOfIgnoringInterfaces(MonoClass* klass, MonoClass* parent);
bool ManagedClassHasAttribute(MonoClass* klass, MonoClass* attributeClass);
void GetManagedClassInterfaces(MonoClass* klass, dynamic_array<MonoClass*>& list);
void GetManagedClassNestedTypes(MonoClass* klass, dynamic_array<MonoClass*>& list);
// The methods the class itself declares; a method whose signature cannot be loaded is logged and left out.
void GetManagedClassMethods(MonoClass* klass, dynamic_array<ManagedMethodRef>& list);
// "List`1" of the core library only.
bool IsCorlibGenericList(MonoClass* klass);
// The item array of a core-library List`1 (the second field the runtime yields); null for other classes.
MonoClassField* GetListItemsField(MonoClass* klass);

// Types.
MonoClass* ManagedClassFromType(MonoType* type);
MonoClass* ManagedClassFromReflectionType(MonoReflectionType* typeObject);
MonoReflectionType* GetManagedTypeObject(MonoClass* klass);
int32_t ManagedValueSizeOfTypeObject(MonoReflectionType* typeObject);
MonoClass* ManagedFieldClass(MonoClassField* field);

// Fields. Access is the low four bits of the flags word: 1 private, 4 protected, 6 public.
bool ManagedFieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
inline bool AccessFlagsArePrivate(uint32_t flags)
{
    return (flags & 0xF) == 1;
}
inline bool AccessFlagsAreProtected(uint32_t flags)
{
    return (flags & 0xF) == 4;
}
inline bool AccessFlagsArePublic(uint32_t flags)
{
    return (flags & 0xF) == 6;
}
bool ManagedFieldIsPrivate(MonoClassField* field);
bool ManagedFieldIsProtected(MonoClassField* field);
bool ManagedFieldIsPublic(MonoClassField* field);
EngineString FormatUnsupportedEnumFieldMessage(MonoClassField* field);

// Methods. A parameter count of -1 accepts any count; open generic method definitions are never found.
ManagedMethodRef FindManagedMethod(MonoClass* klass, const char* name, int32_t parameterCount, int32_t flags);
ManagedMethodRef FindManagedMethodUnfiltered(MonoClass* klass, const char* name, int32_t parameterCount);
// The method and base classes in turn, with any parameter count.
ManagedMethodRef FindMethodInClass(MonoClass* klass, const char* name);
ManagedMethodRef MakeManagedMethodRef(MonoMethod* method);
ManagedMethodRef ResolveVirtualMethod(MonoObject* object, ManagedMethodRef method);
inline bool ManagedMethodIsInstance(ManagedMethodRef method)
{
    return method.isInstance != 0;
}
const char* GetManagedMethodName(ManagedMethodRef method);
int32_t ManagedMethodParameterCount(ManagedMethodRef method);
MonoType* ManagedMethodReturnType(ManagedMethodRef method);
// Null for a negative index or one at or past the parameter count.
MonoType* ManagedMethodParameterType(ManagedMethodRef method, int32_t index);
bool ManagedMethodHasAttribute(ManagedMethodRef method, MonoClass* attributeClass);
MonoClass* ManagedMethodClass(ManagedMethodRef method);
// mono_runtime_invoke with the argument array; what the method throws lands in *exception.
MonoObject* InvokeManagedMethod(ManagedMethodRef method, void* object, void** arguments, MonoObject** exception);

// The runtime's pending loader error of a method whose signature cannot be loaded, logged as a managed
// exception.
void ReportManagedLoaderError();
