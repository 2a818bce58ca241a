#pragma once

// Managed exceptions raised by native code that scripts call, and the text of a thrown managed
// exception. The runtime's own raise unwinds native frames without running C++ destructors, so a
// raiser here throws a C++ ManagedExceptionThrow instead; the thunk every internal call is registered
// through (RegisterInternalCall, MakeInternalCallThunk) catches it, hands the exception to the runtime
// as pending and returns a zero value, and the runtime raises it once the call is back in managed code.
// A raise therefore never crosses the binding call it happens in.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <type_traits>

// What a raiser throws; only the internal-call thunk catches it.
struct ManagedExceptionThrow
{
    MonoException* exception;
};

// Messages are formatted into this many bytes; longer ones are cut at a code point to at most one less.
constexpr uint32_t kManagedExceptionMessageBufferSize = 5120;

// Raisers: none returns.
[[noreturn]] void RaiseNullReferenceForWrapper(MonoObject* wrapper);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNotImplementedException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// VeltoEngine.VeltoException of the engine assembly.
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseObjectDisposedException(MonoString* first, MonoString* second);
// Throws the given exception object the same way.
[[noreturn]] void mono_raise_exception(MonoException* exception);

// Creators: the exception object, not raised.
MonoException* CreateManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
MonoException* CreateManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
MonoException* CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
MonoException* CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
MonoException* CreateNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
MonoException* CreateIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
MonoException* CreateArgumentNullException(const char* parameterName);

// The pointer itself, or a NullReferenceException "(null)".
template <typename T>
T* RequireNonNull(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}

// The engine assembly's image, where VeltoException lives; the script manager sets it when it loads
// the engine assembly (null while none is loaded).
void SetManagedEngineImage(MonoImage* image);
MonoImage* GetManagedEngineImage();

// The thunk's catch side: hands the exception to the runtime as pending.
void SetPendingManagedException(MonoException* exception);
// Any other C++ exception in a binding: logged, then pending as System.Exception with its text.
void SetPendingManagedExceptionForNativeError(const char* what);

namespace detail
{
template <auto Function, typename Signature>
struct InternalCallThunk;

template <auto Function, typename Result, typename... Args>
struct InternalCallThunk<Function, Result (*)(Args...)>
{
    static Result Call(Args... args)
    {
        try
        {
            return Function(args...);
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            SetPendingManagedException(thrown.exception);
        }
        catch (const std::exception& error)
        {
            SetPendingManagedExceptionForNativeError(error.what());
        }
        catch (...)
        {
            SetPendingManagedExceptionForNativeError("unknown native exception");
        }
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};
} // namespace detail

// The entry the runtime calls for Function: no C++ exception leaves it.
template <auto Function>
const void* MakeInternalCallThunk()
{
    return reinterpret_cast<const void*>(&detail::InternalCallThunk<Function, decltype(Function)>::Call);
}
void RegisterInternalCallThunk(const char* name, const void* thunk);
// Registers Function under its managed name ("Namespace.Class::Method") through its thunk.
template <auto Function>
void RegisterInternalCall(const char* name)
{
    RegisterInternalCallThunk(name, MakeInternalCallThunk<Function>());
}

// One log entry for a managed exception: through the installed exception logger, else as
// LogManagedException with no context and no prefix.
void ReportManagedException(MonoObject* exception);

// What GetManagedExceptionInfo fills; the fields of a log entry.
struct ManagedExceptionInfo
{
    EngineString message;
    EngineString processedStackTrace;
    EngineString fullStackTrace;
    int32_t errorNumber = 0;
    EngineString file;
    int32_t line = -1;
};

// The engine assembly's StackTraceUtility methods the exception text uses; null while not found.
struct StackTraceUtilityMethods
{
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
};
void SetStackTraceUtilityMethods(const StackTraceUtilityMethods& methods);
const StackTraceUtilityMethods& GetStackTraceUtilityMethods();

// Message, stack traces, file and line of the exception; the caller initialises the record. A failure of
// the managed extraction logs one error and leaves the record as it was.
void GetManagedExceptionInfo(MonoObject* exception, ManagedExceptionInfo& info);
// The first "(at " marker's path (with '/') up to the next ':' and the number after it; nothing changes
// without a marker, without a colon, for texts of 3 characters or fewer or without a file system.
void ExtractSourceLocation(const EngineString& stackTrace, int32_t& line, EngineString& file);
// The engine assembly's rewrite of a stack trace; the output is left alone when it is not available.
void PostprocessStackTraceText(const EngineString& text, EngineString& output);
