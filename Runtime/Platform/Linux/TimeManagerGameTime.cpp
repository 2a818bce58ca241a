#include "Runtime/Platform/Linux/TimeManagerGameTime.h"

#include "Runtime/Objects/GameObjects/GameTimeSource.h"
#include "Runtime/Platform/Linux/TimeManager.h"

namespace
{
class TimeManagerGameTimeSource : public IGameTimeSource
{
public:
    double GetFixedTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFixedTimeState().currentTime : 0.0;
    }
    double GetFrameTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetDynamicTime().currentTime : 0.0;
    }
    double GetCurrentTime() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetCurTimeDouble() : 0.0;
    }
    int32_t GetFrameCount() const override
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? time->GetFrameCount() : 0;
    }
};

TimeManagerGameTimeSource s_Source;
} // namespace

void InstallTimeManagerGameTimeSource()
{
    InterfaceSlot<IGameTimeSource>::Set(&s_Source);
}
