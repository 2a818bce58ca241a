#pragma once

// A game clock that tests step by hand, for the delayed calls' due times and frames.

#include "Runtime/Objects/GameObjects/GameTimeSource.h"

#include <cstdint>

class SteppedGameClock : public IGameTimeSource
{
public:
    double GetFixedTime() const override { return fixedTime; }
    double GetFrameTime() const override { return frameTime; }
    double GetCurrentTime() const override { return inFixedStep ? fixedTime : frameTime; }
    int32_t GetFrameCount() const override { return frameCount; }

    double fixedTime = 0.0;
    double frameTime = 0.0;
    bool inFixedStep = false;
    int32_t frameCount = 0;
};
