/*
 * Checks the epoch clock in milliseconds and seconds, with an injected and with the system clock,
 * and the conversion of calendar dates to milliseconds.
 */
#include "core/Date.h"

#include <gtest/gtest.h>

#include <chrono>

using Core::Utils::Date;

namespace
{

class DateTest : public ::testing::Test
{
protected:
    // The clock is static and a test's lambda may refer to its own locals, so it must not survive
    // the test.
    void TearDown() override { Date::ResetClockForTesting(); }
};

} // namespace

TEST_F(DateTest, InjectedClockDrivesMillisecondsAndSeconds)
{
    int64_t now = 1999;
    Date::SetClockForTesting([&now] { return now; });
    EXPECT_EQ(Date::GetEpochTimeMills(), 1999);
    // Whole seconds only: 1999 / 1000 gives 1, with no rounding up.
    EXPECT_EQ(Date::GetEpochTimeSeconds(), 1);
    now = 1700000000999LL;
    EXPECT_EQ(Date::GetEpochTimeMills(), 1700000000999LL);
    EXPECT_EQ(Date::GetEpochTimeSeconds(), 1700000000LL);
    // A clock may read the clock's users without deadlocking.
    Date::SetClockForTesting([] { return Core::Utils::Date::MS_IN_DAYS; });
    EXPECT_EQ(Date::GetEpochTimeSeconds(), 86400);
}

TEST_F(DateTest, SystemClockAfterReset)
{
    // So far from the real time that a reset without effect would fail the comparison below.
    Date::SetClockForTesting([] { return int64_t{5}; });
    Date::ResetClockForTesting();
    using namespace std::chrono;
    const int64_t system = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Five seconds of slack cover the delay between the two clock readings.
    EXPECT_NEAR(static_cast<double>(Date::GetEpochTimeMills()), static_cast<double>(system), 5000.0);
}

TEST_F(DateTest, GetTimeMills)
{
    struct Case
    {
        int year;
        int month;
        int day;
        int64_t expected;
    };
    // A valid date gives midnight UTC plus one second, so 2 January 1970 is 86400000 + 1000.
    // Impossible dates, dates before 1970 and the year 10000 all give 0, while 29 February passes
    // in the leap year 2024 and fails in 2023.
    const Case cases[] = {
        {1970, 1, 1, 1000},
        {1970, 1, 2, Date::MS_IN_DAYS + 1000},
        {2024, 3, 5, 1709596801000LL},
        {2024, 2, 29, 1709164801000LL},
        {1969, 12, 31, 0},
        {1, 1, 1, 0},
        {2023, 2, 29, 0},
        {2024, 13, 1, 0},
        {2024, 0, 1, 0},
        {2024, 4, 31, 0},
        {10000, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Date::GetTimeMills(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
}
