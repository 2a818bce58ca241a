#pragma once

// The process-wide record of engine event lists. Modules register in the lists they care about when
// they start and unregister when they stop; the code that owns an event invokes its list. The record
// is built before main with every list empty and is never torn down.
//
// Lists whose events carry engine objects take the argument types of their first registrants; until
// those arrive they are declared without arguments.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CallbackList.h"

#include <cstdint>

// Argument types of the lists below, defined by the libraries that fire them.
class AwakeQueue;
class GameObject;
struct MonoScriptCache;
class Scene;
class UnusedAssetScan;

constexpr int kRendererTypeCallbackListCount = 11;
constexpr int kEngineCallbackListCount = 60;

struct EngineCallbacks
{
    CallbackList<> sceneLoadFinished;    // 0
    CallbackList<> scriptReloadFinished; // 1
    // (scene handle)
    CallbackList<int32_t> sceneUnloaded; // 2
    CallbackList<> objectsDestroyed;     // 3
    CallbackList<> loadingThreadStep;    // 4
    // (scene, awake queue, load mode): a loaded scene's objects are integrated and not yet awake.
    CallbackList<Scene&, AwakeQueue&, int32_t> willAwakeSceneObjects; // 5
    CallbackList<Scene&, AwakeQueue&, int32_t> didAwakeSceneObjects;  // 6
    // (the new root's game object)
    CallbackList<GameObject&> sceneRootAdded; // 7
    // (scan): unused-asset unloading marks what native holders keep alive.
    CallbackList<UnusedAssetScan&> unloadUnusedAssetsMarkRoots; // 8
    // (record): a script class record was classified and built.
    CallbackList<MonoScriptCache*> scriptCacheBuilt; // 9
    CallbackList<> afterSceneLoadCleanup;            // 10
    CallbackList<> unused11;                         // 11, never fired
    CallbackList<> initEngineNoGraphicsFinished;     // 12
    CallbackList<> willCreateGfxDevice;              // 13
    CallbackList<> initEngineGraphics;               // 14
    CallbackList<> initEngineGraphicsFinished;       // 15
    CallbackList<> graphicsCapsReady;                // 16
    // (width, height, full screen)
    CallbackList<int32_t, int32_t, bool> screenSizeChanged; // 17
    CallbackList<> engineShutdownBegin;                     // 18
    CallbackList<> engineShutdownObjectsDestroyed;          // 19
    CallbackList<> engineShutdownManagersDestroyed;         // 20
    CallbackList<> scriptDomainEvent;                       // 21
    CallbackList<> unused22;                                // 22, never fired
    CallbackList<> performanceEvent;                        // 23
    CallbackList<> scriptAssembliesLoaded;                  // 24
    CallbackList<> animatorEvent;                           // 25
    CallbackList<> guiEvent;                                // 26
    CallbackList<> audioConfigurationChanged;               // 27
    CallbackList<> analyticsSessionStateChanged;            // 28
    // (paused)
    CallbackList<bool> pauseStateChanged;     // 29
    CallbackList<> pausedLoopStep;            // 30
    CallbackList<> beforeManagedNotification; // 31
    CallbackList<> playerShutdown;            // 32
    CallbackList<> vrEvent;                   // 33
    CallbackList<> directorEventA;            // 34
    CallbackList<> vrDeviceEvent;             // 35
    CallbackList<> directorEventB;            // 36
    CallbackList<> graphicsEngineEvent;       // 37
    CallbackList<> startFirstScene;           // 38
    CallbackList<> cameraWillCull;            // 39
    CallbackList<> cameraWillRender;          // 40
    CallbackList<> cullingPrepared;           // 41
    // 42 to 52: one list per renderer type index.
    CallbackList<> prepareRenderersOfType[kRendererTypeCallbackListCount];
    // 53: every report, on the thread that logs it: (entry, kind, is-main-thread).
    CallbackList<const LogEntry&, LogKind, bool> logCallbacks;
    // (previous active scene or null, new active scene)
    CallbackList<Scene*, Scene*> activeSceneChanged; // 54
    // (source, destination)
    CallbackList<Scene*, Scene*> scenesMerged; // 55
    CallbackList<> cullRendererType;           // 56
    CallbackList<> lightProbesChanged;         // 57
    // (busy); fired on the loading thread and the main thread.
    CallbackList<bool> preloadingStatus; // 58
    // (event type)
    CallbackList<int32_t> graphicsDeviceEvent; // 59
};

EngineCallbacks& GetEngineCallbacks();
