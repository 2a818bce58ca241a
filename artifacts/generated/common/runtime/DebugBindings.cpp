// VeltoEngine.DebugLogHandler and VeltoEngine.Debug: the road of every script log call and logged
// script exception into the engine's log, the build's debug flag, the log file, and the editor and
// developer-console features the player does not have (answered as absent).

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Objects/Object.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

namespace
{
// Where script log entries say they come from.
constexpr const char* kScriptLogFile = "artifacts/generated/common/runtime/DebugBindings.gen";
constexpr int32_t kScriptLogLine = 51;
// Marks an entry as made by a script.
constexpr LogMode kLogModeFromScript = 0x4000;

LogMode ScriptLogMode(int32_t logType)
{
    switch (logType)
    {
    case 0:
        return 0x100 | kLogModeFromScript;
    case 2:
        return 0x200 | kLogModeFromScript;
    case 3:
        return 0x400 | kLogModeFromScript;
    case 4:
        return 0x20000 | kLogModeFromScript;
    default:
        // Asserts, and any value a script made up.
        return 0x200000 | kLogModeFromScript;
    }
}

// The context's id on the main thread only: elsewhere the object may be going away under the caller.
InstanceID ContextID(MonoObject* context)
{
    if (context == nullptr || !IsMainThread())
        return 0;
    Object* object = NativeObjectOf(context);
    return object != nullptr ? object->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_Log(int32_t level, MonoString* msg, MonoObject* obj)
{
    const InstanceID context = ContextID(obj);
    const EngineString message = ToEngineString(msg);
    LogMessage(message.c_str(), 0, kScriptLogFile, kScriptLogLine, ScriptLogMode(level), context, 0, 0);
}

void DebugLogHandler_Internal_LogException(MonoObject* exception, MonoObject* obj)
{
    LogManagedException(exception, ContextID(obj), nullptr);
}

// The player draws no debug lines and has no debugger break.
void Debug_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, ColorRGBA*, float, ManagedBool) {}
void Debug_Break() {}
void Debug_DebugBreak() {}

// The developer console belongs to the immediate-mode GUI module, which this player does not have.
void Debug_ClearDeveloperConsole() {}
ManagedBool Debug_get_developerConsoleVisible()
{
    return 0;
}
void Debug_set_developerConsoleVisible(ManagedBool) {}

ManagedBool Debug_get_isDebugBuild()
{
    return ToManagedBool(GetPlayerBindingServices().IsDebugBuild());
}

// The log file in the desktop's opener; no log file hands over the empty path.
void Debug_OpenConsoleFile()
{
    LaunchApplication(GetLogFilePath());
}

// No diagnostic switches in the player.
MonoArray* Debug_GetDiagnosticSwitches()
{
    return nullptr;
}
void Debug_SetDiagnosticSwitch(MonoString*, MonoObject*, ManagedBool) {}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterDebugBindings, VELTO_DEBUG_BINDINGS)
