#include "Runtime/Objects/PlayMode.h"

#include <cstdint>

namespace
{
uint8_t s_PlayModeActive = 1;
}

bool IsPlayModeActive()
{
    return s_PlayModeActive != 0;
}

void SetPlayModeActive(bool active)
{
    s_PlayModeActive = active ? 1 : 0;
}
