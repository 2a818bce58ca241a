#pragma once

// A time manager made through the class registry over an object system with the engine's core classes,
// and a fake platform clock that the test moves by hand.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Platform/Linux/PlatformLinuxSetup.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Serialization/SerializationSetup.h"

#include <gtest/gtest.h>

namespace timetest
{
struct FakeClock
{
    static inline double now = 0.0;
    // Added after each reading, so that spins see time pass.
    static inline double stepPerReading = 0.0;
    static inline int readings = 0;
    static double Read()
    {
        ++readings;
        double value = now;
        now += stepPerReading;
        return value;
    }
};

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeClock::now = 1000.0;
        FakeClock::stepPerReading = 0.0;
        FakeClock::readings = 0;
        m_PreviousClock = SetTimeSinceStartupHook(&FakeClock::Read);
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        SetupPlatformLinuxLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        time = static_cast<TimeManager*>(Object::Produce(&TimeManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        time->Reset();
    }
    void TearDown() override
    {
        objecttest::StopObjectSystem();
        SetTimeSinceStartupHook(m_PreviousClock);
    }

    // Moves the clock and runs one update.
    void UpdateAfter(double seconds)
    {
        FakeClock::now += seconds;
        time->Update();
    }

    TimeManager* time = nullptr;

private:
    TimeSinceStartupHook m_PreviousClock = nullptr;
};
} // namespace timetest
