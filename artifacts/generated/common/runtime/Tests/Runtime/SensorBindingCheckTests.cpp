// What the sensor bindings do around the platform's answers: the acceleration event index check and the
// notice of the last location, over the real runtime that raises the exception.

#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Platform/Linux/Input/PlatformSensors.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

using namespace bindingtest;

using SensorBindingChecks = BindingWorldTest;

TEST_F(SensorBindingChecks, EveryAccelerationEventIndexIsOutOfBounds)
{
    for (int32_t index : {0, 1, -1, 1000})
    {
        AccelerationEventData event{};
        try
        {
            GetAccelerationEventForScripts(index, event);
            ADD_FAILURE() << index << " was not refused";
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            MonoObject* exception = reinterpret_cast<MonoObject*>(thrown.exception);
            ASSERT_NE(exception, nullptr);
            EXPECT_STREQ(g_MonoFunctions.mono_class_get_name(g_MonoFunctions.mono_object_get_class(exception)),
                         "ArgumentException");
            ManagedExceptionInfo info;
            GetManagedExceptionInfo(exception, info);
            EXPECT_NE(std::string(info.message.c_str()).find("Index out of bounds."), std::string::npos)
                << info.message.c_str();
        }
    }
}

TEST_F(SensorBindingChecks, TheLastLocationPrintsTheNoticeAndAnswersZero)
{
    ConsoleCapture console;
    const LastLocationData& data = GetLastLocationDataForScripts();
    EXPECT_EQ(console.Text(), "Location service updates are not enabled. Check LocationService.status before "
                              "querying last location.\n");
    EXPECT_EQ(data.timestamp, 0.0);
    EXPECT_EQ(data.longitude, 0.0f);
}
