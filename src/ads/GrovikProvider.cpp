/*
 * Collects accepted events as numbered records in memory and moves them on in batches.
 * LogEventInternal decides whether an event is kept, CacheEvent appends its record, and FlushCache
 * hands the batch to the upload queue or, failing that, to the offline page. Session start and
 * session flush push out a batch that is not yet full.
 */
#include "ads/GrovikProvider.h"

#include "core/Date.h"
#include "core/UseStatsManager.h"

#include <algorithm>

namespace Core::Analytics
{

GrovikProvider::GrovikProvider() : Provider(std::string(NAME)), m_localStorage(std::make_shared<AnalyticLocalStorage>())
{
    m_localStorage->Init();
}

void GrovikProvider::StartSession()
{
    FlushCache();
}

void GrovikProvider::FlushSession()
{
    FlushCache();
}

void GrovikProvider::LogAdEventInternal(const std::string&)
{
}

void GrovikProvider::LogEventInternal(const std::string& eventName, const JsonTable* parameters)
{
    if (m_logEvents || IsEventOnGrovikMandatoryList(eventName))
    {
        CacheEvent(eventName, parameters);
    }
}

void GrovikProvider::LogErrorEventInternal(const std::string&, const std::string&)
{
}

void GrovikProvider::StartTimedEventInternal(const std::string&, const JsonTable*)
{
}

void GrovikProvider::StopTimedEventInternal(const std::string&)
{
}

bool GrovikProvider::IsEventOnGrovikMandatoryList(const std::string& eventName) const
{
    // Without a list no event is mandatory, so with recording off nothing is kept.
    return m_grovikList && std::find(m_grovikList->begin(), m_grovikList->end(), eventName) != m_grovikList->end();
}

void GrovikProvider::CacheEvent(const std::string& eventName, const JsonTable* parameters)
{
    m_eventCache.push_back(CreateEvent(eventName, parameters));
    // The test uses >= so that a failed flush is retried: if the 30th record's flush throws, the
    // 31st triggers another.
    if (m_eventCache.size() >= MAX_CACHE_ENTRY_COUNT)
    {
        FlushCache();
    }
}

JsonTable GrovikProvider::CreateEvent(const std::string& eventName, const JsonTable* parameters)
{
    JsonTable record;
    record.Reserve(5);
    record.Set("cumulative_session_time", JsonValue(UseStatsManager::GetAccumulativeSessionTimeSeconds()));
    record.Set("event_type", JsonValue(eventName));
    record.Set("parameters", parameters != nullptr ? JsonValue(*parameters) : JsonValue());
    record.Set("device_time_ms", JsonValue(Utils::Date::GetEpochTimeMills()));
    record.Set("order", JsonValue(m_order));
    // Runs on across flushes: after a first batch numbered 0 to 29 the next one starts at 30.
    ++m_order;
    return record;
}

void GrovikProvider::FlushCache()
{
    if (m_eventCache.empty())
    {
        return;
    }
    bool queued = false;
    if (m_userId && !m_userId->empty())
    {
        queued = AnalyticLocalStorage::QueueUpload(m_eventCache);
    }
    if (!queued)
    {
        // No player to attribute the batch to, or no queue to take it: keep it on disk. Throws
        // when the page cannot be written, leaving the records for the next flush.
        m_localStorage->SaveEvents(m_eventCache);
    }
    // Reached only once the queue or the page has taken the batch; clearing earlier would lose the
    // records when SaveEvents throws.
    m_eventCache.clear();
}

} // namespace Core::Analytics
