#include "Runtime/Core/Registries/PlayerSettingsAccess.h"

#include <atomic>

namespace
{
std::atomic<PlayerSettingsGetter> g_PlayerSettingsGetter{nullptr};
}

void SetPlayerSettingsGetter(PlayerSettingsGetter getter)
{
    g_PlayerSettingsGetter.store(getter, std::memory_order_release);
}

PlayerSettings* GetPlayerSettings()
{
    PlayerSettingsGetter getter = g_PlayerSettingsGetter.load(std::memory_order_acquire);
    return getter ? getter() : nullptr;
}
