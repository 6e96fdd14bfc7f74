#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace Core::Utils
{

enum class DateTimeKind
{
    Utc,
    Local,
};

enum class DayOfWeek
{
    Sunday = 0,
    Monday,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday,
};

// A calendar value: a date and a time of day to the millisecond, marked UTC or local. It holds
// the wall-clock reading as milliseconds from 1970-01-01 00:00:00 of the same calendar;
// comparisons and differences use that reading alone, whatever the marker.
class DateTime
{
public:
    DateTime() = default;
    DateTime(int64_t wallMills, DateTimeKind kind) : m_wallMills(wallMills), m_kind(kind) {}

    // Nothing when the fields do not make a date and time (year 1 to 9999).
    static std::optional<DateTime> FromCalendar(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                                int millisecond = 0, DateTimeKind kind = DateTimeKind::Utc);
    // The UTC or the local reading of an instant given in epoch milliseconds; local time
    // follows the process's time zone (TZ), read again at every call.
    static DateTime UtcFromEpochMills(int64_t epochMills);
    static DateTime LocalFromEpochMills(int64_t epochMills);
    // Now, from the program's clock (Date).
    static DateTime UtcNow();
    static DateTime LocalNow();

    int64_t WallMills() const { return m_wallMills; }
    DateTimeKind Kind() const { return m_kind; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    DayOfWeek GetDayOfWeek() const;

    // Midnight of the same day, same marker.
    DateTime DatePart() const;
    DateTime AddMills(int64_t mills) const { return DateTime(m_wallMills + mills, m_kind); }

    // Milliseconds from `other` to this.
    int64_t operator-(const DateTime& other) const { return m_wallMills - other.m_wallMills; }
    bool operator==(const DateTime& other) const { return m_wallMills == other.m_wallMills; }
    std::strong_ordering operator<=>(const DateTime& other) const { return m_wallMills <=> other.m_wallMills; }

private:
    int64_t m_wallMills = 0;
    DateTimeKind m_kind = DateTimeKind::Utc;
};

} // namespace Core::Utils
