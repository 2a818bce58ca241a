#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Objects/PlayMode.h"
#include "Runtime/Platform/Linux/TimeManager.h"

namespace
{
bool s_InPlayerLoop = false;
bool s_PlayingThisFrame = false;

// The slot is read anew at each position, so a slot cleared earlier in the frame does not run.
#define VELTO_CALL_PLAYER_LOOP_SLOT(slot, position, core)                                                              \
    if (PlayerLoopFunction function = callbacks.slot)                                                                  \
        function();

void RunFixedUpdateBlock(PlayerLoopCallbacks& callbacks)
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    while (time->AdvanceFixedStep())
    {
        VELTO_PLAYER_LOOP_FIXED_SLOTS(VELTO_CALL_PLAYER_LOOP_SLOT)
    }
}
} // namespace

void PlayerLoop()
{
    if (s_InPlayerLoop)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                   "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                   "troubleshoot it.",
                   0, "", 0, kLogModeError);
        return;
    }
    s_InPlayerLoop = true;
    s_PlayingThisFrame = IsPlayModeActive();

    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    VELTO_PLAYER_LOOP_EARLY_SLOTS(VELTO_CALL_PLAYER_LOOP_SLOT)
    RunFixedUpdateBlock(callbacks);
    VELTO_PLAYER_LOOP_LATE_SLOTS(VELTO_CALL_PLAYER_LOOP_SLOT)

    s_InPlayerLoop = false;
}

bool PlayerLoopIsPlayingThisFrame()
{
    return s_PlayingThisFrame;
}
