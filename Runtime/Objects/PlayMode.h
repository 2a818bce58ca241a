#pragma once

// The global play-mode flag that many modules consult. It starts true and nothing in the player
// clears it.

bool IsPlayModeActive();
void SetPlayModeActive(bool active);
