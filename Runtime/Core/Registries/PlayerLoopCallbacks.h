#pragma once

// The named step slots of one player-loop frame and the hook slots some core steps call from inside
// their bodies. Any module fills its own slot by name (GetPlayerLoopCallbacks().ScriptUpdate = ...)
// from its initialisation and writes null back at its clean-up; an empty slot is skipped, so a build
// without a module loses that module's steps and keeps the order of all others. Main thread only.
//
// The slot lists below are in call order; each entry is (slot, position in the frame, filled by the
// core). Positions missing from the lists are reserved: nothing fills them, so they need no storage.

#include <cstdint>

using PlayerLoopFunction = void (*)();
using PlayerLoopDisplayFunction = void (*)(int32_t displayIndex);

// Positions 0 to 35: once per frame, before the fixed-update block.
#define VELTO_PLAYER_LOOP_EARLY_SLOTS(X)                                                                               \
    X(FrameStart, 0, true)                                                                                             \
    X(AsyncUploadTextures, 1, true)                                                                                    \
    X(ClusterInputUpdate, 2, false)                                                                                    \
    X(ClusterFrameSync, 3, false)                                                                                      \
    X(VREarlyUpdate, 4, false)                                                                                         \
    X(EarlyUpdateCore, 7, true)                                                                                        \
    X(AnalyticsUpdate, 8, false)                                                                                       \
    X(CloudServicesUpdate, 9, false)                                                                                   \
    X(HostBridgeUpdate, 10, false)                                                                                     \
    X(WebRequestUpdate, 11, false)                                                                                     \
    X(MainThreadCallbacks, 12, true)                                                                                   \
    X(CursorInWindow, 13, true)                                                                                        \
    X(EarlyUpdateCore2, 15, true)                                                                                      \
    X(PresentPreviousFrame, 16, true)                                                                                  \
    X(ResetFrameStatsEarly, 17, true)                                                                                  \
    X(WebStreamUpdate, 18, true)                                                                                       \
    X(PreloadingUpdate, 20, true)                                                                                      \
    X(RendererSceneUpdate, 21, true)                                                                                   \
    X(TemporaryRenderTextureCleanup, 22, true)                                                                         \
    X(CanvasEarlyUpdate, 24, false)                                                                                    \
    X(InputUpdate, 25, true)                                                                                           \
    X(VRUpdate, 27, false)                                                                                             \
    X(DelayedCallsEarly, 28, true)                                                                                     \
    X(DirectorTimeUpdate, 32, false)                                                                                   \
    X(PhysicsPrepareFixedSteps, 33, false)                                                                             \
    X(SpriteAtlasUpdate, 35, false)

// Positions 36 to 49: the fixed-update block, repeated while the time manager hands out a fixed step.
#define VELTO_PLAYER_LOOP_FIXED_SLOTS(X)                                                                               \
    X(FixedUpdateCore, 36, true)                                                                                       \
    X(DirectorFixedTime, 38, false)                                                                                    \
    X(AudioFixedUpdate, 39, false)                                                                                     \
    X(ScriptFixedUpdate, 40, true)                                                                                     \
    X(DirectorFixedUpdate, 41, false)                                                                                  \
    X(AnimationFixedUpdate, 42, false)                                                                                 \
    X(VRFixedUpdate, 43, false)                                                                                        \
    X(PhysicsFixedUpdate, 44, false)                                                                                   \
    X(Physics2DFixedUpdate, 45, false)                                                                                 \
    X(DirectorFixedUpdatePost, 46, false)                                                                              \
    X(WaitForFixedUpdateCalls, 47, true)                                                                               \
    X(SynchronizationContextTasks, 48, true)

// Positions 50 to 111: once per frame, after the fixed-update block.
#define VELTO_PLAYER_LOOP_LATE_SLOTS(X)                                                                                \
    X(PhysicsUpdate, 50, false)                                                                                        \
    X(Physics2DUpdate, 51, false)                                                                                      \
    X(RecordTextFieldInput, 52, true)                                                                                  \
    X(IMGUIUpdate, 53, false)                                                                                          \
    X(MouseEventsUpdate, 55, true)                                                                                     \
    X(NavigationUpdate, 56, false)                                                                                     \
    X(WindUpdate, 57, false)                                                                                           \
    X(VideoUpdate, 58, false)                                                                                          \
    X(ScriptUpdate, 59, true)                                                                                          \
    X(DirectorUpdate, 60, false)                                                                                       \
    X(DelayedCallsAfterUpdate, 61, true)                                                                               \
    X(NavigationAgentsUpdate, 62, false)                                                                               \
    X(DirectorUpdate2, 63, false)                                                                                      \
    X(AnimationUpdate, 64, false)                                                                                      \
    X(DirectorUpdate3, 65, false)                                                                                      \
    X(DirectorUpdate4, 66, false)                                                                                      \
    X(NetworkManagerUpdate, 67, true)                                                                                  \
    X(MasterServerUpdate, 68, true)                                                                                    \
    X(VNETUpdate, 69, false)                                                                                           \
    X(GfxDeviceFrameUpdate, 70, false)                                                                                 \
    X(ParticlesBeginFrame, 71, false)                                                                                  \
    X(ScriptLateUpdate, 72, true)                                                                                      \
    X(LateUpdateHooks, 73, true)                                                                                       \
    X(DirectorLateUpdate, 74, false)                                                                                   \
    X(DelayedCallsAfterLateUpdate, 75, true)                                                                           \
    X(ClothUpdate, 76, false)                                                                                          \
    X(CanvasUpdate, 77, false)                                                                                         \
    X(CanvasHooksEarly, 78, true)                                                                                      \
    X(AudioUpdate, 79, false)                                                                                          \
    X(LegacyParticlesUpdate, 80, false)                                                                                \
    X(ParticlesEndFrame, 81, false)                                                                                    \
    X(ProceduralMaterialsUpdate, 82, true)                                                                             \
    X(CustomRenderTexturesUpdate, 83, true)                                                                            \
    X(ReflectionProbesUpdate, 84, true)                                                                                \
    X(RealtimeGIUpdate, 85, false)                                                                                     \
    X(SkinningUpdate, 86, false)                                                                                       \
    X(SpritesUpdate, 88, false)                                                                                        \
    X(AudioPreRender, 89, false)                                                                                       \
    X(VideoPreRender, 90, false)                                                                                       \
    X(DirectorPreRender, 91, false)                                                                                    \
    X(CanvasHooksLate, 93, true)                                                                                       \
    X(ClothPreRender, 94, false)                                                                                       \
    X(RenderFrame, 95, true)                                                                                           \
    X(BatchModeRender, 96, true)                                                                                       \
    X(EndOfFrameCalls, 97, true)                                                                                       \
    X(ScreenCaptureUpdate, 98, false)                                                                                  \
    X(PresentFrame, 99, true)                                                                                          \
    X(RendererSceneEndFrame, 100, true)                                                                                \
    X(VRPostPresentCore, 101, true)                                                                                    \
    X(ApplyScreenChanges, 102, true)                                                                                   \
    X(InputEndFrame, 103, true)                                                                                        \
    X(InputEventsUpdate, 104, true)                                                                                    \
    X(ShaderUpkeep, 105, true)                                                                                         \
    X(InputResetOnTextField, 106, true)                                                                                \
    X(MemoryMaintenance, 109, true)                                                                                    \
    X(ResetFrameStatsLate, 111, true)

#define VELTO_PLAYER_LOOP_SLOTS(X)                                                                                     \
    VELTO_PLAYER_LOOP_EARLY_SLOTS(X) VELTO_PLAYER_LOOP_FIXED_SLOTS(X) VELTO_PLAYER_LOOP_LATE_SLOTS(X)

struct PlayerLoopCallbacks
{
#define VELTO_DECLARE_PLAYER_LOOP_SLOT(slot, position, core) PlayerLoopFunction slot;
    VELTO_PLAYER_LOOP_SLOTS(VELTO_DECLARE_PLAYER_LOOP_SLOT)
#undef VELTO_DECLARE_PLAYER_LOOP_SLOT
    // Not called by the frame itself: the core step VRPostPresentCore calls it.
    PlayerLoopFunction VRPostPresent;
};

struct PlayerLoopHooks
{
    PlayerLoopFunction CanvasHookA;
    PlayerLoopFunction CanvasHookB;
    PlayerLoopFunction CanvasHookC;
    PlayerLoopFunction CanvasHookD;
    PlayerLoopDisplayFunction CanvasDisplayHook;
    PlayerLoopDisplayFunction IMGUIDisplayHook;
    PlayerLoopFunction VRLateHook;
    PlayerLoopFunction VREndOfFrameHook;
    PlayerLoopFunction SpareLateHook;
    PlayerLoopFunction BeforeRenderHook;
    PlayerLoopFunction TextCleanupHook;
};

// The frame's positions, of which the filled slots above hold 94; the rest are reserved.
constexpr int32_t kPlayerLoopPositionCount = 112;
constexpr int32_t kFirstFixedUpdatePosition = 36;
constexpr int32_t kFirstLateUpdatePosition = 50;

namespace detail
{
// Zero storage: every slot is null before any initialiser runs.
extern constinit PlayerLoopCallbacks g_PlayerLoopCallbacks;
extern constinit PlayerLoopHooks g_PlayerLoopHooks;
extern constinit int32_t g_TargetFrameRate;
} // namespace detail

inline PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return detail::g_PlayerLoopCallbacks;
}
inline PlayerLoopHooks& GetPlayerLoopHooks()
{
    return detail::g_PlayerLoopHooks;
}

// The frame rate scripts ask for (-1: the platform default, 0: none); the one variable that the script
// binding writes and the frame-start step reads.
inline int32_t GetTargetFrameRate()
{
    return detail::g_TargetFrameRate;
}
inline void SetTargetFrameRate(int32_t framesPerSecond)
{
    detail::g_TargetFrameRate = framesPerSecond;
}

// One row per filled slot, in call order, for code that walks the slots (tests, diagnostics).
struct PlayerLoopSlotInfo
{
    const char* name;
    int32_t position;
    bool filledByCore;
    PlayerLoopFunction PlayerLoopCallbacks::*slot;
};
constexpr int32_t kPlayerLoopSlotCount = 94;
constexpr int32_t kCorePlayerLoopSlotCount = 45;
const PlayerLoopSlotInfo* GetPlayerLoopSlotInfos();
