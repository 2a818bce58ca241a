#pragma once

// The player's main loop after start-up: one pass pumps the platform's events and runs a player-loop
// frame unless the player is paused; the three pause states with their notifications, the application
// focus, run in background, the quit request scripts may cancel and the shutdown that ends the loop.
// Main thread only.

#include <cstdint>

class SceneLoadOperation;

enum PlayerPauseStates : int32_t
{
    kPlayerRunning = 0,
    kPlayerPauseRequested = 1,
    kPlayerPaused = 2,
};

int32_t GetPlayerPauseState();
// Stores the state without any consequence.
void SetPlayerPauseState(int32_t state);
// Changes the state with its consequences: the time manager's pause, input reset, list 29 and
// "OnApplicationPause" (with notify, for states 0 and 2).
void PlayerSetPauseState(int32_t state, bool notify);

void SetApplicationFocus(bool focused);
bool HasApplicationFocus();
// The platform's focus changes: losing focus without run in background requests a pause.
void PlayerFocusLost();
void PlayerFocusGained();
void SendApplicationPauseAndFocus();

bool GetRunInBackground();
bool GetRunInBackgroundSetting();
void SetRunInBackground(bool value);

// Scene 0 after activating the default scene: the operation with async, else null once loaded.
SceneLoadOperation* PlayerStartFirstScene(bool async);

// Sets the quit flags and sends "OnApplicationQuit"; false when a script cancelled (unless forced).
bool PlayerRequestQuit(bool force);
// The quit request, then the orderly shutdown of the engine, the runtime and the job system; false
// when cancelled (the player goes on running).
bool PlayerShutdown(bool force);
bool HasPlayerShutDown();
// The shutdown's teardown without the quit request and the preferences: for a start-up that fails or is
// refused after the engine began to start.
void PlayerTearDown();

// The loop's state from start-up.
struct MainLoopState
{
    bool batchMode = false;
    bool quitting = false;
    bool splashRunning = false;
};
// One pass; false once the loop is to end.
bool MainLoopPass(MainLoopState& state);
// Passes until the player quits.
void RunMainLoop(MainLoopState& state);

// After a scene load is integrated: list 10, the device's cached state, the log-once cache, a managed
// collection, the delayed calls waiting for the load and the current quality level.
void AfterSceneLoadCleanup();

// Installs the player's answers to the window layer (preferences, focus, pause, settings) and to the
// scene loader's hooks.
void InstallPlayerMainLoopServices();
void RemovePlayerMainLoopServices();
