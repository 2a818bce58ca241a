#include "Runtime/Core/Time/DateTime.h"

#include <gtest/gtest.h>

namespace
{
TEST(DateTime, UnixSecondsBecomeTicksSinceYearOne)
{
    EXPECT_EQ(DateTime().ticks, 0);
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ticks, 621355968000000000);
    EXPECT_EQ(DateTime::FromUnixTime(-1).ticks, 621355968000000000 - 10000000);
    // Past 2038, where a 32-bit time_t ends.
    EXPECT_EQ(DateTime::FromUnixSeconds(4102444800).ticks, 621355968000000000 + 4102444800ll * 10000000);
    EXPECT_TRUE(DateTime::FromUnixSeconds(1) < DateTime::FromUnixSeconds(2));
    EXPECT_TRUE(DateTime::FromUnixSeconds(5) == DateTime::FromUnixSeconds(5));
}
} // namespace
