// VeltoEngine.Application and VeltoEngine.WeakListenerBindings: quitting, scene availability, the
// player's state and platform, the command line, folders, identity and version texts, URLs, crash
// testing, log forwarding and stack-trace settings, the loading priority and user authorization. Every
// entry is static and raises nothing; they read or change state the player, the loaders and the log
// own.

#include "artifacts/generated/common/runtime/ApplicationBindings.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/VersionTexts.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/PlayMode.h"
#include "Runtime/Objects/SystemInfo/RuntimePlatform.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/System/ApplicationLauncher.h"
#include "Runtime/Platform/Linux/System/SystemLanguage.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"
#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

#include <csignal>
#include <cstdlib>

void ForwardLogMessageToScripts(const LogEntry& entry, LogKind kind, bool isMainThread)
{
    // A thread the runtime does not know has no domain: no script runs there.
    if (GetMonoManager() == nullptr || mono_domain_get() == nullptr)
        return;
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    if (classes == nullptr || classes->application_CallLogCallback.IsNull())
        return;
    ManagedMethodCall call(classes->application_CallLogCallback);
    call.AddString(entry.message != nullptr ? entry.message : "");
    call.AddString(entry.stackTrace != nullptr ? entry.stackTrace : "");
    call.AddInt(int32_t(kind));
    call.AddBoolean(isMainThread ? 1 : 0);
    // A throwing handler is logged by the call; this thread's dispatch drops that entry.
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
}

UserAuthorizationOperation* CreateUserAuthorizationOperation()
{
    return VELTO_NEW_ALIGNED(UserAuthorizationOperation, kLabelDefault, 16)();
}

namespace
{
int32_t SceneCount()
{
    IBuildSettings* settings = GetBuildSettingsInterface();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

bool IsBuildSceneIndex(int32_t index)
{
    return index >= 0 && index < SceneCount();
}

// The method handles' array behind the handle: an IntPtr[], else null.
MonoArray* MethodHandleArray(int32_t handle)
{
    if (handle == 0)
        return nullptr;
    MonoObject* target = g_MonoFunctions.mono_gchandle_get_target(MonoGCHandle(handle));
    if (target == nullptr)
        return nullptr;
    MonoClass* handles = mono_array_class_get(GetCorlibClasses().intPtr, 1);
    return mono_object_get_class(target) == handles ? ManagedObjectAsArray(target) : nullptr;
}

// Each method on the target with the arguments; one that throws is logged and the next still runs.
void WeakListenerBindings_InvokeCallbacks(MonoObject* target, int32_t gchandle, MonoArray* parameters)
{
    if (target == nullptr)
        return;
    MonoArray* methods = MethodHandleArray(gchandle);
    const uint32_t count = ManagedArrayLength(methods);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* method = reinterpret_cast<MonoMethod*>(uintptr_t(ManagedArrayGetElement(methods, int32_t(i))));
        if (method == nullptr)
            continue;
        MonoObject* exception = nullptr;
        g_MonoFunctions.mono_runtime_invoke_array(method, target, parameters, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0, "Error Invoking VeltoEvent");
    }
}

// Quitting: the two flags the main loop reads after the frame.
void Application_Quit()
{
    if (InputManager* input = GetInputManager())
        input->RequestQuit();
}

void Application_CancelQuit()
{
    if (InputManager* input = GetInputManager())
        input->CancelQuit();
}

void Application_Unload()
{
    LogMessage("Application.Unload is only supported on iOS, Android and Windows Store apps.", 0, __FILE__, __LINE__,
               kLogModeWarning);
}

// Scenes and loading.
ManagedBool Application_get_isLoadingLevel()
{
    return ToManagedBool(GetPreloadManager().IsLoadingAnything());
}

// The whole game is on disk: every scene is there.
float Application_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int32_t levelIndex)
{
    return IsBuildSceneIndex(levelIndex) ? 1.0f : 0.0f;
}

int32_t Application_get_streamedBytes()
{
    return 0;
}

ManagedBool Application_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    const EngineString name = ToEngineString(levelName);
    IBuildSettings* settings = GetBuildSettingsInterface();
    if (settings != nullptr && settings->FindSceneIndex(name) >= 0)
        return 1;
    return ToManagedBool(IsSceneInLoadedAssetBundle(name));
}

ManagedBool Application_CanStreamedLevelBeLoaded(int32_t levelIndex)
{
    return ToManagedBool(IsBuildSceneIndex(levelIndex));
}

// Player state and platform.
ManagedBool Application_get_isPlaying()
{
    return ToManagedBool(IsPlayModeActive());
}

ManagedBool Application_get_isFocused()
{
    return ToManagedBool(GetPlayerBindingServices().IsFocused());
}

ManagedBool Application_get_runInBackground()
{
    return ToManagedBool(GetPlayerBindingServices().GetRunInBackground());
}

void Application_set_runInBackground(ManagedBool value)
{
    GetPlayerBindingServices().SetRunInBackground(FromManagedBool(value));
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t value)
{
    SetTargetFrameRate(value);
}

ManagedBool Application_get_isEditor()
{
    return 0;
}

ManagedBool Application_get_isWebPlayer()
{
    const RuntimePlatform platform = GetRuntimePlatform();
    return ToManagedBool(platform == 3 || platform == 5);
}

int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}

MonoArray* Application_GetBuildTags()
{
    const std::vector<EngineString> tags = GetPlayerBindingServices().GetBuildTags();
    MonoArray* array = CreateManagedArray(GetCorlibClasses().string, sizeof(MonoString*), uint32_t(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i)
        ManagedArraySetElement(array, int32_t(i), reinterpret_cast<MonoObject*>(ToManagedString(tags[i])));
    return array;
}

void Application_SetBuildTags(MonoArray* buildTags)
{
    std::vector<EngineString> tags;
    const uint32_t count = ManagedArrayLength(buildTags);
    tags.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* tag = reinterpret_cast<MonoString*>(uintptr_t(ManagedArrayGetElement(buildTags, int32_t(i))));
        tags.push_back(ToEngineString(tag));
    }
    GetPlayerBindingServices().SetBuildTags(tags);
}

MonoString* Application_get_buildGUID()
{
    return ToManagedString(FormatGUID(GetPlayerBindingServices().GetBuildGUID()));
}

ManagedBool Application_get_isBatchmode()
{
    return ToManagedBool(RunsInBatchMode());
}

ManagedBool Application_get_isTestRun()
{
    return ToManagedBool(IsTestRun());
}

ManagedBool Application_get_isHumanControllingUs()
{
    return ToManagedBool(IsInteractiveSession());
}

ManagedBool Application_HasARGV(MonoString* name)
{
    return ToManagedBool(HasCommandLineArgument(ToEngineString(name)));
}

MonoString* Application_GetValueForARGV(MonoString* name)
{
    const EngineString option = ToEngineString(name);
    if (!HasCommandLineArgument(option))
        return ToManagedString("");
    return ToManagedString(GetCommandLineArgumentValue(option));
}

// A null or destroyed object is no error here.
void Application_DontDestroyOnLoad(MonoObject* target)
{
    Object* object = NativeObjectOf(target);
    SceneManager* scenes = GetSceneManager();
    if (object != nullptr && scenes != nullptr)
        scenes->DontDestroyOnLoad(object);
}

// Folders, identity and build information.
MonoString* Application_get_dataPath()
{
    return ToManagedString(GetDataPath());
}

MonoString* Application_get_streamingAssetsPath()
{
    return ToManagedString(GetStreamingAssetsPath());
}

MonoString* Application_get_persistentDataPath()
{
    return ToManagedString(GetPersistentDataPath());
}

MonoString* Application_get_temporaryCachePath()
{
    return ToManagedString(GetTemporaryCachePath());
}

// Nothing in this player is given a source value or an absolute URL.
MonoString* Application_get_srcValue()
{
    return ToManagedString("");
}

MonoString* Application_get_absoluteURL()
{
    return ToManagedString("");
}

void Application_Internal_ExternalCall(MonoString* script)
{
    const EngineString text = ToEngineString(script);
    LogMessage(FormatString("External Call: %s", text.c_str()).c_str(), 0, __FILE__, __LINE__, kLogModeLog);
}

MonoString* Application_get_veltoVersion()
{
    return ToManagedString(GetVersionText());
}

MonoString* Application_get_version()
{
    return ToManagedString(GetPlayerBindingServices().GetApplicationVersion());
}

MonoString* Application_get_installerName()
{
    return ToManagedString(GetPlayerBindingServices().GetInstallerName());
}

MonoString* Application_get_identifier()
{
    return ToManagedString(GetPlayerBindingServices().GetIdentifier());
}

int32_t Application_get_installMode()
{
    return GetPlayerBindingServices().GetInstallMode();
}

int32_t Application_get_sandboxType()
{
    return GetPlayerBindingServices().GetSandboxType();
}

MonoString* Application_get_productName()
{
    return ToManagedString(GetPlayerBindingServices().GetProductName());
}

MonoString* Application_get_companyName()
{
    return ToManagedString(GetPlayerBindingServices().GetCompanyName());
}

MonoString* Application_get_cloudProjectId()
{
    return ToManagedString(GetPlayerBindingServices().GetCloudProjectId());
}

ManagedBool Application_RequestAdvertisingIdentifierAsync(MonoObject* delegateMethod)
{
    return ToManagedBool(GetPlayerBindingServices().RequestAdvertisingIdentifierAsync(delegateMethod));
}

// URLs and the web.
ManagedBool Application_get_webSecurityEnabled()
{
    return 0;
}

MonoString* Application_get_webSecurityHostUrl()
{
    return ToManagedString("");
}

void Application_OpenURL(MonoString* url)
{
    OpenURL(ToEngineString(url));
}

// Crash testing: 0 a crash through the crash handler, 1 a fatal error in the log, 2 an abort.
void Application_ForceCrash(int32_t mode)
{
    switch (mode)
    {
    case 0:
        PrintToConsole("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
        std::raise(SIGSEGV);
        break;
    case 1:
        LogMessage("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogModeFatalError);
        break;
    case 2:
        std::abort();
    default:
        break;
    }
}

int32_t Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

// Logging.
void Application_SetLogCallbackDefined(ManagedBool defined)
{
    if (FromManagedBool(defined))
        AddLogCallbackOnce(&ForwardLogMessageToScripts);
    else
        RemoveLogCallback(&ForwardLogMessageToScripts);
}

int32_t Application_get_stackTraceLogType()
{
    return int32_t(GetStackTraceLogType(int32_t(LogKind::Log)));
}

void Application_set_stackTraceLogType(int32_t value)
{
    SetStackTraceLogType(int32_t(LogKind::Log), StackTraceLogType(value));
}

int32_t Application_GetStackTraceLogType(int32_t logType)
{
    return int32_t(GetStackTraceLogType(logType));
}

void Application_SetStackTraceLogType(int32_t logType, int32_t stackTraceType)
{
    SetStackTraceLogType(logType, StackTraceLogType(stackTraceType));
}

int32_t Application_get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetBackgroundLoadingPriority();
}

void Application_set_backgroundLoadingPriority(int32_t value)
{
    GetPreloadManager().SetBackgroundLoadingPriority(value);
}

// Reachable through the local area network, as the desktop assumes.
int32_t Application_get_internetReachability()
{
    return 2;
}

// The managed operation owns the one reference the operation is made with.
MonoObject* Application_RequestUserAuthorization(int32_t)
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    if (classes == nullptr || classes->asyncOperation == nullptr)
        return nullptr;
    MonoObject* wrapper = CreateManagedObject(classes->asyncOperation);
    if (wrapper == nullptr)
        return nullptr;
    SetManagedObjectNativePointer(wrapper, CreateUserAuthorizationOperation());
    return wrapper;
}

ManagedBool Application_HasUserAuthorization(int32_t)
{
    return 1;
}

ManagedBool Application_get_submitAnalytics()
{
    return ToManagedBool(GetPlayerBindingServices().GetSubmitAnalytics());
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterApplicationBindings, VELTO_APPLICATION_BINDINGS)
