#pragma once

// The player's program entry: the command line, boot.config, the preferences and the player settings
// turned into a running engine, the first scene and the main loop, then the exit status.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// What start-up derives from the command line before anything else runs.
struct StartUpOptions
{
    bool batchMode = false;
    bool noGraphics = false;
    bool singleInstance = false;
    bool noLog = false;
    bool popupWindow = false;
    int32_t fullscreenOverride = -1;
    int32_t widthOverride = -1;
    int32_t heightOverride = -1;
    int32_t monitorOverride = -1;
    int32_t qualityOverride = -1;
    bool logFileGiven = false;
};

// Reads the options of the installed command line; "screen-fullscreen" is also stored at once into the
// preference "Screenmanager Is Fullscreen mode".
StartUpOptions ReadStartUpOptions();
// The quality level of a "screen-quality" value: the level names, else a number of 0 or more; -1 when
// neither.
int32_t ParseScreenQuality(const EngineString& value);

// The window size and mode start-up asks the screen manager for, written back to the preferences.
struct StartUpScreenSettings
{
    int32_t width = 0;
    int32_t height = 0;
    bool fullscreen = false;
    int32_t monitor = -1;
};
StartUpScreenSettings ComputeStartUpScreenSettings(const StartUpOptions& options);

// Once per process; RuntimeFinalCleanup only after RuntimeEarlyInitialize.
void RuntimeEarlyInitialize();
void RuntimeFinalCleanup();

// The executable's path from argv[0]: a link is followed (relative targets against the link's folder),
// a path without "/" is the running executable, a relative one is made absolute against the working
// directory (which becomes the current directory, announced). Empty when nothing is found.
EngineString ResolveExecutablePath(const char* argv0);

struct MainLoopState;

// main in its two halves, for programs that run the player's frames themselves (the benchmarks): start-up
// up to the first scene, true when the main loop is to run (loop then holds its start state), else false
// with the exit status; after the loop, the shutdown, the preferences and the exit status.
bool PlayerStartUp(int argc, char** argv, MainLoopState& loop, int& status);
int PlayerFinish();

int PlayerMain(int argc, char** argv);
