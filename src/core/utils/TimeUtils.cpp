/*
 * Turns epoch milliseconds into date texts and "time ago" texts. The numeric path goes through
 * DateTime, while every localised phrase goes through GetText, which asks the one process-wide
 * lookup installed by SetTextLookup. That lookup is shared state behind a mutex and should be
 * installed before texts are wanted, since earlier calls get KEY_NOT_FOUND. Month names are the
 * exception: they come from the C library's locale data and not from the lookup.
 */
#include "core/utils/TimeUtils.h"

#include "core/utils/StringExtensions.h"

#include "core/Date.h"
#include "core/utils/Utf8.h"

#include <ctime>
#include <locale.h>
#include <memory>
#include <mutex>
#include <time.h>

namespace Core::Utils
{

namespace
{

std::mutex& LookupLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const TimeUtils::TextLookup>& Lookup()
{
    static std::shared_ptr<const TimeUtils::TextLookup> lookup;
    return lookup;
}

std::string MonthName(int month)
{
    // tm counts months from 0 and years from 1900, so month 3 becomes tm_mon 2 and tm_year 100 is
    // the year 2000. Day and year only complete the date; "%B" prints the month alone.
    std::tm date{};
    date.tm_mon = month - 1;
    date.tm_mday = 1;
    date.tm_year = 100;
    char buffer[128];
    size_t length = 0;
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr))
    {
        length = strftime_l(buffer, sizeof(buffer), "%B", &date, locale);
        freelocale(locale);
    }
    else
    {
        length = strftime(buffer, sizeof(buffer), "%B", &date);
    }
    return Utf8::Sanitize(std::string_view(buffer, length));
}

std::string Padded(int value, size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
    {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

std::string ReplacePlaceholder(const std::string& text, int64_t count)
{
    return StringExtensions::FillPlaceholder(text, std::to_string(count));
}

} // namespace

void TimeUtils::SetTextLookup(TextLookup lookup)
{
    // An empty function is stored as null, so passing one removes the lookup and GetText answers
    // KEY_NOT_FOUND again.
    auto replacement = lookup ? std::make_shared<const TextLookup>(std::move(lookup)) : nullptr;
    std::lock_guard<std::mutex> guard(LookupLock());
    Lookup() = std::move(replacement);
}

std::string TimeUtils::GetText(const std::string& key)
{
    // The shared pointer is copied under the lock and called after its release. A lookup may
    // therefore call back into GetText or SetTextLookup without deadlock, and a replaced one stays
    // alive until its running calls return.
    std::shared_ptr<const TextLookup> lookup;
    {
        std::lock_guard<std::mutex> guard(LookupLock());
        lookup = Lookup();
    }
    return lookup ? (*lookup)(key) : std::string(KEY_NOT_FOUND);
}

DateTime TimeUtils::GetDateTimeFromEpochTime(int64_t eventTime)
{
    return DateTime::UtcFromEpochMills(eventTime);
}

int64_t TimeUtils::ConvertDateTimeToEpochTime(const DateTime& date)
{
    return date.WallMills();
}

std::string TimeUtils::GetDateStringFromEpochTime(int64_t eventTime)
{
    const DateTime date = GetDateTimeFromEpochTime(eventTime);
    return std::to_string(date.Day()) + " " + MonthName(date.Month()) + " " + Padded(date.Year(), 4);
}

std::string TimeUtils::GetDateStringAsNumberFormatFromEpochTime(int64_t eventTime)
{
    const DateTime date = GetDateTimeFromEpochTime(eventTime);
    return std::to_string(date.Day()) + "." + Padded(date.Month(), 2) + "." + Padded(date.Year() % 100, 2);
}

std::string TimeUtils::GetDescriptiveDateStringFromEpochTime(int64_t eventTime)
{
    const DateTime event = DateTime::LocalFromEpochMills(eventTime).DatePart();
    const DateTime today = DateTime::LocalNow().DatePart();
    if (event == today)
    {
        return GetText("TimeUtils.Today");
    }
    return GetDateStringFromEpochTime(eventTime);
}

std::optional<std::string> TimeUtils::CalculateTimeSinceString(int64_t eventTime)
{
    const int64_t elapsed = Date::GetEpochTimeMills() - eventTime;
    if (elapsed < 0)
    {
        return std::nullopt;
    }
    // Each remainder drops the larger units: 93784000 ms splits into 1 day, 2 hours, 3 minutes and
    // 4 seconds. Just the largest unit that is not zero is reported, rounded down, so this example
    // reads as one day.
    const int64_t days = elapsed / DAY;
    const int64_t hours = elapsed % DAY / HOUR;
    const int64_t minutes = elapsed % HOUR / MINUTE;
    const int64_t seconds = elapsed % MINUTE / SECOND;
    std::string key;
    int64_t count = 0;
    if (days > 0)
    {
        key = days == 1 ? "TimeUtils.TimeSinceDayAgo" : "TimeUtils.TimeSinceDaysAgo";
        count = days;
    }
    else if (hours > 0)
    {
        key = hours == 1 ? "TimeUtils.TimeSinceHourAgo" : "TimeUtils.TimeSinceHoursAgo";
        count = hours;
    }
    else if (minutes > 0)
    {
        key = minutes == 1 ? "TimeUtils.TimeSinceMinuteAgo" : "TimeUtils.TimeSinceMinutesAgo";
        count = minutes;
    }
    else
    {
        key = seconds == 1 ? "TimeUtils.TimeSinceSecondAgo" : "TimeUtils.TimeSinceSecondsAgo";
        count = seconds;
    }
    return ReplacePlaceholder(GetText(key), count);
}

DayOfWeek TimeUtils::GetDayOfTheWeek(int offset)
{
    const int today = static_cast<int>(DateTime::UtcNow().GetDayOfWeek());
    // The sum is widened so that an extreme offset cannot overflow int. The remainder keeps the
    // sign of the sum: day 2 moved by -5 gives -3, which becomes 4 after adding 7.
    const int64_t moved = (static_cast<int64_t>(today) + offset) % 7;
    return static_cast<DayOfWeek>(moved < 0 ? moved + 7 : moved);
}

} // namespace Core::Utils
