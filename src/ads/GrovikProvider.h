#pragma once

#include "ads/AnalyticLocalStorage.h"
#include "ads/Provider.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core::Analytics
{

// The analytics provider of the maker's backend ("Grovik"). Each accepted event becomes a
// record {"cumulative_session_time" (whole seconds played over all sessions),
// "event_type" (the name as sent), "parameters" (the table, or null), "device_time_ms",
// "order"}; records wait in memory and go out as one POST "analytics_events" of at most
// MAX_CACHE_ENTRY_COUNT records at each flush (the 30th record, a session start or flush).
// "order" counts the records of this provider instance from 0.
//
// Without a user id a flush writes the records to an offline page instead (AnalyticLocalStorage);
// so does a flush whose batch the request queue did not take. A page write that fails throws,
// and the records stay for the next flush.
//
// While recording is off only events on the mandatory list are recorded.
class GrovikProvider : public Provider
{
public:
    static constexpr const char* NAME = "Grovik";
    static constexpr size_t MAX_CACHE_ENTRY_COUNT = 30;
    static constexpr const char* CACHE_KEY = "GrovikAnalyticsProviderCache";

    GrovikProvider();

    void StartSession() override;
    void FlushSession() override;
    void LogAdEventInternal(const std::string& eventName) override;
    void LogEventInternal(const std::string& eventName, const JsonTable* parameters) override;
    void LogErrorEventInternal(const std::string& eventName, const std::string& errorDescription) override;
    void StartTimedEventInternal(const std::string& eventName, const JsonTable* parameters) override;
    void StopTimedEventInternal(const std::string& eventName) override;

    // The events recorded while recording is off (none: nothing is).
    void SetMandatoryList(std::optional<std::vector<std::string>> list) { m_grovikList = std::move(list); }
    const std::optional<std::vector<std::string>>& GetMandatoryList() const { return m_grovikList; }
    void SetRecordAnalytics(bool recordAnalytics) { m_logEvents = recordAnalytics; }
    bool GetRecordAnalytics() const { return m_logEvents; }
    bool IsEventOnGrovikMandatoryList(const std::string& eventName) const;

    void CacheEvent(const std::string& eventName, const JsonTable* parameters);
    JsonTable CreateEvent(const std::string& eventName, const JsonTable* parameters);
    void FlushCache();

    const std::vector<JsonTable>& GetEventCache() const { return m_eventCache; }
    AnalyticLocalStorage& GetLocalStorage() { return *m_localStorage; }

private:
    std::shared_ptr<AnalyticLocalStorage> m_localStorage;
    std::vector<JsonTable> m_eventCache;
    int32_t m_order = 0;
    bool m_logEvents = true;
    std::optional<std::vector<std::string>> m_grovikList;
};

} // namespace Core::Analytics
