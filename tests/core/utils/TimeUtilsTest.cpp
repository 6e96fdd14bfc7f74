/*
 * Checks conversions between epoch milliseconds, calendar values and display texts. The fixture
 * replaces the clock with a value the tests can set and the text lookup with one that returns the
 * key itself, so results depend neither on the real time nor on translations. Tests whose result
 * depends on time zone or language also set the environment variable for a limited scope. TearDown
 * and the scope guards put the shared settings back, since they apply to the whole process.
 */
#include "core/Date.h"
#include "core/utils/DateTime.h"
#include "core/utils/TimeUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using Core::Utils::Date;
using Core::Utils::DateTime;
using Core::Utils::DateTimeKind;
using Core::Utils::DayOfWeek;
using Core::Utils::TimeUtils;

namespace
{

// 2024-03-05 23:30:00 UTC, a Tuesday.
constexpr int64_t MARCH_5_2330 = 1709681400000LL;

// Sets an environment variable for one scope and then restores it. The name is kept as a bare
// pointer, so it must outlive the object, as a string literal does.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
        {
            // Copied into a string because setenv may invalidate the pointer from getenv.
            m_old = old;
        }
        setenv(name, value, 1);
        // The C library holds on to its time zone data, so it has to be told to read TZ again,
        // here and after the restore.
        tzset();
    }
    ~ScopedEnv()
    {
        // A variable that was not set is removed again, not set to an empty text, which could mean
        // something else.
        if (m_old)
        {
            setenv(m_name, m_old->c_str(), 1);
        }
        else
        {
            unsetenv(m_name);
        }
        tzset();
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class TimeUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads m_now on every call, so a test moves the time by assigning to it. It
        // also holds this fixture's address, which is why TearDown must reset the clock.
        Date::SetClockForTesting([this] { return m_now; });
        // Returns the key followed by a placeholder, so an expected text shows both which key was
        // chosen and which number was filled in.
        TimeUtils::SetTextLookup([](const std::string& key) { return key + "|{0}"; });
    }
    void TearDown() override
    {
        Date::ResetClockForTesting();
        TimeUtils::SetTextLookup({});
    }

    int64_t m_now = MARCH_5_2330;
};

} // namespace

TEST_F(TimeUtilsTest, CalendarValuesFromEpochTime)
{
    const DateTime epoch = TimeUtils::GetDateTimeFromEpochTime(0);
    EXPECT_EQ(epoch.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(epoch.Year(), 1970);
    EXPECT_EQ(epoch.Month(), 1);
    EXPECT_EQ(epoch.Day(), 1);
    EXPECT_EQ(epoch.Hour(), 0);
    EXPECT_EQ(epoch.GetDayOfWeek(), DayOfWeek::Thursday);
    const DateTime second = TimeUtils::GetDateTimeFromEpochTime(Date::MS_IN_DAYS);
    EXPECT_EQ(second.Day(), 2);
    const DateTime march = TimeUtils::GetDateTimeFromEpochTime(MARCH_5_2330 + 123);
    EXPECT_EQ(march.Year(), 2024);
    EXPECT_EQ(march.Month(), 3);
    EXPECT_EQ(march.Day(), 5);
    EXPECT_EQ(march.Hour(), 23);
    EXPECT_EQ(march.Minute(), 30);
    EXPECT_EQ(march.Second(), 0);
    EXPECT_EQ(march.Millisecond(), 123);
    EXPECT_EQ(march.GetDayOfWeek(), DayOfWeek::Tuesday);
    EXPECT_EQ(TimeUtils::ConvertDateTimeToEpochTime(march), MARCH_5_2330 + 123);
    // One millisecond before the epoch is 31 December 1969, 23:59:59.999. Division that rounds
    // towards zero would land in 1970 instead.
    const DateTime before = TimeUtils::GetDateTimeFromEpochTime(-1);
    EXPECT_EQ(before.Year(), 1969);
    EXPECT_EQ(before.Day(), 31);
    EXPECT_EQ(before.Millisecond(), 999);
    // The result is optional, and dereferencing it is right just for dates known to exist; 29
    // February 2023 below has no value.
    EXPECT_EQ(DateTime::FromCalendar(2024, 3, 5, 23, 30, 0, 0)->WallMills(), MARCH_5_2330);
    EXPECT_FALSE(DateTime::FromCalendar(2023, 2, 29).has_value());
    // DatePart cuts the time of day off and leaves midnight of the same date.
    EXPECT_EQ(march.DatePart().WallMills(), DateTime::FromCalendar(2024, 3, 5)->WallMills());
}

TEST_F(TimeUtilsTest, LocalTimeFollowsTheTimeZone)
{
    {
        // In a TZ value the sign is reversed: -9 means nine hours ahead of UTC. 23:30 on the 5th
        // therefore becomes 08:30 on the 6th.
        ScopedEnv zone("TZ", "JST-9");
        const DateTime local = DateTime::LocalFromEpochMills(MARCH_5_2330);
        EXPECT_EQ(local.Kind(), DateTimeKind::Local);
        EXPECT_EQ(local.Day(), 6);
        EXPECT_EQ(local.Hour(), 8);
        // The subtraction compares wall clock values. Both come from the fixed clock, so the
        // difference is exactly the zone offset.
        EXPECT_EQ(DateTime::LocalNow() - DateTime::UtcNow(), 9 * TimeUtils::HOUR);
    }
    {
        // Summer time runs from the last Sunday of March to the last Sunday of October. 120 days
        // after 5 March is 3 July, so 23:30 UTC becomes 01:30 there and 00:30 in March.
        ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(DateTime::LocalFromEpochMills(MARCH_5_2330).Hour(), 0);                       // winter, +1
        EXPECT_EQ(DateTime::LocalFromEpochMills(MARCH_5_2330 + 120 * TimeUtils::DAY).Hour(), 1); // summer, +2
    }
}

TEST_F(TimeUtilsTest, DateTexts)
{
    // Fixes the language so that the month names come out in English whatever the machine uses.
    ScopedEnv language("LC_ALL", "C");
    EXPECT_EQ(TimeUtils::GetDateStringFromEpochTime(MARCH_5_2330), "5 March 2024");
    // The day is not padded, while month and year have two digits, as 2009 below gives "09".
    EXPECT_EQ(TimeUtils::GetDateStringAsNumberFormatFromEpochTime(MARCH_5_2330), "5.03.24");
    EXPECT_EQ(TimeUtils::GetDateStringAsNumberFormatFromEpochTime(DateTime::FromCalendar(2009, 11, 25)->WallMills()), "25.11.09");
    EXPECT_EQ(TimeUtils::GetDateStringFromEpochTime(0), "1 January 1970");
}

TEST_F(TimeUtilsTest, DescriptiveDateComparesLocalDates)
{
    ScopedEnv language("LC_ALL", "C");
    ScopedEnv zone("TZ", "EST5"); // now is 18:30 on 5 March locally
    // 01:00 UTC on 6 March is still 5 March locally: today.
    EXPECT_EQ(TimeUtils::GetDescriptiveDateStringFromEpochTime(MARCH_5_2330 + 90 * TimeUtils::MINUTE), "TimeUtils.Today|{0}");
    // 02:00 UTC on 5 March is 4 March locally: not today, though the UTC dates match.
    EXPECT_EQ(TimeUtils::GetDescriptiveDateStringFromEpochTime(MARCH_5_2330 - 21 * TimeUtils::HOUR - 30 * TimeUtils::MINUTE),
              "5 March 2024");
}

TEST_F(TimeUtilsTest, TimeSinceTexts)
{
    struct Case
    {
        int64_t ago;
        std::optional<std::string> expected;
    };
    // The largest unit that fits at least once is used, rounded down: 3 days and 5 hours give 3
    // days, 90 seconds give 1 minute. Exactly 1 takes the singular key, and 0 takes the plural. A
    // time in the future has no text, even by one millisecond.
    const Case cases[] = {
        {25 * TimeUtils::HOUR, "TimeUtils.TimeSinceDayAgo|1"},
        {3 * TimeUtils::DAY + 5 * TimeUtils::HOUR, "TimeUtils.TimeSinceDaysAgo|3"},
        {TimeUtils::HOUR, "TimeUtils.TimeSinceHourAgo|1"},
        {23 * TimeUtils::HOUR + 59 * TimeUtils::MINUTE, "TimeUtils.TimeSinceHoursAgo|23"},
        {90 * TimeUtils::SECOND, "TimeUtils.TimeSinceMinuteAgo|1"},
        {59 * TimeUtils::MINUTE, "TimeUtils.TimeSinceMinutesAgo|59"},
        {TimeUtils::SECOND, "TimeUtils.TimeSinceSecondAgo|1"},
        {59 * TimeUtils::SECOND + 999, "TimeUtils.TimeSinceSecondsAgo|59"},
        {0, "TimeUtils.TimeSinceSecondsAgo|0"},
        {-1, std::nullopt},
        {-10 * TimeUtils::SECOND, std::nullopt},
        {-2 * TimeUtils::DAY, std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TimeUtils::CalculateTimeSinceString(m_now - c.ago), c.expected) << c.ago;
    }
    TimeUtils::SetTextLookup([](const std::string&) { return std::string("{0} and {0}"); });
    // Every placeholder in the text is filled, not just the first.
    EXPECT_EQ(TimeUtils::CalculateTimeSinceString(m_now - 2 * TimeUtils::HOUR), "2 and 2");
    TimeUtils::SetTextLookup({});
    // Without a lookup the fixed marker text is returned instead of an empty string.
    EXPECT_EQ(TimeUtils::CalculateTimeSinceString(m_now), TimeUtils::KEY_NOT_FOUND);
    EXPECT_EQ(TimeUtils::GetText("TimeUtils.Today"), "-KEY NOT FOUND-");
}

TEST_F(TimeUtilsTest, DayOfTheWeekWrapsAnyOffset)
{
    // Noon stays on the same date in any zone less than twelve hours from UTC.
    const int64_t sunday = DateTime::FromCalendar(2024, 3, 3, 12)->WallMills();
    const int64_t saturday = DateTime::FromCalendar(2024, 3, 9, 12)->WallMills();
    struct Case
    {
        int64_t now;
        int offset;
        DayOfWeek expected;
    };
    // Counting from Sunday as 0, Saturday plus 100 is 106, and 106 modulo 7 is 1, Monday. Sunday
    // minus 8 must give Saturday, although the C++ remainder of -8 is -1, so negative offsets need
    // a correction.
    const Case cases[] = {
        {sunday, 0, DayOfWeek::Sunday},     {sunday, -1, DayOfWeek::Saturday}, {saturday, 1, DayOfWeek::Sunday},
        {sunday, -7, DayOfWeek::Sunday},    {sunday, 7, DayOfWeek::Sunday},    {sunday, -8, DayOfWeek::Saturday},
        {sunday, -15, DayOfWeek::Saturday}, {saturday, 15, DayOfWeek::Sunday}, {saturday, 100, DayOfWeek::Monday},
    };
    for (const Case& c : cases)
    {
        m_now = c.now;
        EXPECT_EQ(TimeUtils::GetDayOfTheWeek(c.offset), c.expected) << c.offset;
    }
}
