#pragma once

#include "core/utils/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Core::Utils
{

// Conversions from epoch milliseconds to calendar values and short localised texts.
class TimeUtils
{
public:
    static constexpr int64_t SECOND = 1000;
    static constexpr int64_t MINUTE = 60000;
    static constexpr int64_t HOUR = 3600000;
    static constexpr int64_t DAY = 86400000;

    static constexpr const char* KEY_NOT_FOUND = "-KEY NOT FOUND-";

    // Localised text of a dotted key; until one is set, every key answers KEY_NOT_FOUND.
    using TextLookup = std::function<std::string(const std::string& key)>;
    static void SetTextLookup(TextLookup lookup);
    static std::string GetText(const std::string& key);

    // The epoch plus `eventTime` milliseconds, marked UTC.
    static DateTime GetDateTimeFromEpochTime(int64_t eventTime);
    // Milliseconds from the epoch to the calendar value (its marker is not considered).
    static int64_t ConvertDateTimeToEpochTime(const DateTime& date);
    // UTC day of the month, the month's full name in the user's language settings (LC_TIME) and
    // the four-digit year: "5 March 2024".
    static std::string GetDateStringFromEpochTime(int64_t eventTime);
    // UTC day without a leading zero, two-digit month and year: "5.03.24".
    static std::string GetDateStringAsNumberFormatFromEpochTime(int64_t eventTime);
    // The text of "TimeUtils.Today" when `eventTime` falls on today's local date, else the date text.
    static std::string GetDescriptiveDateStringFromEpochTime(int64_t eventTime);
    // How long ago `eventTime` was ("TimeUtils.TimeSince..." texts with {0} replaced by the
    // count); nothing for a time in the future.
    static std::optional<std::string> CalculateTimeSinceString(int64_t eventTime);
    // Today's UTC day of the week moved by `offset` days (any offset).
    static DayOfWeek GetDayOfTheWeek(int offset);
};

} // namespace Core::Utils
