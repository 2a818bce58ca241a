#pragma once

// The managed runtime's handles as the engine sees them: opaque records owned by the runtime, never
// freed or counted by engine code. Only the object layout below is read directly.

#include "Runtime/Core/Text/ManagedStringAccess.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct MonoDomain;
struct MonoAssembly;
struct MonoAssemblyName;
struct MonoImage;
struct MonoClass;
struct MonoMethod;
struct MonoMethodSignature;
struct MonoClassField;
struct MonoProperty;
struct MonoType;
struct MonoThread;
struct MonoVTable;
struct MonoJitInfo;
struct MonoDebugSourceLocation;
struct MonoCustomAttrInfo;
struct MonoError;
struct MonoDlFallbackHandler;
struct MonoLivenessState;

using mono_bool = int32_t;
using MonoGCHandle = uint32_t;

// Two header words (type information, synchronisation) before the first instance field.
struct MonoObject
{
    void* vtable;
    void* synchronisation;
};
static_assert(sizeof(MonoObject) == 8, "managed object header");

// The string layout is Core's: length at byte 8, UTF-16 units from byte 12.
using MonoString = ManagedString;

struct MonoArray
{
    MonoObject object;
    void* bounds;
    uint32_t length;
    // Element 0; 8-byte elements are aligned by the runtime to this same offset on 32-bit x86.
    uint32_t firstElement;
};
static_assert(offsetof(MonoArray, length) == 12 && offsetof(MonoArray, firstElement) == 16, "managed array layout");

using MonoException = MonoObject;
using MonoReflectionType = MonoObject;
using MonoReflectionMethod = MonoObject;
using MonoReflectionAssembly = MonoObject;

// Offset of the first instance field, where a wrapper keeps its engine object and a box its value.
constexpr size_t kManagedObjectFieldOffset = sizeof(MonoObject);

using MonoDlFallbackLoadFunction = void* (*)(const char* name, int flags, char** error, void* userData);
using MonoDlFallbackSymbolFunction = void* (*)(void* handle, const char* name, char** error, void* userData);
using MonoDlFallbackCloseFunction = void* (*)(void* handle, void* userData);
using MonoFindPluginFunction = const char* (*)(const char* name);
using MonoCoreClrPlatformFunction = mono_bool (*)(const char* imageName);
using MonoUnhandledExceptionHook = void (*)(MonoObject* exception, void* userData);
using MonoStackWalkFunction = mono_bool (*)(MonoMethod* method, int32_t nativeOffset, int32_t ilOffset,
                                            mono_bool managed, void* userData);
using MonoAssemblyForeachFunction = void (*)(void* assembly, void* userData);
using MonoBreakPolicyFunction = int (*)(MonoMethod* method);
using MonoVprintfFunction = void (*)(const char* format, va_list args);
using MonoLivenessRegisterFunction = void (*)(MonoObject** objects, int32_t count, void* userData);
using MonoLivenessWorldFunction = void (*)();
