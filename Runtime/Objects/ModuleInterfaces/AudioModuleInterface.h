#pragma once

// What other modules ask of the audio module through its slot (GetAudioModuleInterface). The audio
// module implements it and publishes its object at start-up; while the slot is null the player has no
// audio. Operations are added here as their users arrive.

#include "Runtime/Core/Registries/ModuleInterfaces.h"

#include <cstdint>

class AudioModuleInterface
{
public:
    virtual ~AudioModuleInterface() = default;

    // The number of output drivers of the audio system; 0 when it has none.
    virtual int32_t GetOutputDriverCount() = 0;
};
