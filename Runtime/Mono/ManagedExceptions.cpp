#include "Runtime/Mono/ManagedExceptions.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define g_Mono g_MonoFunctions

namespace
{
MonoImage* g_EngineImage = nullptr;
StackTraceUtilityMethods g_StackTraceUtility;

// Formats into the caller's stack buffer; an over-long message is cut at a code point.
void FormatMessage(char (&buffer)[kManagedExceptionMessageBufferSize], const char* format, va_list args)
{
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
    {
        buffer[0] = '\0';
        return;
    }
    const uint32_t length = uint32_t(written) < sizeof(buffer) ? uint32_t(written) : sizeof(buffer) - 1;
    buffer[TrimSplitUtf8Tail(buffer, length)] = '\0';
}

[[noreturn]] void Throw(MonoException* exception)
{
    throw ManagedExceptionThrow{exception};
}

[[noreturn]] void RaiseFromImage(MonoImage* image, const char* nameSpace, const char* className, const char* format,
                                 va_list args)
{
    char message[kManagedExceptionMessageBufferSize];
    FormatMessage(message, format, args);
    Throw(g_Mono.mono_exception_from_name_msg(image, nameSpace, className, message));
}
} // namespace

void SetManagedEngineImage(MonoImage* image)
{
    g_EngineImage = image;
}
MonoImage* GetManagedEngineImage()
{
    return g_EngineImage;
}

MonoException* CreateManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args)
{
    char message[kManagedExceptionMessageBufferSize];
    FormatMessage(message, format, args);
    return g_Mono.mono_exception_from_name_msg(g_Mono.mono_get_corlib(), nameSpace, className, message);
}

MonoException* CreateManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoException* exception = CreateManagedExceptionV(nameSpace, className, format, args);
    va_end(args);
    return exception;
}

#define VELTO_SYSTEM_CREATOR(function, className)                                                                      \
    MonoException* function(const char* format, ...)                                                                   \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        MonoException* exception = CreateManagedExceptionV("System", className, format, args);                         \
        va_end(args);                                                                                                  \
        return exception;                                                                                              \
    }
VELTO_SYSTEM_CREATOR(CreateArgumentException, "ArgumentException")
VELTO_SYSTEM_CREATOR(CreateInvalidOperationException, "InvalidOperationException")
VELTO_SYSTEM_CREATOR(CreateNullReferenceException, "NullReferenceException")
VELTO_SYSTEM_CREATOR(CreateIndexOutOfRangeException, "IndexOutOfRangeException")
#undef VELTO_SYSTEM_CREATOR

MonoException* CreateArgumentNullException(const char* parameterName)
{
    return g_Mono.mono_get_exception_argument_null(parameterName);
}

void RaiseManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args)
{
    RaiseFromImage(g_Mono.mono_get_corlib(), nameSpace, className, format, args);
}

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedExceptionV(nameSpace, className, format, args);
}

void RaiseSystemException(const char* className, const char* format, va_list args)
{
    RaiseManagedExceptionV("System", className, format, args);
}

#define VELTO_SYSTEM_RAISER(function, nameSpace, className)                                                            \
    void function(const char* format, ...)                                                                             \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        RaiseManagedExceptionV(nameSpace, className, format, args);                                                    \
    }
VELTO_SYSTEM_RAISER(RaiseNullReferenceException, "System", "NullReferenceException")
VELTO_SYSTEM_RAISER(RaiseArgumentException, "System", "ArgumentException")
VELTO_SYSTEM_RAISER(RaiseInvalidOperationException, "System", "InvalidOperationException")
VELTO_SYSTEM_RAISER(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
VELTO_SYSTEM_RAISER(RaiseNotImplementedException, "System", "NotImplementedException")
VELTO_SYSTEM_RAISER(RaiseInvalidCastException, "System", "InvalidCastException")
VELTO_SYSTEM_RAISER(RaiseSecurityException, "System.Security", "SecurityException")
#undef VELTO_SYSTEM_RAISER

void RaiseNullReferenceForWrapper(MonoObject*)
{
    Throw(g_Mono.mono_exception_from_name_msg(g_Mono.mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseEngineException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFromImage(g_EngineImage, "VeltoEngine", "VeltoException", format, args);
}

void RaiseArgumentNullException(const char* parameterName)
{
    Throw(g_Mono.mono_get_exception_argument_null(parameterName));
}

void RaiseObjectDisposedException(MonoString* first, MonoString* second)
{
    Throw(g_Mono.mono_exception_from_name_two_strings(g_Mono.mono_get_corlib(), "System", "ObjectDisposedException",
                                                      first, second));
}

void mono_raise_exception(MonoException* exception)
{
    Throw(exception);
}

void SetPendingManagedException(MonoException* exception)
{
    g_Mono.mono_runtime_set_pending_exception(exception, 1);
}

void SetPendingManagedExceptionForNativeError(const char* what)
{
    EngineString message = FormatString("Native exception in a script binding: %s", what);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    SetPendingManagedException(CreateManagedException("System", "Exception", "%s", what));
}

void RegisterInternalCallThunk(const char* name, const void* thunk)
{
    g_Mono.mono_add_internal_call(name, thunk);
}

void SetStackTraceUtilityMethods(const StackTraceUtilityMethods& methods)
{
    g_StackTraceUtility = methods;
}
const StackTraceUtilityMethods& GetStackTraceUtilityMethods()
{
    return g_StackTraceUtility;
}

void ExtractSourceLocation(const EngineString& stackTrace, int32_t& line, EngineString& file)
{
    if (GetVirtualFileSystem() == nullptr || stackTrace.size() <= 3)
        return;
    const char* text = stackTrace.c_str();
    const char* marker = std::strstr(text, "(at ");
    if (marker == nullptr)
        return;
    const char* pathStart = marker + 4;
    const char* colon = std::strchr(pathStart, ':');
    if (colon == nullptr)
        return;
    EngineString path(pathStart, uint32_t(colon - pathStart));
    ConvertBackslashesToSlashes(path);
    file = path;
    line = int32_t(std::strtol(colon + 1, nullptr, 10));
}

void PostprocessStackTraceText(const EngineString& text, EngineString& output)
{
    MonoMethod* method = g_StackTraceUtility.postprocessStacktrace;
    if (method == nullptr)
        return;
    ManagedMethodCall call(ManagedMethodRef{method, 0});
    call.m_LogException = false;
    call.AddString(CreateManagedString(text));
    call.AddBoolean(1);
    MonoObject* exception = nullptr;
    MonoObject* result = call.Invoke(&exception);
    if (exception == nullptr)
        output = ManagedStringToUtf8(reinterpret_cast<MonoString*>(result));
}

namespace
{
EngineString TakeUtf8(char* text)
{
    EngineString copy = text != nullptr ? EngineString(text) : EngineString();
    g_Mono.mono_velto_g_free(text);
    return copy;
}
} // namespace

void GetManagedExceptionInfo(MonoObject* exception, ManagedExceptionInfo& info)
{
    MonoObject* thrown = nullptr;
    MonoString* messageSlot = nullptr;
    MonoString* stackTraceSlot = nullptr;
    // The first exception logged after the engine assembly loaded may build the cached record, which
    // publishes the two StackTraceUtility methods.
    GetCachedManagedClasses();
    MonoMethod* extract = g_StackTraceUtility.extractStringFromExceptionInternal;
    if (extract != nullptr)
    {
        ManagedMethodCall call(ManagedMethodRef{extract, 0});
        call.m_LogException = false;
        call.AddObject(exception);
        call.AddReference(&messageSlot);
        call.AddReference(&stackTraceSlot);
        call.Invoke(&thrown);
        if (thrown != nullptr)
        {
            EngineString error = FormatString("Couldn't extract exception string from exception (another exception of "
                                              "class '%s' was thrown while processing the stack trace)",
                                              g_Mono.mono_class_get_name(g_Mono.mono_object_get_class(thrown)));
            LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeError);
            return;
        }
    }
    EngineString message = messageSlot != nullptr ? TakeUtf8(g_Mono.mono_string_to_utf8(messageSlot)) : EngineString();
    int32_t line = -1;
    EngineString file;
    EngineString processed;
    EngineString full;
    if (stackTraceSlot != nullptr)
    {
        full = TakeUtf8(g_Mono.mono_string_to_utf8(stackTraceSlot));
        if (!full.empty())
        {
            PostprocessStackTraceText(full, processed);
            ExtractSourceLocation(processed, line, file);
        }
    }
    info.message = message;
    info.processedStackTrace = processed;
    info.fullStackTrace = full;
    info.errorNumber = 0;
    info.file = file;
    info.line = line;
}

void ReportManagedException(MonoObject* exception)
{
    if (exception == nullptr)
        return;
    if (IManagedExceptionLogger* logger = InterfaceSlot<IManagedExceptionLogger>::Get())
    {
        logger->LogUnhandledException(exception);
        return;
    }
    LogManagedException(exception, 0, nullptr);
}
