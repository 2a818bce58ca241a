#pragma once

// The steps the core writes into the player-loop slots: the frame start with its frame-rate limiter, the
// behaviour lists, the delayed-call passes, input and upkeep, and the three steps that decide when a
// rendered frame is presented. Main thread only.

#include <cstdint>

class GfxDevice;

// Fills the core's slots (idempotent); ClearPlayerLoopCallbacks writes null back into them.
void RegisterPlayerLoopCallbacks();
void ClearPlayerLoopCallbacks();

// What the frame start limits to: -1 for no limiting (the display's sync paces the frames), else a rate
// in 1 ... 1000. syncCount is the quality level's vertical sync count, maxDeviceSyncCount the largest one
// the device supports, refreshRate the display's (0 when unknown, read as 60).
int32_t ComputeFrameRateLimit(int32_t syncCount, int32_t maxDeviceSyncCount, int32_t refreshRate, int32_t target);

// The presentation state: a frame is presented at its own end (first frame, after a resolution change)
// or early in the next frame.
bool IsPresentAtFrameEnd();
bool IsFramePendingPresent();
void ResetPresentState();

// One rendering pass's device part: tries to recover an invalid device a bounded number of times, then
// logs "Skipped rendering frame because GfxDevice is in invalid state (device lost)" and gives false.
bool PrepareDeviceForFrame(GfxDevice& device);
constexpr int32_t kInvalidStateRetries = 3;
