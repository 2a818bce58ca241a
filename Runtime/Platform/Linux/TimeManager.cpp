#include "Runtime/Platform/Linux/TimeManager.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"

#include <cmath>
#include <cstring>

TypeRecord TimeManager::s_Type;

namespace
{
constexpr float kPauseFrameDelta = 0.02f;
constexpr float kSmallestFrameDelta = 1e-5f;
// Taken off the frame budget of the limiter, to absorb the sleep's overshoot.
constexpr double kSleepOvershootAllowance = 0.0001;
// Readings of a clock that does not move before the limiter gives up its spin.
constexpr int32_t kFrozenClockReadings = 1000;

// A fixed step the fixed-update loop can terminate with: NaN would make every step test true.
float ClampFixedStep(float step)
{
    if (step < TimeManager::kMinimumFixedTimestep)
        return TimeManager::kMinimumFixedTimestep;
    if (step > TimeManager::kMaximumFixedTimestep)
        return TimeManager::kMaximumFixedTimestep;
    return step;
}

bool IsTimeScaleInRange(float scale)
{
    // False for NaN.
    return scale >= 0.0f && scale <= TimeManager::kMaximumTimeScale;
}

// Packs the record's fields one after another, in native byte order.
class RecordWriter
{
public:
    explicit RecordWriter(uint8_t* bytes) : m_Cursor(bytes) {}
    template <typename T>
    void Put(const T& value)
    {
        std::memcpy(m_Cursor, &value, sizeof(T));
        m_Cursor += sizeof(T);
    }
    void PutBool(bool value) { Put(uint8_t(value ? 1 : 0)); }
    void PutView(const TimeState& view)
    {
        Put(view.currentTime);
        Put(view.lastFrameTime);
        Put(view.unscaledTime);
        Put(view.deltaTime);
        Put(view.unscaledDeltaTime);
        Put(view.smoothDeltaTime);
        Put(view.smoothingWeight);
        Put(view.inverseDeltaTime);
    }

private:
    uint8_t* m_Cursor;
};

class RecordReader
{
public:
    explicit RecordReader(const uint8_t* bytes) : m_Cursor(bytes) {}
    template <typename T>
    T Get()
    {
        T value;
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        return value;
    }
    bool GetBool() { return Get<uint8_t>() != 0; }
    TimeState GetView()
    {
        TimeState view;
        view.currentTime = Get<double>();
        view.lastFrameTime = Get<double>();
        view.unscaledTime = Get<double>();
        view.deltaTime = Get<float>();
        view.unscaledDeltaTime = Get<float>();
        view.smoothDeltaTime = Get<float>();
        view.smoothingWeight = Get<float>();
        view.inverseDeltaTime = Get<float>();
        return view;
    }

private:
    const uint8_t* m_Cursor;
};

constexpr uint32_t kViewRecordSize = 3 * sizeof(double) + 5 * sizeof(float);
static_assert(kViewRecordSize == 44);
static_assert(3 * 1 + 4 * 4 + 3 * 8 + 2 * 1 + 3 * 4 + 8 + 3 * kViewRecordSize == TimeManager::kStateRecordSize);

bool IsViewFinite(const TimeState& view)
{
    return std::isfinite(view.currentTime) && std::isfinite(view.lastFrameTime) && std::isfinite(view.unscaledTime) &&
           std::isfinite(view.deltaTime) && std::isfinite(view.unscaledDeltaTime) &&
           std::isfinite(view.smoothDeltaTime) && std::isfinite(view.smoothingWeight) &&
           std::isfinite(view.inverseDeltaTime);
}
} // namespace

struct TimeManager::StateRecordFields
{
    bool firstFrameAfterReset;
    bool firstFrameAfterPause;
    bool firstFixedStepAfterReset;
    int32_t frameCount;
    int32_t renderFrameCount;
    int32_t reservedCounter;
    int32_t captureFramerate;
    double zeroTime;
    double realZeroTime;
    double levelLoadOffset;
    bool frozen;
    bool inFixedTimeStep;
    float timeScale;
    float maximumTimestep;
    float maximumParticleTimestep;
    double lastFrameLimitTime;
    TimeState dynamicTime;
    TimeState fixedTime;
    TimeState activeTime;
};

TimeManager::TimeManager(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode)
{
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    ResetTime();
}

void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::AwakeAfterLoad(int32_t mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Stored data may hold any bits: a non-finite step or scale would keep the fixed-update loop or game
    // time from ever ending a frame.
    if (!std::isfinite(m_FixedTime.deltaTime))
        m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_FixedTime.deltaTime = ClampFixedStep(m_FixedTime.deltaTime);
    if (!IsTimeScaleInRange(m_TimeScale))
        m_TimeScale = 1.0f;
    // Written as negated tests so that a NaN maximum is raised too.
    if (!(m_MaximumTimestep >= m_FixedTime.deltaTime))
        m_MaximumTimestep = m_FixedTime.deltaTime;
    if (!(m_MaximumParticleTimestep >= m_FixedTime.deltaTime))
        m_MaximumParticleTimestep = m_FixedTime.deltaTime;
}

template <class TransferFunction>
void TimeManager::Serialize(TransferFunction& transfer)
{
    // Neither this class nor its bases hold object references: remapping has nothing to visit.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    GlobalGameManager::Serialize(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TimeManager)

void TimeManager::RegisterClass()
{
    RegisterCoreClassOf<TimeManager>("TimeManager", CoreClassFactory::Default);
}

void TimeManager::LimitFrameRate(float targetFramesPerSecond)
{
    double now = GetTimeSinceStartup();
    if (!(targetFramesPerSecond > 0.0f))
    {
        m_LastFrameLimitTime = GetTimeSinceStartup();
        return;
    }
    if (std::fabs(float(now) - float(m_LastFrameLimitTime)) <= 1e-6f && IsInteractiveSession())
    {
        m_LastFrameLimitTime = GetTimeSinceStartup();
        return;
    }
    double frame = 1.0 / double(targetFramesPerSecond) - kSleepOvershootAllowance;
    double elapsed = now - m_LastFrameLimitTime;
    // A reference ahead of the clock (a state record from another node) would make the wait unbounded.
    if (frame <= elapsed || elapsed < 0.0)
    {
        m_LastFrameLimitTime = GetTimeSinceStartup();
        return;
    }
    SleepSeconds(frame - elapsed);

    double first = GetTimeSinceStartup();
    double reading = GetTimeSinceStartup();
    int32_t readings = 1;
    for (;;)
    {
        if (reading - m_LastFrameLimitTime >= frame)
        {
            // From the reference, not from now, so that the cadence does not drift.
            m_LastFrameLimitTime += frame;
            return;
        }
        reading = GetTimeSinceStartup();
        if (++readings >= kFrozenClockReadings)
        {
            if (reading == first)
            {
                m_LastFrameLimitTime = GetTimeSinceStartup();
                return;
            }
            first = reading;
            readings = 0;
        }
    }
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    if (m_Frozen)
        return;

    double now = GetTimeSinceStartup();
    double real = now - m_RealZeroTime;
    m_DynamicTime.unscaledDeltaTime = float(real - m_DynamicTime.unscaledTime);
    m_DynamicTime.unscaledTime = real;

    double old = m_DynamicTime.currentTime;
    double next;
    if (m_CaptureFramerate > 0)
    {
        next = old + double(1.0f / float(m_CaptureFramerate) * m_TimeScale);
    }
    else if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    else if (m_FirstFrameAfterPause)
    {
        next = old + double(kPauseFrameDelta * m_TimeScale);
    }
    else
    {
        double elapsed = (now - m_ZeroTime) - old;
        if (elapsed > double(m_MaximumTimestep))
            next = old + double(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < double(kSmallestFrameDelta))
            next = old + double(kSmallestFrameDelta * m_TimeScale);
        else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
            next = now - m_ZeroTime;
        else
            next = old + double(float(elapsed) * m_TimeScale);
    }

    m_DynamicTime.lastFrameTime = old;
    m_DynamicTime.currentTime = next;
    m_DynamicTime.deltaTime = float(next - old);
    m_DynamicTime.inverseDeltaTime = InverseOrOne(m_DynamicTime.deltaTime);
    m_ZeroTime = now - next;

    float weight = 0.8f * m_DynamicTime.smoothingWeight + 0.2f;
    m_DynamicTime.smoothingWeight = weight;
    float k = 0.2f / weight;
    m_DynamicTime.smoothDeltaTime = m_DynamicTime.deltaTime * k + m_DynamicTime.smoothDeltaTime * (1.0f - k);

    m_ActiveTime = m_DynamicTime;
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The active copy keeps this frame's weight; the next update restarts the smoothing.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::AdvanceFixedStep()
{
    double next = m_FixedTime.currentTime + double(m_FixedTime.deltaTime);
    if (next > m_DynamicTime.currentTime && !m_FirstFixedStepAfterReset)
    {
        m_InFixedTimeStep = false;
        m_ActiveTime = m_DynamicTime;
        return false;
    }
    m_FixedTime.lastFrameTime = m_FixedTime.currentTime;
    if (!m_FirstFixedStepAfterReset)
    {
        m_FixedTime.currentTime = next;
        if (m_TimeScale != 0.0f)
        {
            double unscaled = (next - m_DynamicTime.currentTime) / double(m_TimeScale) + m_DynamicTime.unscaledTime;
            m_FixedTime.unscaledDeltaTime = float(unscaled - m_FixedTime.unscaledTime);
            m_FixedTime.unscaledTime = unscaled;
        }
    }
    m_InFixedTimeStep = true;
    m_FirstFixedStepAfterReset = false;
    m_ActiveTime = m_FixedTime;
    return true;
}

bool TimeManager::HasPendingFixedStep() const
{
    if (m_FixedTime.currentTime + double(m_FixedTime.deltaTime) <= m_DynamicTime.currentTime)
        return true;
    return m_FirstFixedStepAfterReset;
}

void TimeManager::ResetTime()
{
    m_DynamicTime.currentTime = 0.0;
    m_DynamicTime.lastFrameTime = 0.0;
    m_DynamicTime.unscaledTime = 0.0;
    m_DynamicTime.deltaTime = kPauseFrameDelta;
    m_DynamicTime.inverseDeltaTime = 1.0f / kPauseFrameDelta;
    m_DynamicTime.unscaledDeltaTime = kPauseFrameDelta;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.currentTime = 0.0;
    m_FixedTime.lastFrameTime = 0.0;
    m_FixedTime.unscaledTime = 0.0;
    m_FixedTime.unscaledDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedStepAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;
    m_ZeroTime = GetTimeSinceStartup();
    m_RealZeroTime = m_ZeroTime;
}

void TimeManager::NotifySceneLoaded()
{
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
}

void TimeManager::SetPause(bool)
{
    // Entering and leaving a pause both make the next frame a fixed-length one.
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetTimeScale(float scale)
{
    if (!IsTimeScaleInRange(scale))
    {
        LogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", 0, kLogModeError);
        return;
    }
    m_TimeScale = scale;
}

void TimeManager::SetFixedDeltaTime(float step)
{
    if (std::isnan(step))
        return;
    step = ClampFixedStep(step);
    m_FixedTime.deltaTime = step;
    m_FixedTime.smoothDeltaTime = step;
    m_FixedTime.inverseDeltaTime = 1.0f / step;
    if (!(m_MaximumTimestep >= step))
        m_MaximumTimestep = step;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    // A NaN maximum gives the fixed step.
    m_MaximumTimestep = maximum > m_FixedTime.deltaTime ? maximum : m_FixedTime.deltaTime;
}

void TimeManager::SetMaximumParticleDeltaTime(float maximum)
{
    m_MaximumParticleTimestep = maximum > m_FixedTime.deltaTime ? maximum : m_FixedTime.deltaTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

void TimeManager::ToRecord(uint8_t (&bytes)[kStateRecordSize]) const
{
    RecordWriter record(bytes);
    record.PutBool(m_FirstFrameAfterReset);
    record.PutBool(m_FirstFrameAfterPause);
    record.PutBool(m_FirstFixedStepAfterReset);
    record.Put(m_FrameCount);
    record.Put(m_RenderFrameCount);
    record.Put(m_ReservedCounter);
    record.Put(m_CaptureFramerate);
    record.Put(m_ZeroTime);
    record.Put(m_RealZeroTime);
    record.Put(m_LevelLoadOffset);
    record.PutBool(m_Frozen);
    record.PutBool(m_InFixedTimeStep);
    record.Put(m_TimeScale);
    record.Put(m_MaximumTimestep);
    record.Put(m_MaximumParticleTimestep);
    record.Put(m_LastFrameLimitTime);
    record.PutView(m_DynamicTime);
    record.PutView(m_FixedTime);
    record.PutView(m_ActiveTime);
}

void TimeManager::WriteState(BlockCacheWriter& writer) const
{
    uint8_t bytes[kStateRecordSize];
    ToRecord(bytes);
    writer.WriteBytes(bytes, kStateRecordSize);
}

bool TimeManager::ReadState(BlockCacheReader& reader)
{
    uint8_t bytes[kStateRecordSize];
    reader.ReadDirect(bytes, kStateRecordSize);
    RecordReader record(bytes);
    StateRecordFields in;
    in.firstFrameAfterReset = record.GetBool();
    in.firstFrameAfterPause = record.GetBool();
    in.firstFixedStepAfterReset = record.GetBool();
    in.frameCount = record.Get<int32_t>();
    in.renderFrameCount = record.Get<int32_t>();
    in.reservedCounter = record.Get<int32_t>();
    in.captureFramerate = record.Get<int32_t>();
    in.zeroTime = record.Get<double>();
    in.realZeroTime = record.Get<double>();
    in.levelLoadOffset = record.Get<double>();
    in.frozen = record.GetBool();
    in.inFixedTimeStep = record.GetBool();
    in.timeScale = record.Get<float>();
    in.maximumTimestep = record.Get<float>();
    in.maximumParticleTimestep = record.Get<float>();
    in.lastFrameLimitTime = record.Get<double>();
    in.dynamicTime = record.GetView();
    in.fixedTime = record.GetView();
    in.activeTime = record.GetView();

    // The record comes from another node over the network: a value that would stall or corrupt game time
    // here is refused as a whole.
    bool valid = std::isfinite(in.zeroTime) && std::isfinite(in.realZeroTime) && std::isfinite(in.levelLoadOffset) &&
                 std::isfinite(in.lastFrameLimitTime) && std::isfinite(in.maximumTimestep) &&
                 std::isfinite(in.maximumParticleTimestep) && IsTimeScaleInRange(in.timeScale) &&
                 IsViewFinite(in.dynamicTime) && IsViewFinite(in.fixedTime) && IsViewFinite(in.activeTime) &&
                 in.fixedTime.deltaTime >= kMinimumFixedTimestep && in.fixedTime.deltaTime <= kMaximumFixedTimestep;
    if (!valid)
    {
        LogMessage("The time state record holds invalid times and was ignored.", 0, "", 0, kLogModeError);
        return false;
    }

    m_FirstFrameAfterReset = in.firstFrameAfterReset;
    m_FirstFrameAfterPause = in.firstFrameAfterPause;
    m_FirstFixedStepAfterReset = in.firstFixedStepAfterReset;
    m_FrameCount = in.frameCount;
    m_RenderFrameCount = in.renderFrameCount;
    m_ReservedCounter = in.reservedCounter;
    m_CaptureFramerate = in.captureFramerate;
    m_ZeroTime = in.zeroTime;
    m_RealZeroTime = in.realZeroTime;
    m_LevelLoadOffset = in.levelLoadOffset;
    m_Frozen = in.frozen;
    m_InFixedTimeStep = in.inFixedTimeStep;
    m_TimeScale = in.timeScale;
    m_MaximumTimestep = in.maximumTimestep;
    m_MaximumParticleTimestep = in.maximumParticleTimestep;
    m_LastFrameLimitTime = in.lastFrameLimitTime;
    m_DynamicTime = in.dynamicTime;
    m_FixedTime = in.fixedTime;
    m_ActiveTime = in.activeTime;
    return true;
}
