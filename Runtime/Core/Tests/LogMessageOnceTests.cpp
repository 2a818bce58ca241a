#include "Runtime/Core/Logging/LogMessageOnce.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(LogMessageOnce, RepeatsAreDroppedPerObjectModeAndText)
{
    CoreLogCapture capture;
    if (!IsLogMessageOnceActive())
    {
        // Before the registry's initialize pass nothing is remembered.
        LogMessageOnce("early", kLogModeWarning, 1);
        LogMessageOnce("early", kLogModeWarning, 1);
        EXPECT_EQ(capture.Count("early"), 2u);
        ExecuteRuntimeInitializations();
    }
    ASSERT_TRUE(IsLogMessageOnceActive());
    ResetLogMessageOnce();
    capture.Clear();

    LogMessageOnce("Missing component", kLogModeWarning, 7);
    LogMessageOnce("Missing component", kLogModeWarning, 7);
    EXPECT_EQ(capture.Count("Missing component"), 1u);
    LogMessageOnce("Missing component", kLogModeWarning, 8);
    LogMessageOnce("Missing component", kLogModeError, 7);
    EXPECT_EQ(capture.Count("Missing component"), 3u);
    // A text and its prefix are different keys; negative ids and high mode bits order as signed values.
    LogMessageOnce("Missing", kLogModeWarning, 7);
    LogMessageOnce("Missing", kLogModeWarning, -7);
    LogMessageOnce("Missing", 0x80000200u, 7);
    LogMessageOnce("Missing", kLogModeWarning, -7);
    EXPECT_EQ(capture.Count("Missing"), 6u);

    ResetLogMessageOnce();
    LogMessageOnce("Missing component", kLogModeWarning, 7);
    LogMessageOnce("Missing component", kLogModeWarning, 7);
    EXPECT_EQ(capture.Count("Missing component"), 4u);
}
} // namespace
