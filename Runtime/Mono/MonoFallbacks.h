#pragma once

// The engine's own versions of the runtime functions that Debian's build of the runtime does not
// export. Each keeps the contract its callers rely on; LoadMonoFunctions puts one into the table when
// the library lacks the function. They call the runtime only through the table.

#include "Runtime/Mono/MonoTypes.h"

namespace MonoFallbacks
{
#define MONO_DECLARE_Required(returnType, name, parameters)
#define MONO_DECLARE_Unused(returnType, name, parameters)
#define MONO_DECLARE_Fallback(returnType, name, parameters) returnType name parameters;
#define MONO_FUNCTION(kind, returnType, name, parameters) MONO_DECLARE_##kind(returnType, name, parameters)
#include "Runtime/Mono/MonoFunctionList.h"
#undef MONO_FUNCTION
#undef MONO_DECLARE_Required
#undef MONO_DECLARE_Unused
#undef MONO_DECLARE_Fallback
} // namespace MonoFallbacks

// mono_velto_jit_cleanup's fallback runs the runtime's full clean-up only when switched on: it adds
// over a second to every shutdown and reports a thread-parking time-out, and the process exits
// cleanly without it. Off by default.
void SetMonoJitCleanupEnabled(bool enabled);
bool IsMonoJitCleanupEnabled();

// The class and method whose signature the runtime could not load, for the loader-error fallback's
// TypeLoadException. Per thread; set by the code that met the failure.
void NoteManagedSignatureFailure(MonoMethod* method);

// The fallback of mono_assembly_name_parse cannot fill caller storage of a size only the runtime
// knows: its result argument is a MonoAssemblyName** that receives a record of mono_assembly_name_new,
// freed with mono_assembly_name_free. ParseManagedAssemblyName hides the difference.
MonoAssemblyName* ParseManagedAssemblyName(const char* name);
void FreeManagedAssemblyName(MonoAssemblyName* name);

// Class and method flag bits of the metadata.
constexpr uint32_t kManagedTypeAttributeInterface = 0x20;
constexpr uint32_t kManagedTypeAttributeAbstract = 0x80;
constexpr uint32_t kManagedFieldAttributeStatic = 0x10;
// Type code of a generic instance.
constexpr int32_t kManagedTypeGenericInstance = 0x15;
