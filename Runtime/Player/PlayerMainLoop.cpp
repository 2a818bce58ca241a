#include "Runtime/Player/PlayerMainLoop.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogMessageOnce.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Platform/Linux/Window/Events/PlatformEventPump.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

namespace
{
int32_t s_PauseState = kPlayerRunning;
bool s_ApplicationFocused = false;
bool s_ShutDown = false;

void SendBoolToAllGameObjects(const MessageDescriptor& message, bool value)
{
    MessageData data;
    data.type = &NonObjectTypes::Bool;
    data.data = value ? 1 : 0;
    SendMessageToAllActiveGameObjects(message, data);
}

void ApplyPauseState(int32_t state, bool notify)
{
    const bool muted = state != kPlayerRunning;
    (void)muted; // audio, video and playable graphs are absent
    if (TimeManager* time = GetTimeManager())
        time->SetPause(state == kPlayerPaused);
    ScreenManagerLinux* screen = GetPlayerScreenManager();
    if (state == kPlayerPaused && screen != nullptr)
    {
        screen->SetAllowCursorLock(false);
    }
    if (state == kPlayerRunning)
        ResetInputState();
    s_PauseState = state;
    if (notify && state != kPlayerPauseRequested)
    {
        const bool paused = state == kPlayerPaused;
        GetEngineCallbacks().pauseStateChanged.Invoke(paused);
        SendBoolToAllGameObjects(g_ApplicationPauseMessage, paused);
    }
}

class PlayerWindowServices final : public IPlayerWindowServices
{
public:
    int32_t GetPreferenceInt(const char* key, int32_t defaultValue) override
    {
        return PlayerPrefs::GetInt(EngineString(key), defaultValue);
    }
    void SetPreferenceInt(const char* key, int32_t value) override { PlayerPrefs::SetInt(EngineString(key), value); }
    void SetPlayerFocus(bool focused) override
    {
        if (focused)
            PlayerFocusGained();
        else
            PlayerFocusLost();
    }
    void SetPlayerPauseState(int32_t state, bool notify) override { PlayerSetPauseState(state, notify); }
    int32_t GetPlayerPauseState() override { return s_PauseState; }
    bool GetRunInBackground() override { return ::GetRunInBackground(); }
    bool HasPlayerSettings() override { return GetPlayerSettingsOrNull() != nullptr; }
    EngineString GetProductName() override
    {
        PlayerSettings* settings = GetPlayerSettingsOrNull();
        return settings != nullptr ? settings->productName : EngineString();
    }
    bool GetResizableWindow() override
    {
        PlayerSettings* settings = GetPlayerSettingsOrNull();
        return settings != nullptr && settings->resizableWindow;
    }
    bool IsAspectRatioAllowed(int32_t width, int32_t height) override
    {
        PlayerSettings* settings = GetPlayerSettingsOrNull();
        return settings == nullptr || settings->IsAspectRatioAllowed(width, height);
    }
};

PlayerWindowServices s_WindowServices;

class PlayerSceneLoadHooks final : public ISceneLoadHooks
{
public:
    // The keep-flagged unload (DontDestroyOnLoad roots survive), once the device's geometry jobs no
    // longer read what it destroys.
    void UnloadSceneObjects() override
    {
        if (GfxDevice* device = HasGfxDevice() ? CurrentGfxDeviceOrMain() : nullptr)
            device->WaitAllGeometryJobFences();
        UnloadSceneObjectsKeepingFlagged();
    }
    void PlayerAfterLevelLoad() override { AfterSceneLoadCleanup(); }
    void ResetInputState() override { ::ResetInputState(); }
    void LevelWasLoaded() override
    {
        if (TimeManager* time = GetTimeManager())
            time->NotifySceneLoaded();
    }
};

PlayerSceneLoadHooks s_SceneLoadHooks;
} // namespace

void AfterSceneLoadCleanup()
{
    GetEngineCallbacks().afterSceneLoadCleanup.Invoke();
    if (GfxDevice* device = HasGfxDevice() ? CurrentGfxDeviceOrMain() : nullptr)
        device->InvalidateState();
    ResetLogMessageOnce();
    if (IsMonoRuntimeInitialized() && HasCurrentManagedDomain())
        mono_gc_collect(mono_gc_max_generation());
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(kAfterLoadingCompleted);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

int32_t GetPlayerPauseState()
{
    return s_PauseState;
}

void SetPlayerPauseState(int32_t state)
{
    s_PauseState = state;
}

void PlayerSetPauseState(int32_t state, bool notify)
{
    if (state == s_PauseState || (s_PauseState == kPlayerPaused && state == kPlayerPauseRequested) ||
        GetBuildSettings() == nullptr)
        return;
    ApplyPauseState(state, notify);
}

void SetApplicationFocus(bool focused)
{
    if (GetBuildSettings() == nullptr)
        return;
    s_ApplicationFocused = focused;
    if (!focused)
        ResetInputState();
    SendBoolToAllGameObjects(g_ApplicationFocusMessage, focused);
}

bool HasApplicationFocus()
{
    return s_ApplicationFocused;
}

void PlayerFocusLost()
{
    SetApplicationFocus(false);
    if (ScreenManagerLinux* screen = GetPlayerScreenManager())
        screen->SetAllowCursorLock(false);
    if (!GetRunInBackground())
        PlayerSetPauseState(kPlayerPauseRequested, true);
}

void PlayerFocusGained()
{
    SetApplicationFocus(true);
    PlayerSetPauseState(kPlayerRunning, true);
    if (ScreenManagerLinux* screen = GetPlayerScreenManager())
        screen->SetAllowCursorLock(true);
}

void SendApplicationPauseAndFocus()
{
    SendBoolToAllGameObjects(g_ApplicationPauseMessage, s_PauseState == kPlayerPaused);
    // A window of this platform always reports focus at start.
    const bool focused = true;
    if (GetBuildSettings() == nullptr)
        return;
    s_ApplicationFocused = focused;
    SendBoolToAllGameObjects(g_ApplicationFocusMessage, focused);
}

bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsOrNull();
    return settings != nullptr && settings->runInBackground;
}

bool GetRunInBackgroundSetting()
{
    return GetRunInBackground();
}

void SetRunInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettingsOrNull();
    if (settings == nullptr || settings->runInBackground == value)
        return;
    settings->runInBackground = value;
    if (value && s_PauseState != kPlayerRunning && GetBuildSettings() != nullptr)
        ApplyPauseState(kPlayerRunning, true);
}

SceneLoadOperation* PlayerStartFirstScene(bool async)
{
    GetEngineCallbacks().startFirstScene.Invoke();
    return PlayerLoadFirstScene(async);
}

bool PlayerRequestQuit(bool force)
{
    if (GetManagerFromTable(kPlayerSettingsSlot) == nullptr)
        return true;
    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->RequestQuit();
    MessageData none;
    SendMessageToAllActiveGameObjects(g_ApplicationQuitMessage, none);
    if (!force && input != nullptr && !input->ShouldQuit())
        return false;
    if (ScreenManagerLinux* screen = GetPlayerScreenManager())
    {
        screen->SetShowCursor(true);
        screen->SetCursorLockMode(0);
        screen->SetAllowCursorLock(false);
    }
    StopPreloading();
    if (SceneManager* scenes = GetSceneManager())
        scenes->UnloadLoadingScenes();
    return true;
}

bool PlayerShutdown(bool force)
{
    if (s_ShutDown)
        return true;
    s_PauseState = kPlayerPaused;
    if (!PlayerRequestQuit(force))
    {
        s_PauseState = kPlayerRunning;
        return false;
    }
    GetEngineCallbacks().playerShutdown.Invoke();
    DestroyPreloadManager();
    PlayerPrefs::Sync();
    PlayerTearDown();
    return true;
}

void PlayerTearDown()
{
    if (s_ShutDown)
        return;
    DestroyPreloadManager();
    ShutdownEngine();
    DestroySceneManager();
    ShutdownMono();
    CleanupJobSystems();
    DestroyObjectStore();
    DestroyAsyncReadManager();
    s_ShutDown = true;
}

bool HasPlayerShutDown()
{
    return s_ShutDown;
}

bool MainLoopPass(MainLoopState& state)
{
    InputManager* input = GetInputManager();
    if (!state.quitting)
    {
        if (input != nullptr && input->ShouldQuit())
            state.quitting = true;
        else if (state.splashRunning)
        {
            // The splash screen is absent: the first scene has loaded and frames may run.
            GetPreloadManager().UpdatePreloading();
            state.splashRunning = false;
        }
        else
        {
            PumpPlatformEvents();
            if (s_PauseState == kPlayerPaused)
            {
                GetEngineCallbacks().pausedLoopStep.Invoke();
                return true;
            }
            if (s_PauseState == kPlayerPauseRequested)
            {
                PlayerSetPauseState(kPlayerPaused, true);
                NotifyPlatformPaused(true);
            }
            SetBatchMode(state.batchMode);
            PlayerLoop();
        }
    }
    input = GetInputManager();
    if (input != nullptr && input->ShouldQuit())
    {
        // Flags already set as the pass began still get the orderly shutdown.
        if (state.quitting)
        {
            PlayerShutdown(true);
            return false;
        }
        if (PlayerShutdown(false))
        {
            state.quitting = true;
            return false;
        }
    }
    return true;
}

void RunMainLoop(MainLoopState& state)
{
    while (MainLoopPass(state))
    {
    }
}

void InstallPlayerMainLoopServices()
{
    InterfaceSlot<IPlayerWindowServices>::Set(&s_WindowServices);
    InstallSceneLoadHooks(&s_SceneLoadHooks);
}

void RemovePlayerMainLoopServices()
{
    if (InterfaceSlot<IPlayerWindowServices>::Get() == &s_WindowServices)
        InterfaceSlot<IPlayerWindowServices>::Set(nullptr);
    InstallSceneLoadHooks(nullptr);
}
