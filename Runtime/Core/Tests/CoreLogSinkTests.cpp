#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(CoreLogSink, ReportsReachTheInstalledSinkWithTheirModeBits)
{
    CoreLogCapture capture;
    CoreLogReportFormat(0x11, "", 0, "Overflow in %s.", "memory allocator");
    CoreLogConsoleFormat("[%s] %d\n", "probe", 3);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].channel, CoreLogChannel::Report);
    EXPECT_EQ(lines[0].mode, 0x11u);
    EXPECT_EQ(lines[0].text, "Overflow in memory allocator.");
    EXPECT_EQ(lines[1].channel, CoreLogChannel::Console);
    EXPECT_EQ(lines[1].text, "[probe] 3\n");
}

TEST(CoreLogSink, LongMessagesAreCutToTheStackBuffer)
{
    CoreLogCapture capture;
    std::string big(5000, 'x');
    CoreLogReportFormat(1, "", 0, "%s", big.c_str());
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), size_t(kCoreLogSinkBufferSize - 1));
}

TEST(CoreLogSink, NullSinkRestoresTheStderrWriter)
{
    CoreLogSinkFunction before = GetCoreLogSink();
    {
        CoreLogCapture capture;
        EXPECT_NE(GetCoreLogSink(), before);
    }
    EXPECT_EQ(GetCoreLogSink(), before);
    CoreLogSinkFunction previous = SetCoreLogSink(nullptr);
    EXPECT_EQ(GetCoreLogSink(), &WriteCoreLogToStderr);
    SetCoreLogSink(previous);

    testing::internal::CaptureStderr();
    WriteCoreLogToStderr(CoreLogChannel::Report, 1, "no newline", "", 0);
    WriteCoreLogToStderr(CoreLogChannel::Console, 0, "as given", "", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no newline\nas given");
}
