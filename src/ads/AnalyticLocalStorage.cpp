/*
 * Keeps batches of analytics events in numbered files and later moves them into the request queue.
 * SaveEvents writes a page and then raises the count; GotUserID, called on settings updates once
 * Init has subscribed, reads the pages back, queues them and deletes those it is done with. The
 * order of disk writes matters: a page exists before it is counted, and the queue is written out
 * before its pages are removed. Init needs an object already owned by a shared_ptr, since it calls
 * shared_from_this.
 */
#include "ads/AnalyticLocalStorage.h"

#include "backend/GrovikEvents.h"
#include "backend/PlayerHandler.h"
#include "backend/Server.h"
#include "backend/requests/GrovikRequests.h"
#include "core/JSON.h"
#include "core/utils/FileUtils.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Core::Analytics
{

using Grovik::Utils::GrovikEvents;

bool AnalyticLocalStorage::QueueUpload(std::vector<JsonTable> events)
{
    const std::string key = Grovik::GrovikRequests::GrovikAnalytics::Send(
        Grovik::GrovikRequests::GrovikAnalytics::AnalyticsOptions(std::move(events)));
    // Once the server is quitting its instance is not asked for and the answer is false, so
    // GotUserID keeps the page.
    Grovik::Server* server = Grovik::Server::IsQuittingType() ? nullptr : Grovik::Server::Instance();
    return server != nullptr && !key.empty() && server->KeyExistsAndIsActive(key);
}

namespace
{

// The numbers of the page files below `count`, in increasing order. The folder is listed rather
// than every number tried, so a damaged count costs nothing.
std::vector<int> ExistingPages(int count)
{
    std::vector<int> pages;
    const std::string prefix = AnalyticLocalStorage::SAVE_FILE;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(Platform::App::DataPath(), error))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        // Accepts only numbers in the form PagePath writes: "7" passes, "07" and "7.tmp" do not.
        // The limit of nine digits keeps std::stoi in range, as 999999999 still fits a 32-bit int.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
            (digits.size() > 1 && digits[0] == '0'))
        {
            continue;
        }
        const int page = std::stoi(digits);
        if (page < count)
        {
            pages.push_back(page);
        }
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

} // namespace

AnalyticLocalStorage::~AnalyticLocalStorage() = default;

std::filesystem::path AnalyticLocalStorage::PagePath(int page)
{
    return Platform::App::DataPath() / (std::string(SAVE_FILE) + std::to_string(page));
}

void AnalyticLocalStorage::Init()
{
    m_numPages = Platform::Preferences::IsSharedOpen() ? Platform::Preferences::Shared().GetInt(PREFS_KEY, 0) : 0;
    // A negative count would produce file names with a minus sign, which ExistingPages does not
    // accept.
    if (m_numPages < 0)
    {
        m_numPages = 0;
    }
    m_generation = Platform::Engine::Get().Generation();
    // The store keeps itself alive through its subscription: pages it counts must still go out
    // after its provider is gone.
    std::shared_ptr<AnalyticLocalStorage> self = shared_from_this();
    m_subscription = GrovikEvents::GameSettingsUpdated.Subscribe([self] {
        // A store from an earlier engine generation unsubscribes instead of handling pages,
        // because a store of the new generation uses the same count key and file names.
        if (self->m_generation != Platform::Engine::Get().Generation())
        {
            GrovikEvents::GameSettingsUpdated.Unsubscribe(self->m_subscription);
            return;
        }
        self->GotUserID();
    });
}

void AnalyticLocalStorage::StoreCount()
{
    if (!Platform::Preferences::IsSharedOpen())
    {
        return;
    }
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    preferences.SetInt(PREFS_KEY, m_numPages);
    try
    {
        // The count must survive a crash together with the pages it counts.
        preferences.Save();
    }
    catch (const Platform::StorageError& error)
    {
        // The count in memory keeps its value, so the next StoreCount sets and saves it again.
        Platform::Log::Warning(std::string("Analytics page count not saved yet: ") + error.what());
    }
}

void AnalyticLocalStorage::SaveEvents(const std::vector<JsonTable>& events)
{
    JsonList list;
    list.reserve(events.size());
    for (const JsonTable& record : events)
    {
        list.emplace_back(record);
    }
    std::optional<std::string> text = JSON::JsonEncode(JsonValue(std::move(list)));
    // Thrown before a file is touched, so the pages and the count stay as they were.
    if (!text)
    {
        throw std::runtime_error("analytics page has no JSON form");
    }
    // The current count is the new page's number. With a count of 2 the file ends in 2 and the
    // count becomes 3; if the write fails it stays 2 and the next batch takes the same name.
    const std::filesystem::path path = PagePath(m_numPages);
    if (!::Utils::FileUtils::WriteTextFile(path.string(), *text))
    {
        throw std::runtime_error("analytics page " + path.string() + " could not be written");
    }
    ++m_numPages;
    StoreCount();
}

void AnalyticLocalStorage::GotUserID()
{
    if (m_numPages == 0)
    {
        return;
    }
    // A request made without a player id is answered from the cache and never sent.
    if (Grovik::PlayerHandler::GetPlayerID().empty())
    {
        return;
    }
    std::vector<int> queued;
    std::vector<int> unreadable;
    bool kept = false;
    for (int page : ExistingPages(m_numPages))
    {
        const std::filesystem::path path = PagePath(page);
        std::optional<std::string> text = ::Utils::FileUtils::ReadTextFile(path.string());
        bool decoded = false;
        JsonValue value = text ? JSON::JsonDecode(*text, decoded) : JsonValue();
        if (!decoded || !value.IsList())
        {
            Platform::Log::Warning("Analytics page " + path.string() + " is not a list of events; deleted");
            unreadable.push_back(page);
            continue;
        }
        std::vector<JsonTable> events;
        events.reserve(value.AsList().size());
        for (const JsonValue& record : value.AsList())
        {
            // An entry that is not a table is dropped alone: a page of five entries with one bad
            // one still sends four.
            if (const JsonTable* table = record.TryTable())
            {
                events.push_back(*table);
            }
        }
        if (events.size() != value.AsList().size())
        {
            Platform::Log::Warning("Analytics page " + path.string() + " holds entries that are not events; left out");
        }
        // Covers an empty list as well; there is nothing to send, so the page is deleted without a
        // request.
        if (events.empty())
        {
            unreadable.push_back(page);
            continue;
        }
        if (QueueUpload(std::move(events)))
        {
            queued.push_back(page);
        }
        else
        {
            kept = true;
        }
    }
    if (!queued.empty())
    {
        // The queued requests reach the disk before the pages they replace are deleted.
        Grovik::Server::Instance()->WriteOutCache(false);
    }
    for (const std::vector<int>* pages : {&unreadable, &queued})
    {
        for (int page : *pages)
        {
            std::error_code error;
            std::filesystem::remove(PagePath(page), error);
        }
    }
    // One page that could not be queued holds the count where it is. If page 1 of 0, 1 and 2 is
    // refused, 0 and 2 are deleted, the count stays 3, the next batch becomes page 3, and a later
    // update finds 1 and 3. Resetting the count here would hide page 1 and let new batches
    // overwrite it.
    if (!kept)
    {
        m_numPages = 0;
        StoreCount();
    }
}

} // namespace Core::Analytics
