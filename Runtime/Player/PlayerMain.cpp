#include "Runtime/Player/PlayerMain.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/NumberConversion.h"
#include "Runtime/Core/Threads/RunningThreads.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Files/CleanedLogFile.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/BootConfig/BootConfigData.h"
#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Platform/Linux/ScriptingRuntimePaths.h"
#include "Runtime/Platform/Linux/SingleInstanceLock.h"
#include "Runtime/Platform/Linux/System/SystemServicesSetup.h"
#include "Runtime/Platform/Linux/UserFolders.h"
#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/CorePlayerLoopSteps.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerMainLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PluginPreloading.h"
#include "Runtime/Player/StaticRegistration.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
bool s_EarlyInitialized = false;

const char kFullscreenKey[] = "Screenmanager Is Fullscreen mode";
const char kWidthKey[] = "Screenmanager Resolution Width";
const char kHeightKey[] = "Screenmanager Resolution Height";
const char kMonitorKey[] = "VeltoSelectMonitor";

// An option's integer; -1 (not given) when absent or empty.
int32_t OptionInt(const char* name)
{
    EngineString value = GetCommandLineArgumentValue(EngineString(name));
    return value.empty() ? -1 : ParseInt(value.c_str());
}

// The working directory of any length; empty when it cannot be read.
std::string WorkingDirectory()
{
    std::string buffer(1024, '\0');
    for (;;)
    {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.c_str());
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string ReadLinkTarget(const std::string& path)
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0)
        return std::string();
    buffer.resize(size_t(length));
    return buffer;
}

// What start-up started, so that a failure tears it down in reverse.
struct StartedParts
{
    bool platform = false;
    bool mono = false;
    bool engine = false;
};

// Kept from start-up to the end of main: what started, and the single-instance lock, which lives as long.
StartedParts s_Started;
std::unique_ptr<SingleInstanceLock> s_InstanceLock;

int FinishWithStatus(StartedParts& started, int status)
{
    // A failed start-up writes no preferences.
    if (started.engine)
        PlayerTearDown();
    else if (started.mono)
        ShutdownMono();
    RemovePlayerMainLoopServices();
    ClearPlayerLoopCallbacks();
    if (started.platform)
        ShutdownSDL();
    ReportThreadsStillRunning();
    // Last, so that every log line until here still carries its native stack; also reaps launched children.
    CleanupPlatformLinuxSystemLibrary();
    RuntimeFinalCleanup();
    started = StartedParts{};
    s_InstanceLock.reset();
    return status;
}

// Only the null device runs without a window (the OpenGL probe needs one to make its context on).
bool RendererRunsHere(int32_t renderer, int32_t level, void* window)
{
    return (window != nullptr || renderer == kGfxRendererNull) && CheckRendererSupport(renderer, level, window);
}

// Tries the build's renderer list, or the forced renderer; logs why none can run.
bool ChooseRenderer(void* window)
{
    const int32_t level = GetRequestedOpenGLLevel();
    const int32_t forced = GetForcedRenderer();
    if (forced >= 0)
    {
        if (RendererRunsHere(forced, level, window))
            return true;
        char message[96];
        std::snprintf(message, sizeof message, "Forced renderer %d is not supported, exiting", forced);
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    BuildSettings* build = GetBuildSettings();
    if (build == nullptr)
        return true;
    for (int32_t renderer : build->m_GraphicsAPIs)
    {
        if (RendererRunsHere(renderer, level, window))
        {
            SetForcedRenderer(renderer);
            return true;
        }
    }
    LogMessage("No supported renderers found, exiting", 0, __FILE__, __LINE__, kLogModeError);
    return false;
}
} // namespace

int32_t ParseScreenQuality(const EngineString& value)
{
    std::string lower(value.c_str());
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    static const char* const kNames[] = {"fastest", "fast", "simple", "good", "beautiful", "fantastic"};
    for (int32_t level = 0; level < 6; ++level)
    {
        if (lower == kNames[level])
            return level;
    }
    const int32_t number = ParseInt(lower.c_str());
    return number >= 0 ? number : -1;
}

StartUpOptions ReadStartUpOptions()
{
    StartUpOptions options;
    options.batchMode = RunsInBatchMode();
    options.fullscreenOverride = OptionInt("screen-fullscreen");
    if (options.fullscreenOverride != -1)
        PlayerPrefs::SetInt(EngineString(kFullscreenKey), options.fullscreenOverride);
    const int32_t width = OptionInt("screen-width");
    if (width >= 300)
        options.widthOverride = width;
    const int32_t height = OptionInt("screen-height");
    if (height >= 200)
        options.heightOverride = height;
    EngineString quality = GetCommandLineArgumentValue(EngineString("screen-quality"));
    if (!quality.empty())
        options.qualityOverride = ParseScreenQuality(quality);
    const int32_t monitor = OptionInt("monitor");
    if (monitor != -1)
        options.monitorOverride = monitor - 1;
    if (HasCommandLineArgument(EngineString("nographics")))
    {
        options.noGraphics = true;
        options.batchMode = true;
    }
    options.singleInstance = HasCommandLineArgument(EngineString("single-instance"));
    options.noLog = HasCommandLineArgument(EngineString("nolog"));
    options.logFileGiven = HasCommandLineArgument(EngineString("logfile"));
    options.popupWindow = HasCommandLineArgument(EngineString("popupwindow"));
    return options;
}

StartUpScreenSettings ComputeStartUpScreenSettings(const StartUpOptions& options)
{
    PlayerSettings* settings = GetPlayerSettingsOrNull();
    const bool defaultFullscreen = settings != nullptr && settings->defaultIsFullScreen;
    const bool defaultNative = settings != nullptr && settings->defaultIsNativeResolution;
    StartUpScreenSettings screen;
    screen.fullscreen = PlayerPrefs::GetInt(EngineString(kFullscreenKey), defaultFullscreen ? 1 : 0) != 0;
    const bool native = screen.fullscreen && defaultNative;
    screen.width = PlayerPrefs::GetInt(EngineString(kWidthKey), settings != nullptr ? settings->defaultScreenWidth : 0);
    screen.height =
        PlayerPrefs::GetInt(EngineString(kHeightKey), settings != nullptr ? settings->defaultScreenHeight : 0);
    screen.monitor = PlayerPrefs::GetInt(EngineString(kMonitorKey), -1);
    if (options.fullscreenOverride >= 0)
        screen.fullscreen = options.fullscreenOverride != 0;
    if (options.widthOverride > 0)
        screen.width = options.widthOverride;
    if (options.heightOverride > 0)
        screen.height = options.heightOverride;
    if (options.monitorOverride >= 0)
        screen.monitor = options.monitorOverride;
    if (native && (!PlayerPrefs::HasKey(EngineString(kWidthKey)) || !PlayerPrefs::HasKey(EngineString(kHeightKey))) &&
        options.widthOverride <= 0 && options.heightOverride <= 0)
    {
        screen.width = -1;
        screen.height = -1;
        screen.fullscreen = true;
    }
    PlayerPrefs::SetInt(EngineString(kFullscreenKey), screen.fullscreen ? 1 : 0);
    PlayerPrefs::SetInt(EngineString(kWidthKey), screen.width);
    PlayerPrefs::SetInt(EngineString(kHeightKey), screen.height);
    PlayerPrefs::SetInt(EngineString(kMonitorKey), screen.monitor);
    return screen;
}

void RuntimeEarlyInitialize()
{
    if (s_EarlyInitialized)
        return;
    s_EarlyInitialized = true;
    RecordMainThreadId();
    InitializeMainThreadMemory();
    SetupPlayerLibraries();
    CreateVirtualFileSystem();
    InstallUserFolderServices();
    ExecuteRuntimeInitializations();
}

void RuntimeFinalCleanup()
{
    if (!s_EarlyInitialized)
        return;
    s_EarlyInitialized = false;
    ExecuteRuntimeCleanups();
    DestroyVirtualFileSystem();
    ClearCurrentDirectory();
    ClearLogFilePath();
}

EngineString ResolveExecutablePath(const char* argv0)
{
    std::string path = argv0 != nullptr ? argv0 : "";
    // Found through PATH: the running executable itself.
    if (path.find('/') == std::string::npos)
    {
        path = ReadLinkTarget("/proc/self/exe");
        if (path.empty())
            return EngineString();
    }
    if (IsSymbolicLink(EngineString(path.c_str())))
    {
        std::string target = ReadLinkTarget(path);
        if (target.empty())
            return EngineString();
        if (target[0] != '/')
        {
            const size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    if (path[0] == '/')
    {
        SetCurrentDirectory(PathParent(EngineString(path.c_str())));
    }
    else
    {
        const std::string cwd = WorkingDirectory();
        if (cwd.empty())
            return EngineString();
        SetCurrentDirectory(EngineString(cwd.c_str()));
        PrintToConsole("Set current directory to %s\n", cwd.c_str());
        if (path.size() > 2 && path.compare(0, 2, "./") == 0)
            path.erase(0, 2);
        path = GetAbsolutePath(EngineString(path.c_str())).c_str();
    }
    return EngineString(path.c_str());
}

bool PlayerStartUp(int argc, char** argv, MainLoopState& loop, int& status)
{
    // Each failure below ends start-up with its status.
    auto fail = [&status](int result)
    {
        status = FinishWithStatus(s_Started, result);
        return false;
    };
    StartedParts& started = s_Started;

    // 1. Command line and early services.
    SetupCommandLineArguments(argc, argv);
    RuntimeEarlyInitialize();
    GetTimeSinceStartup();

    // 2. Options.
    StartUpOptions options = ReadStartUpOptions();
    SetBatchMode(options.batchMode);
    started.platform = InitializePlatformWrapper(options.noGraphics);
    ParseGfxDeviceCommandLine();
    if (options.logFileGiven)
        SetLogFile(GetCommandLineArgumentValue(EngineString("logfile")).c_str());
    if (HasCommandLineArgument(EngineString("cleanedLogFile")) && !OpenCleanedLogFile())
        return fail(127);

    // 3. The executable and the data folder beside it.
    EngineString path = ResolveExecutablePath(argc > 0 ? argv[0] : nullptr);
    if (path.empty())
    {
        PrintToConsole("No path found\n");
        return fail(1);
    }
    PrintToConsole("Found path: %s\n", path.c_str());
    SetApplicationPath(path);
    SetDataFolderSource(&FindPlayerDataFolder);

    // 4. boot.config with the command line merged.
    EngineString dataFolder = GetDataFolder();
    if (!dataFolder.empty())
        GetGlobalBootConfig().Init(AppendPathName(dataFolder, EngineString("boot.config")).c_str(), argv + 1, argc - 1);
    options.singleInstance = options.singleInstance || GetGlobalBootConfig().HasKey("single-instance");

    // 6., 7.
    if (options.noGraphics)
        SetForcedRenderer(kGfxRendererNull);
    if (dataFolder.empty())
    {
        PrintToConsole("There is no data folder\n");
        return fail(1);
    }

    // 8. The managed runtime.
    CheckScriptingRuntimeVersionOption();
    EngineString library, runtimeFolder;
    GetScriptingRuntimePaths(library, runtimeFolder);
    MonoPathList folders;
    folders.emplace_back(AppendPathName(dataFolder, EngineString("Managed")));
    if (!InitializeMono(folders, AppendPathName(runtimeFolder, EngineString("etc")), library, argc, argv, nullptr))
    {
        PrintToConsole("Failed to load mono\n");
        return fail(1);
    }
    started.mono = true;

    // 9., 10.
    PreloadNativePlugins();
    InstallPlayerMainLoopServices();
    // From here on a failure tears down what the engine's start made (the file reader's thread first).
    started.engine = true;
    if (!PlayerInitEngineNoGraphics(dataFolder))
    {
        PrintToConsole("Failed to initialize player\n");
        return fail(1);
    }
    CreateSceneManager();
    RegisterPlayerLoopCallbacks();

    // 5. After the settings name the preferences folder, so that each game has its own lock.
    if (options.singleInstance)
    {
        s_InstanceLock = std::make_unique<SingleInstanceLock>(GetPlayerPrefsFolder());
        if (s_InstanceLock->IsOtherInstanceRunning())
        {
            LogMessage("Player is already running", 0, __FILE__, __LINE__, kLogModeError);
            // Nothing of this copy may reach the preferences or the log of the running one.
            return fail(0);
        }
    }

    // 11., 12.
    PlayerPrefs::Sync();
    if (!options.noLog && !options.logFileGiven)
    {
        EngineString logPath = AppendPathName(GetPlayerPrefsFolder(), EngineString("Player.log"));
        PrintToConsole("Logging to %s\n", logPath.c_str());
        SetLogFile(logPath.c_str());
    }

    // 14. Screen settings; 15. window and renderer.
    StartUpScreenSettings screen = ComputeStartUpScreenSettings(options);
    ScreenManagerLinux* screenManager = GetPlayerScreenManager();
    if (!options.noGraphics)
    {
        SetOpenGLContextAttributes(GetRequestedOpenGLLevel());
        const bool windowMade =
            screenManager != nullptr &&
            screenManager->Initialize(options.batchMode, screen.width, screen.height, screen.fullscreen,
                                      options.qualityOverride, screen.monitor, options.popupWindow);
        // Batch mode shows no window: without one the renderer check below says which renderer fails.
        if (!windowMade && !(options.batchMode && screenManager != nullptr))
        {
            PrintToConsole("Failed to initialize ScreenManager\n");
            return fail(-1);
        }
        if (!ChooseRenderer(screenManager->GetWindow()))
            return fail(1);
    }

    // 16., 17.
    if (!PlayerInitEngineGraphics(options.batchMode))
    {
        PrintToConsole("Failed to initialize player\n");
        return fail(1);
    }
    if (screenManager != nullptr && options.batchMode)
        screenManager->SetBatchModeScreen();

    // 18., 19. The first scene, loaded at once: no splash screen in this player.
    ClearEventPumpCounters();
    PlayerStartFirstScene(false);
    SendApplicationPauseAndFocus();

    loop = MainLoopState{};
    loop.batchMode = options.batchMode;
    status = 0;
    return true;
}

int PlayerFinish()
{
    if (!HasPlayerShutDown())
        PlayerShutdown(true);
    if (s_Started.platform)
        ShutdownSDL();
    s_Started.platform = false;
    PlayerPrefs::Sync();
    return FinishWithStatus(s_Started, 0);
}

int PlayerMain(int argc, char** argv)
{
    MainLoopState loop;
    int status = 0;
    if (!PlayerStartUp(argc, argv, loop, status))
        return status;
    // 20., 21.
    RunMainLoop(loop);
    return PlayerFinish();
}
