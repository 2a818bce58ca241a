#pragma once

// A managed exception becomes one log entry of the exception kind: its message (after an optional
// prefix), both stack traces, the throwing frame's file and line, and the engine object in whose
// service the managed call ran. Also the constructing creation that logs a throwing constructor, and
// the lookup of a native code address in the runtime's compiled managed code, for crash back-traces.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

// The exception bit with the error bit: classified as an exception, since that bit is tested first.
constexpr LogMode kLogModeManagedException = 0x20100;

// Never raises. A failed text extraction still writes the entry, with empty texts.
void LogManagedException(MonoObject* exception, InstanceID context, const char* prefix);

// The object with its parameterless constructor run; a throwing constructor is logged with no context
// and the object, constructed in part, is still returned.
MonoObject* CreateManagedObjectAndConstructOrLog(MonoClass* klass);

// RunDefaultConstructor with the exception logged as by LogManagedException without context; nothing
// for null.
void RunDefaultConstructorOrLog(MonoObject* object);

// What LookupManagedFrame fills; the caller owns it.
struct ManagedFrameInfo
{
    int32_t line = 0;
    EngineString sourceFile;
    EngineString methodName;
    EngineString methodFullName;
    EngineString imageName;
};

// True when the address lies in compiled managed code of the current domain; the names are stored then,
// and the file and line when the runtime has debug information (else they stay as they were).
bool LookupManagedFrame(const void* address, ManagedFrameInfo& frame);
