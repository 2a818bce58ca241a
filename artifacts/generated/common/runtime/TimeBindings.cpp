// VeltoEngine.Time: static readings and settings of the time manager. No wrapper, no exception: the
// setters clamp or log as the time manager does.

#include "Runtime/Platform/Linux/TimeManager.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
TimeManager& Time()
{
    return *GetTimeManager();
}

float Time_get_time()
{
    return Time().GetCurTime();
}
float Time_get_timeSinceLevelLoad()
{
    return Time().GetTimeSinceLevelLoad();
}
float Time_get_deltaTime()
{
    return Time().GetDeltaTime();
}
float Time_get_fixedTime()
{
    return Time().GetFixedTime();
}
float Time_get_unscaledTime()
{
    return Time().GetUnscaledTime();
}
float Time_get_fixedUnscaledTime()
{
    return Time().GetFixedUnscaledTime();
}
float Time_get_unscaledDeltaTime()
{
    return Time().GetUnscaledDeltaTime();
}
float Time_get_fixedUnscaledDeltaTime()
{
    return Time().GetFixedUnscaledDeltaTime();
}
float Time_get_fixedDeltaTime()
{
    return Time().GetFixedDeltaTime();
}
void Time_set_fixedDeltaTime(float value)
{
    Time().SetFixedDeltaTime(value);
}
float Time_get_maximumDeltaTime()
{
    return Time().GetMaximumDeltaTime();
}
void Time_set_maximumDeltaTime(float value)
{
    Time().SetMaximumDeltaTime(value);
}
float Time_get_smoothDeltaTime()
{
    return Time().GetSmoothDeltaTime();
}
float Time_get_maximumParticleDeltaTime()
{
    return Time().GetMaximumParticleDeltaTime();
}
void Time_set_maximumParticleDeltaTime(float value)
{
    Time().SetMaximumParticleDeltaTime(value);
}
float Time_get_timeScale()
{
    return Time().GetTimeScale();
}
void Time_set_timeScale(float value)
{
    Time().SetTimeScale(value);
}
int32_t Time_get_frameCount()
{
    return Time().GetFrameCount();
}
int32_t Time_get_renderedFrameCount()
{
    return Time().GetRenderFrameCount();
}
float Time_get_realtimeSinceStartup()
{
    return float(Time().GetRealtimeSinceStartup());
}
int32_t Time_get_captureFramerate()
{
    return Time().GetCaptureFramerate();
}
void Time_set_captureFramerate(int32_t value)
{
    Time().SetCaptureFramerate(value);
}
ManagedBool Time_get_inFixedTimeStep()
{
    return ToManagedBool(Time().IsInFixedTimeStep());
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterTimeBindings, VELTO_TIME_BINDINGS)
