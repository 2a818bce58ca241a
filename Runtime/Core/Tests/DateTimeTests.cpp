#include "Runtime/Core/Time/DateTime.h"

#include <gtest/gtest.h>

namespace
{
constexpr int64_t kTicksPerDay = 24ll * 3600 * DateTime::kTicksPerSecond;

std::string Print(DateTime time, int32_t digits)
{
    EngineString text;
    time.ToISO8601(text, digits);
    return text.c_str();
}

TEST(DateTime, UnixSecondsBecomeTicksSinceYearOne)
{
    EXPECT_EQ(DateTime().ticks, 0);
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ticks, 621355968000000000);
    EXPECT_EQ(DateTime::FromUnixTime(-1).ticks, 621355968000000000 - 10000000);
    // Past 2038, where a 32-bit time_t ends.
    EXPECT_EQ(DateTime::FromUnixSeconds(4102444800).ticks, 621355968000000000 + 4102444800ll * 10000000);
    EXPECT_EQ(DateTime::FromUnixMicroseconds(3).ticks, 621355968000000030);
    EXPECT_TRUE(DateTime::FromUnixSeconds(1) < DateTime::FromUnixSeconds(2));
    EXPECT_TRUE(DateTime::FromUnixSeconds(5) == DateTime::FromUnixSeconds(5));
    EXPECT_EQ(Print(DateTime::FromUnixTime(0), 0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(Print(DateTime::FromUnixTime(-1), 0), "1969-12-31T23:59:59Z");
    EXPECT_GT(DateTime::Now().ticks, DateTime::FromUnixSeconds(1600000000).ticks);
}

TEST(DateTime, CalendarFieldsFollowTheGregorianLeapRules)
{
    EXPECT_EQ(Print(DateTime(), 0), "0001-01-01T00:00:00Z");
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DateTime(1900, 3, 1, 0, 0, 0, 0).ticks - DateTime(1900, 2, 28, 0, 0, 0, 0).ticks, kTicksPerDay);
    EXPECT_EQ(DateTime(2000, 3, 1, 0, 0, 0, 0).ticks - DateTime(2000, 2, 28, 0, 0, 0, 0).ticks, 2 * kTicksPerDay);
    EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 0, 0).ticks, DateTime::kUnixEpochTicks);

    DateTime last(DateTime(10000, 1, 1, 0, 0, 0, 0).ticks - 1);
    CalendarFields fields = DecomposeTicks(last);
    EXPECT_EQ(fields.year, 9999);
    EXPECT_EQ(fields.month, 12);
    EXPECT_EQ(fields.day, 31);
    EXPECT_EQ(fields.hour, 23);
    EXPECT_EQ(fields.minute, 59);
    EXPECT_EQ(fields.second, 59);
    EXPECT_EQ(fields.subSecondTicks, 9999999);

    // Decomposing and composing again gives the tick count back, across leap days and year ends.
    for (int64_t day : {0ll, 58ll, 59ll, 365ll, 693595ll, 730178ll, 730179ll, 2914000ll})
    {
        int64_t ticks = day * kTicksPerDay + 12345678901ll;
        EXPECT_EQ(ComposeTicks(DecomposeTicks(DateTime(ticks))), ticks) << day;
    }
    // Hours past the day carry, and so do months past the year, either way.
    EXPECT_EQ(DateTime(2001, 1, 1, 24, 0, 0, 0).ticks, DateTime(2001, 1, 2, 0, 0, 0, 0).ticks);
    EXPECT_EQ(DateTime(2001, 13, 1, 0, 0, 0, 0).ticks, DateTime(2002, 1, 1, 0, 0, 0, 0).ticks);
    EXPECT_EQ(DateTime(2001, 0, 1, 0, 0, 0, 0).ticks, DateTime(2000, 12, 1, 0, 0, 0, 0).ticks);
    EXPECT_EQ(DateTime(2001, -12, 1, 0, 0, 0, 0).ticks, DateTime(1999, 12, 1, 0, 0, 0, 0).ticks);
    EXPECT_EQ(DateTime(2001, 25, 1, 0, 0, 0, 0).ticks, DateTime(2003, 1, 1, 0, 0, 0, 0).ticks);
}

TEST(DateTime, FractionDigitsAreCutNotRounded)
{
    DateTime base(2001, 2, 3, 4, 5, 6, 0);
    struct Case
    {
        int64_t subTicks;
        int32_t digits;
        const char* expected;
    };
    const Case cases[] = {
        {1500000, -1, "2001-02-03T04:05:06.15Z"},
        {1500000, 1, "2001-02-03T04:05:06.1Z"},
        {1500000, 3, "2001-02-03T04:05:06.150Z"},
        {1500000, 9, "2001-02-03T04:05:06.1500000Z"},
        {1500000, 0, "2001-02-03T04:05:06Z"},
        {10, -1, "2001-02-03T04:05:06.000001Z"},
        {0, -1, "2001-02-03T04:05:06Z"},
        {0, 3, "2001-02-03T04:05:06.000Z"},
        {9999999, 2, "2001-02-03T04:05:06.99Z"},
        // Below -1 the count is taken as -1; the text is never cut before its fraction.
        {1500000, -2, "2001-02-03T04:05:06.15Z"},
        {1500000, -21, "2001-02-03T04:05:06.15Z"},
        {0, INT32_MIN, "2001-02-03T04:05:06Z"},
        {10, INT32_MIN, "2001-02-03T04:05:06.000001Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Print(DateTime(base.ticks + c.subTicks), c.digits), c.expected) << c.subTicks << " " << c.digits;
    // The output keeps its own label.
    EngineString output(kLabelFile);
    base.ToISO8601(output, 0);
    EXPECT_EQ(output.GetLabel(), kLabelFile);
}

TEST(DateTime, ParsingReadsWhatFitsTheFormat)
{
    DateTime parsed = DateTime::ParseISO8601("2001-02-03T04:05:06.5Z");
    EXPECT_EQ(parsed.ticks, DateTime(2001, 2, 3, 4, 5, 6, 5000000).ticks);
    EXPECT_EQ(DecomposeTicks(parsed).subSecondTicks, 5000000);
    EXPECT_EQ(DateTime::ParseISO8601("2001-02-03").ticks, DateTime(2001, 2, 3, 0, 0, 0, 0).ticks);
    EXPECT_EQ(DateTime::ParseISO8601("").ticks, 0);
    EXPECT_EQ(DateTime::ParseISO8601("1999-12-31T23:59:59.1234567+02:00").ticks,
              DateTime(1999, 12, 31, 23, 59, 59, 1234567).ticks);
    // A month out of range is carried rather than read outside the calendar tables.
    EXPECT_EQ(DateTime::ParseISO8601("2001-99-01").ticks, DateTime(2009, 3, 1, 0, 0, 0, 0).ticks);
}

TEST(DateTime, SecondsBetweenAndTruncationGoTowardZero)
{
    DateTime start(2001, 1, 1, 0, 0, 0, 0);
    DateTime later(start.ticks + 15000000);
    EXPECT_EQ(SecondsBetween(start, later), 1);
    EXPECT_EQ(SecondsBetween(later, start), -1);
    EXPECT_EQ(DateTime(19999999).TruncatedToSeconds().ticks, 10000000);
    EXPECT_EQ(DateTime(-19999999).TruncatedToSeconds().ticks, -10000000);
}
} // namespace
