#pragma once

// One frame of the game: the filled slots of the player-loop record in their fixed order, the
// fixed-update block repeated while the time manager hands out a fixed step. Main thread only; a step
// that runs a frame from inside a frame gets an error and nothing.

void PlayerLoop();

// The play mode as the running frame began.
bool PlayerLoopIsPlayingThisFrame();
