#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"

namespace detail
{
constinit PlayerLoopCallbacks g_PlayerLoopCallbacks = {};
constinit PlayerLoopHooks g_PlayerLoopHooks = {};
constinit int32_t g_TargetFrameRate = -1;
} // namespace detail

namespace
{
#define VELTO_PLAYER_LOOP_SLOT_INFO(slot, position, core) {#slot, position, core, &PlayerLoopCallbacks::slot},
constexpr PlayerLoopSlotInfo kSlotInfos[] = {VELTO_PLAYER_LOOP_SLOTS(VELTO_PLAYER_LOOP_SLOT_INFO)};
#undef VELTO_PLAYER_LOOP_SLOT_INFO

static_assert(sizeof(kSlotInfos) / sizeof(kSlotInfos[0]) == kPlayerLoopSlotCount);
static_assert(sizeof(PlayerLoopCallbacks) == (kPlayerLoopSlotCount + 1) * sizeof(PlayerLoopFunction));

constexpr bool PositionsAscendWithinTheFrame()
{
    int32_t core = 0;
    for (int32_t i = 0; i < kPlayerLoopSlotCount; ++i)
    {
        if (i > 0 && kSlotInfos[i].position <= kSlotInfos[i - 1].position)
            return false;
        if (kSlotInfos[i].position >= kPlayerLoopPositionCount)
            return false;
        core += kSlotInfos[i].filledByCore ? 1 : 0;
    }
    return core == kCorePlayerLoopSlotCount;
}
static_assert(PositionsAscendWithinTheFrame());
} // namespace

const PlayerLoopSlotInfo* GetPlayerLoopSlotInfos()
{
    return kSlotInfos;
}
