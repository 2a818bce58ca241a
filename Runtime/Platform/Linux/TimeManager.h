#pragma once

// Game time, the project-wide manager of slot 7. Once per frame Update turns the real time since the
// previous frame into a clamped, scaled, smoothed frame delta; during the player loop's fixed-update block
// AdvanceFixedStep hands out fixed steps of constant length and switches the time everybody reads (the
// active view) between the frame view and the fixed-step view. LimitFrameRate throttles the frame start.
// The whole state travels as a 197-byte record between the nodes of a cluster. Main thread only.

#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"

#include <cstdint>

class BlockCacheReader;
class BlockCacheWriter;

// One view of time.
struct TimeState
{
    double currentTime = 0.0;
    double lastFrameTime = 0.0;
    // Real seconds since the time base, not scaled.
    double unscaledTime = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    // Running weight of the smoothing; 0 restarts it.
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
public:
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kMinimumFixedTimestep = 0.0001f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;
    // The cluster state record.
    static constexpr uint32_t kStateRecordSize = 197;

    TimeManager(MemoryLabel label, CreationMode mode);
    ~TimeManager() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();

    void Reset() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;

    // "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep".
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // Frame operations of the player loop.
    // Sleeps, then spins, until 1/target seconds (less 0.1 ms for the sleep's overshoot) have passed since
    // the previous frame's reference; a target of 0 or less does not limit.
    void LimitFrameRate(float targetFramesPerSecond);
    virtual void Update();
    // True when one fixed step is to run now, with the fixed view active; false (frame view active again)
    // when the fixed time has caught up with the frame time.
    bool AdvanceFixedStep();
    bool HasPendingFixedStep() const;

    // Notifications.
    void ResetTime();
    void NotifySceneLoaded();
    void SetPause(bool paused);

    // Settings. Out-of-range time scales are reported and ignored; fixed steps are clamped into
    // [0.0001, 10] and a NaN one is ignored.
    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float step);
    void SetMaximumDeltaTime(float maximum);
    void SetMaximumParticleDeltaTime(float maximum);
    void SetCaptureFramerate(int32_t framesPerSecond) { m_CaptureFramerate = framesPerSecond; }
    int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }
    // While held, Update advances only the frame counters.
    void SetHold(bool hold) { m_Frozen = hold; }
    bool IsHeld() const { return m_Frozen; }

    // Readings: the active view for "the time", the fixed view for the fixed readings.
    float GetCurTime() const { return float(m_ActiveTime.currentTime); }
    double GetCurTimeDouble() const { return m_ActiveTime.currentTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_ActiveTime.inverseDeltaTime; }
    float GetUnscaledTime() const { return float(m_ActiveTime.unscaledTime); }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.unscaledDeltaTime; }
    float GetFixedTime() const { return float(m_FixedTime.currentTime); }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    float GetFixedUnscaledTime() const { return float(m_FixedTime.unscaledTime); }
    float GetFixedUnscaledDeltaTime() const { return m_FixedTime.unscaledDeltaTime; }
    float GetTimeSinceLevelLoad() const { return float(m_ActiveTime.currentTime + m_LevelLoadOffset); }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    bool IsInFixedTimeStep() const { return m_InFixedTimeStep; }
    double GetRealtimeSinceStartup() const;
    double GetRealZeroTime() const { return m_RealZeroTime; }
    double GetLastFrameLimitTime() const { return m_LastFrameLimitTime; }
    const TimeState& GetActiveTime() const { return m_ActiveTime; }
    const TimeState& GetDynamicTime() const { return m_DynamicTime; }
    const TimeState& GetFixedTimeState() const { return m_FixedTime; }

    // The cluster record: appended in native byte order, fields packed. ReadState refuses (logged, state
    // kept) a record with non-finite times, a time scale outside [0, 100] or a fixed step outside
    // [0.0001, 10]; it returns whether the record was taken.
    void WriteState(BlockCacheWriter& writer) const;
    bool ReadState(BlockCacheReader& reader);

private:
    struct StateRecordFields;
    void ToRecord(uint8_t (&bytes)[kStateRecordSize]) const;

    TimeState m_FixedTime;
    TimeState m_DynamicTime;
    TimeState m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedStepAfterReset = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    // Carried by the state record only.
    int32_t m_ReservedCounter = 0;
    int32_t m_CaptureFramerate = 0;
    // The clock reading minus the game time after the last update.
    double m_ZeroTime = 0.0;
    // The clock reading at the last reset.
    double m_RealZeroTime = 0.0;
    // Minus the frame time at the last scene load.
    double m_LevelLoadOffset = 0.0;
    // Holds game time (only the frame counters move); carried by the state record.
    bool m_Frozen = false;
    bool m_InFixedTimeStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    double m_LastFrameLimitTime = 0.0;
};

// The manager of slot 7; not null while the engine runs.
inline TimeManager* GetTimeManager()
{
    return GetManagerInSlot<TimeManager>(kTimeManagerSlot);
}
