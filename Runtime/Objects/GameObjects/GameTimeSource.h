#pragma once

// The game time that the object model reads (the delayed calls' due times and frames). The time manager
// lives above this library, so it reaches the object model through this seam, installed in
// InterfaceSlot<IGameTimeSource> once the time manager's library is set up. Without a source every
// reading is 0.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

class IGameTimeSource
{
public:
    virtual ~IGameTimeSource() = default;
    // The time of the fixed-step view.
    virtual double GetFixedTime() const = 0;
    // The time of the frame view.
    virtual double GetFrameTime() const = 0;
    // The time everybody reads now: the fixed-step time inside the fixed-update loop, else the frame time.
    virtual double GetCurrentTime() const = 0;
    virtual int32_t GetFrameCount() const = 0;
};

struct GameTimeReadings
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int32_t frameCount = 0;
};

inline GameTimeReadings ReadGameTime()
{
    GameTimeReadings readings;
    if (const IGameTimeSource* source = InterfaceSlot<IGameTimeSource>::Get())
    {
        readings.fixedTime = source->GetFixedTime();
        readings.frameTime = source->GetFrameTime();
        readings.currentTime = source->GetCurrentTime();
        readings.frameCount = source->GetFrameCount();
    }
    return readings;
}
