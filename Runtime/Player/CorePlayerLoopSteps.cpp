#include "Runtime/Player/CorePlayerLoopSteps.h"

#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Platform/Linux/Input/InputEventQueue.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"

namespace
{
bool s_PresentAtFrameEnd = true;
bool s_FramePendingPresent = true;
bool s_TextFieldInputAtMidFrame = false;

constexpr int32_t kMaxFrameRate = 1000;

GfxDevice* Device()
{
    return HasGfxDevice() ? CurrentGfxDeviceOrMain() : nullptr;
}

void RunDelayedCalls(uint32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->Update(mask);
}

void TickList(BehaviourUpdateList* list)
{
    if (list != nullptr)
        list->Tick();
}

void FrameStartStep()
{
    int32_t syncCount = 0;
    if (QualitySettings* quality = GetQualitySettingsPtr())
        syncCount = quality->GetCurrent().vSyncCount;
    int32_t refreshRate = 0;
    if (ScreenManagerLinux* screen = GetPlayerScreenManager())
        refreshRate = screen->GetCurrentResolution().refreshRate;
    const int32_t maxSync = HasGfxDevice() ? GetGraphicsCaps().maxVSyncCount : 0;
    const int32_t limit = ComputeFrameRateLimit(syncCount, maxSync, refreshRate, GetTargetFrameRate());
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    if (limit > 0)
        time->LimitFrameRate(float(limit));
    time->Update();
}

void MainThreadCallbacksStep()
{
    if (BackgroundWorkerPool* pool = GetBackgroundWorkerPool())
        pool->RunMainThreadCallbacks();
}

void PreloadingUpdateStep()
{
    GetPreloadManager().UpdatePreloading();
}

void InputUpdateStep()
{
    if (!PlayerLoopIsPlayingThisFrame())
        return;
    if (InputManager* input = GetInputManager())
        input->ProcessInput();
}

void DelayedCallsEarlyStep()
{
    RunDelayedCalls(kRunStartupFrame);
}

void ScriptFixedUpdateStep()
{
    if (PlayerLoopIsPlayingThisFrame())
        TickList(GetFixedUpdateBehaviourList());
}

void WaitForFixedUpdateCallsStep()
{
    if (PlayerLoopIsPlayingThisFrame())
        RunDelayedCalls(kRunFixedFrameRate);
}

void RecordTextFieldInputStep()
{
    InputManager* input = GetInputManager();
    s_TextFieldInputAtMidFrame = input != nullptr && input->m_TextFieldInput;
}

void ScriptUpdateStep()
{
    TickList(GetUpdateBehaviourList());
}

void DelayedCallsAfterUpdateStep()
{
    RunDelayedCalls(kRunDynamicFrameRate);
}

void ScriptLateUpdateStep()
{
    TickList(GetLateUpdateBehaviourList());
}

void CallHook(PlayerLoopFunction hook)
{
    if (hook != nullptr)
        hook();
}

void LateUpdateHooksStep()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    CallHook(hooks.VRLateHook);
    CallHook(hooks.SpareLateHook);
    CallHook(hooks.BeforeRenderHook);
}

void CanvasHooksEarlyStep()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    CallHook(hooks.CanvasHookA);
    CallHook(hooks.CanvasHookB);
}

void CanvasHooksLateStep()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    CallHook(hooks.CanvasHookD);
    CallHook(hooks.CanvasHookC);
}

void EndOfFrameCallsStep()
{
    RunDelayedCalls(kEndOfFrame);
    CallHook(GetPlayerLoopHooks().VREndOfFrameHook);
}

void PresentCurrentFrame(GfxDevice& device)
{
    device.PresentFrame(-1);
    s_FramePendingPresent = false;
}

void PresentPreviousFrameStep()
{
    if (RunsInBatchMode())
        return;
    GfxDevice* device = Device();
    if (device != nullptr && device->GetPresentMode() == 0 && s_FramePendingPresent)
        PresentCurrentFrame(*device);
}

void RenderFrameStep()
{
    if (RunsInBatchMode())
        return;
    GfxDevice* device = Device();
    if (device == nullptr || !PrepareDeviceForFrame(*device))
        return;
    if (!device->GetContextState().insideFrame)
        device->BeginFrame();
    // Cameras and overlays arrive with the render manager; the frame still ends and waits for its present.
    device->ReleaseAllGeometryJobs();
    s_FramePendingPresent = true;
}

void PresentFrameStep()
{
    if (RunsInBatchMode())
        return;
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    const int32_t mode = device->GetPresentMode();
    if (device->GetContextState().insideFrame)
        device->EndFrame();
    if (mode == 1 || (mode == 0 && s_PresentAtFrameEnd))
        PresentCurrentFrame(*device);
    s_PresentAtFrameEnd = false;
}

void VRPostPresentCoreStep()
{
    CallHook(GetPlayerLoopCallbacks().VRPostPresent);
}

void ApplyScreenChangesStep()
{
    ScreenManagerLinux* screen = GetPlayerScreenManager();
    if (screen != nullptr && screen->ApplyPendingResolution())
    {
        s_FramePendingPresent = false;
        s_PresentAtFrameEnd = true;
    }
}

void InputEndFrameStep()
{
    if (InputManager* input = GetInputManager())
        input->InputEndFrame();
}

void InputEventsUpdateStep()
{
    GetInputEventQueue().Clear();
}

void InputResetOnTextFieldStep()
{
    InputManager* input = GetInputManager();
    if (input != nullptr && input->m_TextFieldInput && !s_TextFieldInputAtMidFrame)
        input->ResetInputAxes();
}

void MemoryMaintenanceStep()
{
    GetAllocationManager().FrameMaintenance(false);
}

void ResetFrameStats(int32_t presentMode)
{
    GfxDevice* device = Device();
    if (device != nullptr && device->GetPresentMode() == presentMode)
        device->ResetFrameStats();
}

void ResetFrameStatsEarlyStep()
{
    ResetFrameStats(0);
}

void ResetFrameStatsLateStep()
{
    ResetFrameStats(1);
}

void NothingStep() {}

struct CoreStep
{
    PlayerLoopFunction PlayerLoopCallbacks::*slot;
    PlayerLoopFunction function;
};

// Slots whose modules (uploads, web streams, renderers, render textures, networking, procedural materials,
// custom render textures, reflection probes, shaders, mouse events, synchronisation context) are absent
// stay empty.
const CoreStep kCoreSteps[] = {
    {&PlayerLoopCallbacks::FrameStart, &FrameStartStep},
    {&PlayerLoopCallbacks::EarlyUpdateCore, &NothingStep},
    {&PlayerLoopCallbacks::MainThreadCallbacks, &MainThreadCallbacksStep},
    {&PlayerLoopCallbacks::EarlyUpdateCore2, &NothingStep},
    {&PlayerLoopCallbacks::PresentPreviousFrame, &PresentPreviousFrameStep},
    {&PlayerLoopCallbacks::ResetFrameStatsEarly, &ResetFrameStatsEarlyStep},
    {&PlayerLoopCallbacks::PreloadingUpdate, &PreloadingUpdateStep},
    {&PlayerLoopCallbacks::InputUpdate, &InputUpdateStep},
    {&PlayerLoopCallbacks::DelayedCallsEarly, &DelayedCallsEarlyStep},
    {&PlayerLoopCallbacks::FixedUpdateCore, &NothingStep},
    {&PlayerLoopCallbacks::ScriptFixedUpdate, &ScriptFixedUpdateStep},
    {&PlayerLoopCallbacks::WaitForFixedUpdateCalls, &WaitForFixedUpdateCallsStep},
    {&PlayerLoopCallbacks::RecordTextFieldInput, &RecordTextFieldInputStep},
    {&PlayerLoopCallbacks::ScriptUpdate, &ScriptUpdateStep},
    {&PlayerLoopCallbacks::DelayedCallsAfterUpdate, &DelayedCallsAfterUpdateStep},
    {&PlayerLoopCallbacks::ScriptLateUpdate, &ScriptLateUpdateStep},
    {&PlayerLoopCallbacks::LateUpdateHooks, &LateUpdateHooksStep},
    {&PlayerLoopCallbacks::DelayedCallsAfterLateUpdate, &DelayedCallsAfterUpdateStep},
    {&PlayerLoopCallbacks::CanvasHooksEarly, &CanvasHooksEarlyStep},
    {&PlayerLoopCallbacks::CanvasHooksLate, &CanvasHooksLateStep},
    {&PlayerLoopCallbacks::RenderFrame, &RenderFrameStep},
    {&PlayerLoopCallbacks::EndOfFrameCalls, &EndOfFrameCallsStep},
    {&PlayerLoopCallbacks::PresentFrame, &PresentFrameStep},
    {&PlayerLoopCallbacks::VRPostPresentCore, &VRPostPresentCoreStep},
    {&PlayerLoopCallbacks::ApplyScreenChanges, &ApplyScreenChangesStep},
    {&PlayerLoopCallbacks::InputEndFrame, &InputEndFrameStep},
    {&PlayerLoopCallbacks::InputEventsUpdate, &InputEventsUpdateStep},
    {&PlayerLoopCallbacks::InputResetOnTextField, &InputResetOnTextFieldStep},
    {&PlayerLoopCallbacks::MemoryMaintenance, &MemoryMaintenanceStep},
    {&PlayerLoopCallbacks::ResetFrameStatsLate, &ResetFrameStatsLateStep},
};
} // namespace

void RegisterPlayerLoopCallbacks()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const CoreStep& step : kCoreSteps)
        callbacks.*step.slot = step.function;
}

void ClearPlayerLoopCallbacks()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const CoreStep& step : kCoreSteps)
    {
        if (callbacks.*step.slot == step.function)
            callbacks.*step.slot = nullptr;
    }
}

int32_t ComputeFrameRateLimit(int32_t syncCount, int32_t maxDeviceSyncCount, int32_t refreshRate, int32_t target)
{
    if (syncCount != 0 && maxDeviceSyncCount >= syncCount)
        return -1;
    int32_t rate = target;
    if (syncCount > 0)
        rate = (refreshRate > 0 ? refreshRate : 60) / syncCount;
    if (rate <= 0 || rate > kMaxFrameRate)
        rate = kMaxFrameRate;
    return rate;
}

bool IsPresentAtFrameEnd()
{
    return s_PresentAtFrameEnd;
}

bool IsFramePendingPresent()
{
    return s_FramePendingPresent;
}

void ResetPresentState()
{
    s_PresentAtFrameEnd = true;
    s_FramePendingPresent = true;
}

bool PrepareDeviceForFrame(GfxDevice& device)
{
    for (int32_t attempt = 0; !device.IsValidState(); ++attempt)
    {
        if (attempt == kInvalidStateRetries || !device.HandleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__,
                       __LINE__, kLogModeWarning);
            return false;
        }
    }
    return true;
}
