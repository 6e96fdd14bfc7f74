#pragma once

#include <cstdint>
#include <functional>

namespace Core::Utils
{

// The one clock of the program: UTC milliseconds since 1970-01-01 00:00:00. Every read of
// "now" goes through here, so tests can set the time.
class Date
{
public:
    static constexpr int64_t MS_IN_DAYS = 86400000;

    using Clock = std::function<int64_t()>;

    Date() = default;

    // Now in epoch milliseconds (a fraction of a millisecond is cut off).
    static int64_t GetEpochTimeMills();
    // Now in whole epoch seconds (truncated).
    static int64_t GetEpochTimeSeconds();
    // Epoch milliseconds of 00:00:01 UTC on that day; 0 when that moment is not after the
    // epoch or the date does not exist (month 1 to 12, a day of that month, year 1 to 9999).
    static int64_t GetTimeMills(int year, int month, int day);

    // Replaces the system clock with one answering epoch milliseconds; an empty function
    // restores the system clock.
    static void SetClockForTesting(Clock clock);
    static void ResetClockForTesting() { SetClockForTesting({}); }
};

} // namespace Core::Utils
