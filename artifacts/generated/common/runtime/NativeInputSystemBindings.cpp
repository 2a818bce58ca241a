// VeltoEngineInternal.Input.NativeInputSystem: this platform offers the script input system no devices, so
// only the time base answers; sending, configuration queries and polling do nothing.

#include "Runtime/Platform/Linux/TimeManager.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
// The platform clock's reading at the last time reset, from which event times count.
double NativeInputSystem_get_zeroEventTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetRealZeroTime() : 0.0;
}
void NativeInputSystem_SendInput(void*) {}
MonoString* NativeInputSystem_GetDeviceConfiguration(int32_t)
{
    return nullptr;
}
MonoString* NativeInputSystem_GetControlConfiguration(int32_t, int32_t)
{
    return nullptr;
}
void NativeInputSystem_SetPollingFrequencyInternal(float) {}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterInputBindings, VELTO_INPUT_BINDINGS)
