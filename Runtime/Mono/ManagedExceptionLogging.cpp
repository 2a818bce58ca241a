#include "Runtime/Mono/ManagedExceptionLogging.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"

#define g_Mono g_MonoFunctions

namespace
{
// The runtime's source-location record, as its debug interface lays it out.
struct DebugSourceLocation
{
    char* sourceFile;
    uint32_t row;
    uint32_t column;
    uint32_t ilOffset;
};

EngineString TakeRuntimeText(char* text)
{
    EngineString copy = text != nullptr ? EngineString(text) : EngineString();
    if (text != nullptr)
        g_Mono.mono_velto_g_free(text);
    return copy;
}
} // namespace

void LogManagedException(MonoObject* exception, InstanceID context, const char* prefix)
{
    ManagedExceptionInfo info;
    info.line = 0;
    if (exception != nullptr)
        GetManagedExceptionInfo(exception, info);
    // No separator: callers put their own after the prefix.
    EngineString message =
        prefix != nullptr && prefix[0] != '\0' ? FormatString("%s%s", prefix, info.message.c_str()) : info.message;
    LogEntry entry;
    entry.message = message.c_str();
    entry.handlerStackTrace = info.processedStackTrace.c_str();
    entry.stackTrace = info.fullStackTrace.c_str();
    entry.errorNumber = info.errorNumber;
    entry.file = info.file.c_str();
    entry.line = info.line;
    entry.mode = kLogModeManagedException;
    entry.instanceID = context;
    OutputLogEntry(entry);
}

MonoObject* CreateManagedObjectAndConstructOrLog(MonoClass* klass)
{
    MonoObject* exception = nullptr;
    MonoObject* object = CreateManagedObjectAndConstruct(klass, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, nullptr);
    return object;
}

void RunDefaultConstructorOrLog(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoObject* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, nullptr);
}

bool LookupManagedFrame(const void* address, ManagedFrameInfo& frame)
{
    if (GetMonoManager() == nullptr)
        return false;
    MonoDomain* domain = g_Mono.mono_domain_get();
    if (domain == nullptr)
        return false;
    MonoJitInfo* info = g_Mono.mono_jit_info_table_find(domain, const_cast<void*>(address));
    if (info == nullptr)
        return false;
    MonoMethod* method = g_Mono.mono_jit_info_get_method(info);
    if (method == nullptr)
        return false;
    frame.methodName = EngineString(g_Mono.mono_method_get_name(method));
    frame.methodFullName = TakeRuntimeText(g_Mono.mono_method_full_name(method, 1));
    MonoClass* klass = g_Mono.mono_method_get_class(method);
    const char* image = klass != nullptr ? g_Mono.mono_image_get_name(g_Mono.mono_class_get_image(klass)) : nullptr;
    frame.imageName = EngineString(image != nullptr ? image : "");
    const uint32_t offset = uint32_t(static_cast<const char*>(address) -
                                     static_cast<const char*>(g_Mono.mono_jit_info_get_code_start(info)));
    auto* location =
        reinterpret_cast<DebugSourceLocation*>(g_Mono.mono_debug_lookup_source_location(method, offset, domain));
    if (location != nullptr)
    {
        frame.sourceFile = EngineString(location->sourceFile != nullptr ? location->sourceFile : "");
        frame.line = int32_t(location->row);
        g_Mono.mono_debug_free_source_location(reinterpret_cast<MonoDebugSourceLocation*>(location));
    }
    return true;
}
