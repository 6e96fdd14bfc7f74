#pragma once

#include "core/JsonValue.h"
#include "core/events/HubEvent.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Core::Analytics
{

// The offline pages of one backend analytics provider: batches recorded while no backend
// player exists, kept on disk until they can be attributed.
//
// Page n is the file "cached_analytics_" + n (decimal, no extension) in the persistent data
// folder, holding the JSON array of the batch's event records. The int "num_analytics_pages"
// of the platform preferences counts the pages written since the last upload (the number of
// the next page). A page is written to a temporary file and renamed over the old one.
//
// At every settings update, while a player id is held, each page becomes one "analytics_events"
// request; a page is deleted once its request is in the request queue and the queue is on disk.
// Without a player id the pages wait for a later update. A page that is not an array of records
// is logged and deleted. A store stays subscribed after its provider is replaced (pages it
// counts are still uploaded), until the engine's generation changes.
class AnalyticLocalStorage : public std::enable_shared_from_this<AnalyticLocalStorage>
{
public:
    static constexpr const char* PREFS_KEY = "num_analytics_pages";
    static constexpr const char* SAVE_FILE = "cached_analytics_";

    ~AnalyticLocalStorage();

    // Loads the page count and subscribes to settings updates.
    void Init();
    // Writes the records as the next page. Throws std::runtime_error when the page cannot be
    // written; the count is then unchanged.
    void SaveEvents(const std::vector<JsonTable>& events);
    // Uploads and deletes the pages (see above).
    void GotUserID();

    // Queues one POST "analytics_events" of the records (sent while frozen, kept on disk until
    // delivered); answers whether the request queue holds it.
    static bool QueueUpload(std::vector<JsonTable> events);

    int GetNumPages() const { return m_numPages; }
    static std::filesystem::path PagePath(int page);

private:
    void StoreCount();

    int m_numPages = 0;
    uint64_t m_generation = 0;
    Core::Events::SubscriptionId m_subscription = Core::Events::NO_SUBSCRIPTION;
};

} // namespace Core::Analytics
