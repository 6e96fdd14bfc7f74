/*
 * Answers the current time from the system clock or from a replacement set by tests, and turns
 * calendar days into epoch milliseconds. The replacement is shared by all threads and is read and
 * written under one lock; a null pointer means the system clock.
 */
#include "core/Date.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace Core::Utils
{

namespace
{

std::mutex& ClockLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const Date::Clock>& ClockOverride()
{
    static std::shared_ptr<const Date::Clock> clock;
    return clock;
}

} // namespace

int64_t Date::GetEpochTimeMills()
{
    std::shared_ptr<const Clock> clock;
    {
        std::lock_guard<std::mutex> guard(ClockLock());
        // Only the pointer is copied under the lock. The clock runs after the lock is released, so
        // it may itself call SetClockForTesting without deadlock, and the copy keeps it alive if
        // it is replaced meanwhile.
        clock = ClockOverride();
    }
    if (clock)
    {
        return (*clock)();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Date::GetEpochTimeSeconds()
{
    return GetEpochTimeMills() / 1000;
}

int64_t Date::GetTimeMills(int year, int month, int day)
{
    using namespace std::chrono;
    if (year < 1 || year > 9999)
    {
        return 0;
    }
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (month < 1 || month > 12 || day < 1 || !date.ok())
    {
        return 0;
    }
    const int64_t mills = duration_cast<milliseconds>(sys_days(date).time_since_epoch()).count() + 1000;
    // 1970-01-01 gives 1000; 1969-12-31 gives -86399000 and so returns 0.
    return mills > 0 ? mills : 0;
}

void Date::SetClockForTesting(Clock clock)
{
    auto replacement = clock ? std::make_shared<const Clock>(std::move(clock)) : nullptr;
    std::lock_guard<std::mutex> guard(ClockLock());
    ClockOverride() = std::move(replacement);
}

} // namespace Core::Utils
