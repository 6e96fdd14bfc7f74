/*
 * Converts between calendar fields and a count of milliseconds since 1970-01-01 00:00 on the wall
 * clock. For local times the zone offset is already added to the count, so the getters need no
 * zone. They split the count into whole days and the milliseconds within the day, rounding down so
 * that dates before 1970 work too.
 */
#include "core/utils/DateTime.h"

#include "core/Date.h"

#include <chrono>
#include <ctime>

namespace Core::Utils
{

namespace
{

constexpr int64_t MS_PER_DAY = 86400000;

// Division rounding towards minus infinity, where C++ rounds towards zero: -1 over MS_PER_DAY
// gives -1, the day before the epoch, not 0.
int64_t FloorDiv(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
    {
        --quotient;
    }
    return quotient;
}

std::chrono::year_month_day CalendarDate(int64_t wallMills)
{
    const auto days = std::chrono::sys_days(std::chrono::days(FloorDiv(wallMills, MS_PER_DAY)));
    return std::chrono::year_month_day(days);
}

// Stays within 0 to 86399999 even for negative counts: -1 gives 86399999, which is 23:59:59.999.
int64_t MillsOfDay(int64_t wallMills)
{
    return wallMills - FloorDiv(wallMills, MS_PER_DAY) * MS_PER_DAY;
}

} // namespace

std::optional<DateTime> DateTime::FromCalendar(int year, int month, int day, int hour, int minute, int second, int millisecond,
                                               DateTimeKind kind)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // The range test above lets through days such as 31 April or 29 February of a common year;
    // this rejects them.
    if (!date.ok())
    {
        return std::nullopt;
    }
    const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // The fields are taken as wall time of the given kind, with no zone conversion: 1970-01-02
    // 01:00 gives 86400000 + 3600000 = 90000000.
    const int64_t mills = days * MS_PER_DAY + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
    return DateTime(mills, kind);
}

DateTime DateTime::UtcFromEpochMills(int64_t epochMills)
{
    return DateTime(epochMills, DateTimeKind::Utc);
}

DateTime DateTime::LocalFromEpochMills(int64_t epochMills)
{
    // localtime_r need not read the zone settings itself, so they are loaded first.
    tzset();
    const time_t seconds = static_cast<time_t>(FloorDiv(epochMills, 1000));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
    {
        return DateTime(epochMills, DateTimeKind::Local);
    }
    // tm_gmtoff is in seconds east of UTC, daylight saving included: two hours ahead adds 7200000.
    return DateTime(epochMills + static_cast<int64_t>(local.tm_gmtoff) * 1000, DateTimeKind::Local);
}

DateTime DateTime::UtcNow()
{
    return UtcFromEpochMills(Date::GetEpochTimeMills());
}

DateTime DateTime::LocalNow()
{
    return LocalFromEpochMills(Date::GetEpochTimeMills());
}

int DateTime::Year() const
{
    return static_cast<int>(CalendarDate(m_wallMills).year());
}

int DateTime::Month() const
{
    return static_cast<int>(static_cast<unsigned>(CalendarDate(m_wallMills).month()));
}

int DateTime::Day() const
{
    return static_cast<int>(static_cast<unsigned>(CalendarDate(m_wallMills).day()));
}

int DateTime::Hour() const
{
    return static_cast<int>(MillsOfDay(m_wallMills) / 3600000);
}

int DateTime::Minute() const
{
    return static_cast<int>(MillsOfDay(m_wallMills) / 60000 % 60);
}

int DateTime::Second() const
{
    return static_cast<int>(MillsOfDay(m_wallMills) / 1000 % 60);
}

int DateTime::Millisecond() const
{
    return static_cast<int>(MillsOfDay(m_wallMills) % 1000);
}

DayOfWeek DateTime::GetDayOfWeek() const
{
    // 1970-01-01 was a Thursday.
    const int64_t days = FloorDiv(m_wallMills, MS_PER_DAY);
    // The + 7 keeps the index within 0 to 6 before 1970: day -5 gives -1, then 6.
    return static_cast<DayOfWeek>(((days + 4) % 7 + 7) % 7);
}

DateTime DateTime::DatePart() const
{
    return DateTime(FloorDiv(m_wallMills, MS_PER_DAY) * MS_PER_DAY, m_kind);
}

} // namespace Core::Utils
