#pragma once

// The runtime access layer for objects, strings and arrays: forwarders named after the runtime
// function they call (a single jump through the function table), and the operations that add null
// handling, the current domain, the empty-string cases, UTF-8 conversion and direct reads and writes
// of managed object memory. Valid while the function table is filled; the calling thread must be
// attached to the runtime. Readers of managed memory trust their arguments: callers test null and
// bounds first. Managed string lengths and characters are Core's (ManagedStringAccess.h), and so is
// ManagedStringToUtf8, which the set-up points at ConvertManagedStringToUtf8.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// Forwarders.
MonoDomain* mono_domain_get();
MonoThread* mono_thread_current();
MonoThread* mono_thread_attach(MonoDomain* domain);
void mono_thread_detach(MonoThread* thread);
mono_bool mono_is_debugger_attached();
int32_t mono_gc_max_generation();
int64_t mono_gc_get_used_size();
int64_t mono_gc_get_heap_size();
MonoLivenessState* mono_velto_liveness_calculation_begin(MonoClass* filter, int32_t maxCount,
                                                         MonoLivenessRegisterFunction callback, void* userData,
                                                         MonoLivenessWorldFunction onWorldStart,
                                                         MonoLivenessWorldFunction onWorldStop);
void mono_velto_liveness_calculation_end(MonoLivenessState* state);
void mono_velto_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state);
void mono_velto_liveness_calculation_from_statics(MonoLivenessState* state);
void mono_add_internal_call(const char* name, const void* function);
MonoClass* mono_object_get_class(MonoObject* object);
uint32_t mono_object_get_size(MonoObject* object);
void mono_runtime_object_init(MonoObject* object);
void* mono_object_unbox(MonoObject* object);
MonoClass* mono_array_class_get(MonoClass* elementClass, uint32_t rank);
int32_t mono_array_element_size(MonoClass* arrayClass);
int32_t mono_class_array_element_size(MonoClass* elementClass);

// The runtime's own collection entry aborts when native code calls it on this runtime, so this one
// runs corlib's System.GC.Collect(int) (looked up on first use) on the calling thread.
void mono_gc_collect(int32_t generation);

bool HasCurrentManagedDomain();
// Safe on any thread, also one the runtime does not know.
bool IsCurrentThreadAttachedToRuntime();

// Objects.
// No constructor runs; null when the runtime creates nothing.
MonoObject* CreateManagedObject(MonoClass* klass);
MonoObject* CreateManagedObjectAndConstruct(MonoClass* klass, MonoObject** exception);
// Runs the parameterless constructor the object's class itself declares. A method whose signature
// cannot be loaded logs "Error looking up signature for method %s.%s" and is passed over; a class
// without such a constructor stores null into the slot. A thread the runtime does not know logs
// "Thread is not attached to scripting runtime" before anything else and leaves the slot as it was.
void RunDefaultConstructor(MonoObject* object, MonoObject** exception);
// That constructor of the class, looked up as RunDefaultConstructor does (with its signature message);
// null when the class declares none.
MonoMethod* FindDefaultConstructor(MonoClass* klass);
// Runs the constructor found before (null: the lookup of RunDefaultConstructor), with its thread rule.
void RunConstructor(MonoObject* object, MonoMethod* constructor, MonoObject** exception);
// The first field after the object header; inline, as every instance binding reads it.
inline void SetManagedObjectNativePointer(MonoObject* object, void* nativePointer)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kManagedObjectFieldOffset) = nativePointer;
}
inline void* GetManagedObjectNativePointer(MonoObject* object)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kManagedObjectFieldOffset);
}

// Boxing.
MonoObject* BoxManagedValue(MonoClass* klass, void* value);
// False for null and for an object that is not a boxed boolean.
bool UnboxManagedBoolean(MonoObject* object);
// -1 for null and for an object that is not a boxed 32-bit integer.
int32_t UnboxManagedInt32(MonoObject* object);

// Strings. Creation never returns null for a text the runtime rejects: it gives an empty string.
MonoString* CreateManagedString(const char* utf8);
MonoString* CreateManagedString(const EngineString& utf8);
// The emptiness test is the first byte, whatever the count.
MonoString* CreateManagedStringWithLength(const char* utf8, int32_t byteCount);
MonoString* CreateMonoStringFromUtf16(const uint16_t* text);
MonoString* CreateEmptyManagedString();
// printf-style into 5,120 bytes; longer output is cut to at most 5,119 bytes at a code-point boundary.
MonoString* FormatManagedString(const char* format, ...) __attribute__((format(printf, 1, 2)));
constexpr uint32_t kFormatManagedStringBufferSize = 5120;
// The length without a UTF-8 sequence that the end of the text cuts short.
uint32_t TrimSplitUtf8Tail(const char* text, uint32_t length);
// ASCII strings of up to 256 units are converted without the runtime.
EngineString ConvertManagedStringToUtf8(MonoString* string);
constexpr int32_t kManagedStringFastPathUnits = 256;
// Empty for null and for an object that is not a string; always through the runtime.
EngineString ManagedObjectToUtf8(MonoObject* object);

// Arrays.
inline uint32_t ManagedArrayLength(const MonoArray* array)
{
    return array != nullptr ? array->length : 0;
}
inline uint32_t ManagedArrayLengthUnchecked(const MonoArray* array)
{
    return array->length;
}
// 0 <= index < length is the caller's duty.
inline void* ManagedArrayElementAddress(MonoArray* array, int32_t index, int32_t elementSize)
{
    return reinterpret_cast<char*>(array) + offsetof(MonoArray, firstElement) + index * elementSize;
}
inline void* ManagedArrayElementAddress32(MonoArray* array, int32_t index)
{
    return ManagedArrayElementAddress(array, index, 4);
}
inline void* ManagedArrayFirstElementAddress(MonoArray* array)
{
    return &array->firstElement;
}
inline uint32_t ManagedArrayGetElement(MonoArray* array, int32_t index)
{
    return static_cast<uint32_t*>(ManagedArrayElementAddress32(array, index))[0];
}
// A plain store: the collector never moves objects and needs no barrier.
inline void ManagedArraySetElement(MonoArray* array, int32_t index, uint32_t value)
{
    static_cast<uint32_t*>(ManagedArrayElementAddress32(array, index))[0] = value;
}
inline void ManagedArraySetElement(MonoArray* array, int32_t index, MonoObject* value)
{
    static_cast<MonoObject**>(ManagedArrayElementAddress32(array, index))[0] = value;
}
// The element size does not influence the result: the runtime takes the layout from the class.
MonoArray* CreateManagedArray(MonoClass* elementClass, int32_t elementSize, uint32_t length);
MonoArray* CreateManagedArray2D(MonoClass* elementClass, int32_t elementSize, uint32_t length0, uint32_t length1);
MonoArray* CreateManagedArray3D(MonoClass* elementClass, int32_t elementSize, uint32_t length0, uint32_t length1,
                                uint32_t length2);
inline MonoArray* ManagedObjectAsArray(MonoObject* object)
{
    return reinterpret_cast<MonoArray*>(object);
}

// ECMA-335 type codes the layer tests.
constexpr int32_t kManagedTypeBoolean = 2;
constexpr int32_t kManagedTypeInt32 = 8;
constexpr int32_t kManagedTypeString = 14;
// The type code of the object's class.
int32_t ManagedObjectTypeCode(MonoObject* object);
