#include "artifacts/generated/common/runtime/PlayerBindingServices.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"

PlayerBindingServices& GetPlayerBindingServices()
{
    static PlayerBindingServices s_Defaults;
    PlayerBindingServices* installed = InterfaceSlot<PlayerBindingServices>::Get();
    return installed != nullptr ? *installed : s_Defaults;
}
