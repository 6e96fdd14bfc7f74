/*
 * Keeps the backend's documents and reply views in memory and carries them, with the requests
 * still waiting to be sent, across restarts in snapshot files. Documents live in one map by object
 * id, views in another by request key; a view is built from a reply, from named documents or from
 * a search of the object map. Loading tries the device's snapshots before the packaged data and
 * hands saved requests back to the server's queue. Saving first captures plain tables on the
 * calling thread, then encodes and writes them, on a worker if asked, with a sequence number that
 * keeps an older capture from overwriting a newer one.
 */
#include "backend/ServerCache.h"

#include "backend/CacheSnapshotFile.h"
#include "backend/QueueItem.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "core/Date.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "core/debugging/Debugger.h"
#include "core/utils/CoroutineHelper.h"
#include "core/utils/PerformanceMeassurement.h"
#include "core/utils/StringExtensions.h"
#include "core/utils/WaitForThreadedTask.h"
#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace Grovik
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;

namespace
{

// Entry ages are stamped and compared on this clock alone, so a change of the server's time offset
// doesn't alter them.
int64_t LocalNow()
{
    return Core::Utils::Date::GetEpochTimeMills();
}

// Starts from the adjusted time and lowers it to the smallest updatedOn found, so a view is dated
// by its stalest document. With now 1000 and documents of 700 and 900 the result is 700; with two
// empty lists, or only null documents, it stays 1000. A document dated in the future can't raise
// it.
int64_t EarliestCreation(int64_t adjustedNow, const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                         const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers)
{
    int64_t earliest = adjustedNow;
    for (const auto* list : {&hits, &helpers})
    {
        for (const auto& document : *list)
        {
            if (document)
            {
                earliest = std::min(earliest, document->updatedOn);
            }
        }
    }
    return earliest;
}


bool FileExists(const std::filesystem::path& file)
{
    // The error_code overload doesn't throw on a file system error: a path that can't be examined
    // counts as missing, and so does a folder.
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// {"method", "endpoint", "uri_object", "action", "request_hash", "utc_offset", "request_data"}.
JsonTable RequestRecord(const Request& request)
{
    // An absent text is stored as JSON null, which RequestFromRecord turns back into an absent
    // value; an empty text stays a text, so the two remain distinct.
    auto optionalText = [](const ServerString& text) { return text ? JsonValue(*text) : JsonValue(); };
    JsonTable record;
    record.Set("method", JsonValue(request.method));
    record.Set("endpoint", JsonValue(request.endpoint));
    record.Set("uri_object", optionalText(request.uriObject));
    record.Set("action", optionalText(request.action));
    // Here the empty string itself means "no hash": it is written as null and read back as the
    // empty string.
    record.Set("request_hash", request.requestHash.empty() ? JsonValue() : JsonValue(request.requestHash));
    record.Set("utc_offset", JsonValue(request.utcOffset));
    record.Set("request_data", JsonValue(request.requestData.GenerateHashTable()));
    return record;
}

// Accepts a number held as a floating-point value too and cuts off its fraction, so 12.9 gives 12.
// A missing or non-numeric member gives 0.
int64_t IntegerMember(const JsonTable& table, std::string_view key)
{
    const JsonValue& value = table.Get(key);
    return value.IsInteger() ? value.AsLong() : (value.IsNumber() ? static_cast<int64_t>(value.AsDouble()) : 0);
}

// A request from its stored fields alone. It was accepted for sending once, so it goes out
// also while requests are frozen.
std::shared_ptr<Request> RequestFromRecord(const JsonTable& record)
{
    auto request = std::make_shared<Request>(Request::Detached{});
    auto optionalText = [&record](std::string_view key) -> ServerString
    {
        const std::string* text = record.Get(key).TryString();
        return text != nullptr ? ServerString(*text) : std::nullopt;
    };
    // Missing fields get defaults instead of failing the record: the method falls back to GET and
    // the endpoint to an empty text. The keys must match those that RequestRecord writes.
    request->method = optionalText("method").value_or("GET");
    request->endpoint = optionalText("endpoint").value_or("");
    request->uriObject = optionalText("uri_object");
    request->action = optionalText("action");
    request->requestHash = optionalText("request_hash").value_or("");
    request->utcOffset = IntegerMember(record, "utc_offset");
    if (const JsonTable* data = record.Get("request_data").TryTable())
    {
        request->requestData = RequestData::FromHashtable(*data);
    }
    else
    {
        // Without stored data the request gets an empty argument table, time 0 and no uri, so
        // nothing set up at construction is left in it.
        request->requestData.args = JsonTable();
        request->requestData.time = 0;
        request->requestData.uri.reset();
    }
    // This flag also makes CaptureSnapshot save the request again, so one that is still unanswered
    // at the next save survives another restart.
    request->retryRequestFromDisk = true;
    request->ignoreFrozenRequestsFlag = true;
    return request;
}

// The caller that queued a restored request belonged to an earlier run, so its outcome has nobody
// to go to. This callback and the next one fill the two places in QueueRequest and do nothing.
void CachedRequestFailed(const JsonTable&)
{
}

void CachedRequestSuccess(const std::shared_ptr<ResponseObjectHandler>&)
{
}

} // namespace

// The server may be null: the time offset then counts as 0, no queue is read or saved, and
// requests aren't treated as frozen. Several methods call shared_from_this, so the cache has to be
// owned by a shared_ptr before they are used.
ServerCache::ServerCache(Server* server) : m_server(server)
{
}

// Local time plus the server's offset, for comparison with updatedOn in EarliestCreation. With a
// local time of 5000 and an offset of -200 it gives 4800.
int64_t ServerCache::AdjustedNow() const
{
    return LocalNow() + (m_server != nullptr ? m_server->GetUTCOffset() : 0);
}

// The returned entry is the one built here. When the map already holds a document that isn't
// older, SetCacheItem keeps that one, so the two can differ.
ServerCache::CacheItem ServerCache::SetObject(const std::string& id, const std::shared_ptr<ServerObjectDocument>& document)
{
    CacheItem entry{document, false, LocalNow()};
    SetCacheItem(id, entry);
    return entry;
}

// Three outcomes: an unknown id is added, a newer document replaces the stored one, and anything
// else leaves the stored document in place but takes over the new creation time. The last case
// restarts the age that GetObjectWithinTimeout checks, because the same data has just been
// confirmed.
void ServerCache::SetCacheItem(const std::string& id, const CacheItem& entry)
{
    auto [stored, added] = m_cachedObjects.TryEmplace(id, entry);
    if (added)
    {
        return;
    }
    if (entry.objectData && entry.objectData->IsNewer(stored->objectData.get()))
    {
        CacheItem replacement = entry;
        // Importance belongs to the id and not to one version of its document. Without this line
        // an update would clear the mark, and Clear could drop the entry.
        replacement.isImportant = stored->isImportant;
        *stored = std::move(replacement);
        return;
    }
    stored->createdTime = entry.createdTime;
}

// Returns the map's own entry, not a copy, or null when the id is absent or unknown. Age plays no
// part here; GetObjectWithinTimeout adds that check.
const ServerCache::CacheItem* ServerCache::GetObject(const ServerString& id) const
{
    if (!id)
    {
        Debugger::Log("'key' is null!!", Debugger::ERROR, SharedSystems::SERVER_CACHE);
        return nullptr;
    }
    return m_cachedObjects.Find(*id);
}

void ServerCache::RemoveObject(const std::string& id)
{
    m_cachedObjects.Erase(id);
}

void ServerCache::SetCacheItemImportant(const std::string& id, bool important)
{
    if (CacheItem* entry = m_cachedObjects.Find(id))
    {
        entry->isImportant = important;
    }
}

const ServerCache::CacheItem* ServerCache::GetObjectWithinTimeout(const std::string& id, int64_t maxAge) const
{
    const CacheItem* entry = m_cachedObjects.Find(id);
    // The limit is exclusive: with a maxAge of 1000 an entry aged 999 is returned and one aged
    // 1000 is not. The age runs from when the entry was stored or last confirmed, not from the
    // document's updatedOn.
    if (entry != nullptr && LocalNow() - entry->createdTime < maxAge)
    {
        return entry;
    }
    return nullptr;
}

std::vector<std::shared_ptr<ServerObjectDocument>> ServerCache::SearchCache(const CacheSearchCriteria& criteria) const
{
    std::vector<std::shared_ptr<ServerObjectDocument>> found;
    CacheSearchCriteria::Scan scan(criteria);
    for (const auto& [id, entry] : m_cachedObjects)
    {
        if (entry.objectData && scan.Matches(*entry.objectData))
        {
            found.push_back(entry.objectData);
        }
    }
    return found;
}

// Tries three sources in order: the documents the request names, the view of an earlier reply
// under the same key, then a search of the object map. The first that works wins, and null means
// that the cache has no answer. Views built from documents are stored under the item's cache key,
// so the next identical request can find them as an earlier reply.
std::shared_ptr<ResponseObjectHandler> ServerCache::GetCachedObjectHandler(const QueueItem& item)
{
    if (!item.request)
    {
        return nullptr;
    }
    const Request& request = *item.request;
    std::shared_ptr<ResponseObjectHandler> view;

    // Documents the request names.
    if (request.cacheObjectIDs && !request.cacheObjectIDs->empty())
    {
        std::vector<std::shared_ptr<ServerObjectDocument>> hits;
        std::vector<std::shared_ptr<ServerObjectDocument>> helpers;
        // All or nothing: one missing document rejects the whole list, since a view of only some
        // named documents would pass for a full answer. The lookup then goes on to the earlier
        // reply.
        bool complete = true;
        for (const std::string& id : *request.cacheObjectIDs)
        {
            const CacheItem* entry = m_cachedObjects.Find(id);
            if (entry == nullptr || !entry->objectData)
            {
                complete = false;
                break;
            }
            hits.push_back(entry->objectData);
        }
        // The complete flag in the condition ends the outer loop as well once a required
        // dependency is missing; the break below leaves only the inner one. If the request doesn't
        // require its dependencies, a missing one is just left out of the helpers.
        for (size_t i = 0; complete && i < hits.size(); ++i)
        {
            for (const std::string& dependency : hits[i]->GetCacheDependecies())
            {
                const CacheItem* entry = m_cachedObjects.Find(dependency);
                if (entry != nullptr && entry->objectData)
                {
                    entry->objectData->Populate();
                    helpers.push_back(entry->objectData);
                }
                else if (request.requireCacheDependencies)
                {
                    complete = false;
                    break;
                }
            }
        }
        if (complete)
        {
            view = std::make_shared<ResponseObjectHandler>(hits, helpers, shared_from_this(),
                                                           EarliestCreation(AdjustedNow(), hits, helpers));
            AddRequest(item.cacheKey, view);
        }
    }

    // An earlier reply to the same request.
    if (!view)
    {
        if (const auto* stored = m_requestCache.Find(item.cacheKey); stored != nullptr && *stored)
        {
            view = *stored;
            // The stored view was built when its reply came or when it was loaded, so it is
            // brought up to date with the cache before it is handed out again.
            view->UpdateFromCacheFallback();
        }
    }

    if (view)
    {
        // Applies to views from the first two sources only. A view made by the search further down
        // already consists of the documents that matched these criteria.
        if (request.hitCacheSearch && request.hitCacheSearch->includeInServerResponse)
        {
            view->SearchCache(request.hitCacheSearch.get(), &request.helperCacheSearch);
        }
        return view;
    }

    // A search of the object map.
    if (!request.hitCacheSearch)
    {
        return nullptr;
    }
    std::vector<std::shared_ptr<ServerObjectDocument>> hits = SearchCache(*request.hitCacheSearch);
    // Hits decide: without one there is no view, even if the helper criteria would have matched
    // something.
    if (hits.empty())
    {
        return nullptr;
    }
    std::vector<std::shared_ptr<ServerObjectDocument>> helpers;
    for (const CacheSearchCriteria& criteria : request.helperCacheSearch)
    {
        std::vector<std::shared_ptr<ServerObjectDocument>> found = SearchCache(criteria);
        // The results of the criteria are joined as they come, so a document that matches two of
        // them is in the list twice.
        helpers.insert(helpers.end(), found.begin(), found.end());
    }
    view = std::make_shared<ResponseObjectHandler>(hits, helpers, shared_from_this(),
                                                   EarliestCreation(AdjustedNow(), hits, helpers));
    AddRequest(item.cacheKey, view);
    return view;
}

// Turns the resources of a reply into a view and stores it under the item's cache key, where
// GetCachedObjectHandler finds it for a later identical request. The map shares the view, so the
// dependant id set after storing it is seen there too.
std::shared_ptr<ResponseObjectHandler> ServerCache::CreateObjectHandler(const JsonTable& resources, const QueueItem& item)
{
    auto view = std::make_shared<ResponseObjectHandler>(resources, shared_from_this());
    if (item.request && item.request->cacheToDisk)
    {
        // Marks the view for CaptureSnapshot, which saves only views with this flag; it also lets
        // the view survive Clear.
        view->SetWriteToDisk(true);
    }
    AddRequest(item.cacheKey, view);
    if (item.dependantObject)
    {
        view->SetDeletedDependantObjectID(item.dependantObject->GetObjectID());
    }
    return view;
}

void ServerCache::AddRequest(const std::string& queueKey, const std::shared_ptr<ResponseObjectHandler>& view)
{
    m_requestCache.Set(queueKey, view);
}

// Gives the stored view as it is, without the refresh that GetCachedObjectHandler applies to an
// earlier reply. Null when there is none.
std::shared_ptr<ResponseObjectHandler> ServerCache::GetRequest(const std::string& queueKey) const
{
    const auto* stored = m_requestCache.Find(queueKey);
    return stored != nullptr ? *stored : nullptr;
}

// Drops what can be fetched again, in memory only; the snapshot files stay. Objects are kept when
// marked important or when a queued request depends on them; views are kept when important, due
// for the disk, or stored under the key of such a request. For example, with A important, B the
// dependant object of a queued request and C neither, A and B remain.
void ServerCache::Clear()
{
    // Ids of documents that a queued request was made for, with the keys of those requests.
    std::unordered_set<std::string> dependantIds;
    std::unordered_set<std::string> dependantKeys;
    if (m_server != nullptr)
    {
        for (const auto& [key, item] : m_server->GetRequestQueue())
        {
            if (item && item->dependantObject)
            {
                // A dependant object without an id yet can't be matched to an entry, so neither it
                // nor its request's key protects anything.
                if (ServerString id = item->dependantObject->GetObjectID())
                {
                    dependantIds.insert(*id);
                    dependantKeys.insert(key);
                }
            }
        }
    }
    OrderedMap<CacheItem> keptObjects;
    for (const auto& [id, entry] : m_cachedObjects)
    {
        if (entry.isImportant || dependantIds.count(id) > 0)
        {
            keptObjects.Set(id, entry);
        }
    }
    OrderedMap<std::shared_ptr<ResponseObjectHandler>> keptViews;
    for (const auto& [key, view] : m_requestCache)
    {
        if (view && (view->IsImportant() || view->ShouldWriteToDisk() || dependantKeys.count(key) > 0))
        {
            keptViews.Set(key, view);
        }
    }
    m_cachedObjects = std::move(keptObjects);
    m_requestCache = std::move(keptViews);
}

// Empties both maps and deletes the device's snapshot files. Queued requests are in the server and
// aren't touched.
void ServerCache::NukeLocalCache()
{
    m_cachedObjects.Clear();
    m_requestCache.Clear();
    // With the newest file gone there is no unreadable one left for the next write to take into
    // account.
    m_newestUnreadable = false;
    const std::filesystem::path folder = Platform::App::DataPath();
    // The temporary file of an interrupted write goes too.
    for (const char* name : {CacheSnapshotFile::OLDER_GZIP_FILE, CacheSnapshotFile::NEWEST_FILE,
                             CacheSnapshotFile::PREVIOUS_FILE, CacheSnapshotFile::OLDER_PLAIN_FILE,
                             CacheSnapshotFile::TEMPORARY_FILE})
    {
        // With the error_code overload a file that doesn't exist, the usual case for some of these
        // names, doesn't stop the loop by throwing.
        std::error_code error;
        std::filesystem::remove(folder / name, error);
    }
}

// Snapshot files.

std::optional<JsonTable> ServerCache::DecodeSnapshot(std::string_view framed)
{
    std::optional<CacheSnapshotFile::Payload> payload = CacheSnapshotFile::UnframeInPlace(framed);
    if (!payload)
    {
        return std::nullopt;
    }
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(payload->text, success);
    const JsonTable* root = success ? decoded.TryTable() : nullptr;
    if (root == nullptr)
    {
        return std::nullopt;
    }
    // Each of the three members must be a table, or the snapshot counts as undecodable and the
    // loader turns to the next file. CleanAndLoadCache relies on this when it dereferences the
    // "cached_queue" table without a check.
    for (const char* member : {"cached_objects", "cached_queue", "cached_requests"})
    {
        if (root->Get(member).TryTable() == nullptr)
        {
            return std::nullopt;
        }
    }
    return *root;
}

// Takes a one-time choice of snapshot number from the preferences. It is set back to -1, the mark
// for "no choice", as soon as it is read, so a later start doesn't repeat it; without a choice
// m_fileToLoad keeps its value.
void ServerCache::TakeFileToLoad()
{
    if (!Platform::Preferences::IsSharedOpen())
    {
        return;
    }
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    const int stored = preferences.GetInt(FILE_TO_LOAD_KEY, -1);
    if (stored != -1)
    {
        m_fileToLoad = stored;
        preferences.SetInt(FILE_TO_LOAD_KEY, -1);
    }
}

// Tries the file numbered m_fileToLoad and then the next one. On success m_fileToLoad is the
// number that was read; after two failures it has moved on by two, so a start at 1 tries files 1
// and 2 and ends at 3. Callers that need the first number must save it beforehand.
std::optional<JsonTable> ServerCache::ReadNumberedSnapshot(const std::filesystem::path& folder)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const std::filesystem::path file =
            folder / (std::string(CacheSnapshotFile::NUMBERED_PREFIX) + std::to_string(m_fileToLoad));
        if (std::optional<std::string> bytes = CacheSnapshotFile::ReadFile(file))
        {
            if (std::optional<JsonTable> payload = DecodeSnapshot(*bytes))
            {
                // True when number 1 was tried first and failed, number 2 was read, and the newest
                // file does exist. ProcessFileCacheWrite then passes this on to the rotation, so
                // the unreadable file isn't treated like a good one.
                m_newestUnreadable = attempt > 0 && m_fileToLoad == 2 &&
                                     FileExists(folder / CacheSnapshotFile::NEWEST_FILE);
                return payload;
            }
        }
        ++m_fileToLoad;
    }
    return std::nullopt;
}

void ServerCache::LoadCache()
{
    LoadCache(true);
}

// Chooses between the two formats: the plain text cache is used only if there is neither a
// snapshot on the device nor one in the package. mayDiscard allows a single restart after the
// device files are deleted; the second pass gets false, so files that can't be removed don't cause
// endless recursion.
void ServerCache::LoadCache(bool mayDiscard)
{
    const std::filesystem::path folder = Platform::App::DataPath();
    bool anyDeviceFile = false;
    for (const char* name : {CacheSnapshotFile::NEWEST_FILE, CacheSnapshotFile::PREVIOUS_FILE,
                             CacheSnapshotFile::OLDER_GZIP_FILE, CacheSnapshotFile::OLDER_PLAIN_FILE})
    {
        anyDeviceFile = anyDeviceFile || FileExists(folder / name);
    }
    if (!anyDeviceFile && !Platform::Assets::Exists(CacheSnapshotFile::PACKAGED_SNAPSHOT))
    {
        LoadCacheJSON();
        return;
    }
    LoadCacheSerialized(mayDiscard);
}

// Goes through the device files in a fixed order, numbered, older gzip, older plain, and stops at
// the first that decodes. The packaged snapshot is read only when no device file was found at all,
// or on the second pass after the unreadable ones were deleted.
void ServerCache::LoadCacheSerialized(bool mayDiscard)
{
    const std::filesystem::path folder = Platform::App::DataPath();
    std::optional<JsonTable> payload;
    bool deviceFileTried = false;

    TakeFileToLoad();
    if (FileExists(folder / CacheSnapshotFile::NEWEST_FILE) || FileExists(folder / CacheSnapshotFile::PREVIOUS_FILE))
    {
        deviceFileTried = true;
        // Saved first because ReadNumberedSnapshot advances m_fileToLoad when a file fails.
        const int firstNumber = m_fileToLoad;
        payload = ReadNumberedSnapshot(folder);
        // A "FILE_TO_LOAD" that named other numbers must not get the two files discarded unread.
        for (int number : {1, 2})
        {
            // Skips the numbers already tried. A first number of 2 means 2 and 3 were tried, so
            // only 1 is left; a first number of 5 leaves both 1 and 2.
            if (payload || number == firstNumber || number == firstNumber + 1)
            {
                continue;
            }
            const std::filesystem::path file =
                folder / (std::string(CacheSnapshotFile::NUMBERED_PREFIX) + std::to_string(number));
            if (auto bytes = CacheSnapshotFile::ReadFile(file))
            {
                payload = DecodeSnapshot(*bytes);
            }
        }
    }
    if (!payload && FileExists(folder / CacheSnapshotFile::OLDER_GZIP_FILE))
    {
        deviceFileTried = true;
        if (auto bytes = CacheSnapshotFile::ReadFile(folder / CacheSnapshotFile::OLDER_GZIP_FILE))
        {
            payload = DecodeSnapshot(*bytes);
        }
    }
    if (!payload && FileExists(folder / CacheSnapshotFile::OLDER_PLAIN_FILE))
    {
        deviceFileTried = true;
        if (auto bytes = CacheSnapshotFile::ReadFile(folder / CacheSnapshotFile::OLDER_PLAIN_FILE))
        {
            bool success = false;
            // This format has no frame, so it is parsed directly and skips DecodeSnapshot's check
            // of the three members. ReadPayload passes over those that are missing.
            JsonValue decoded = JSON::JsonDecode(*bytes, success);
            if (const JsonTable* root = success ? decoded.TryTable() : nullptr)
            {
                payload = *root;
            }
        }
    }

    if (payload)
    {
        try
        {
            ReadPayload(*payload);
            return;
        }
        catch (const std::exception& error)
        {
            // An exception can leave the cache half filled. Control falls through to the discard
            // below, which clears both maps before anything else is loaded.
            Debugger::Log(std::string("The cache snapshot could not be read: ") + error.what(), Debugger::ERROR,
                          SharedSystems::SERVER_CACHE);
        }
    }
    // A payload that threw got here too, since it came from a device file. On the second pass the
    // method returns with an empty cache instead of trying again.
    if (deviceFileTried)
    {
        // No device snapshot decodes: start again from the packaged data.
        NukeLocalCache();
        if (mayDiscard)
        {
            LoadCache(false);
        }
        return;
    }

    const std::optional<std::filesystem::path> packaged = Platform::Assets::Resolve(CacheSnapshotFile::PACKAGED_SNAPSHOT);
    std::optional<std::string> bytes = packaged ? CacheSnapshotFile::ReadFile(*packaged) : std::nullopt;
    if (!bytes)
    {
        // Without packaged data the cache simply starts empty. Failures in the packaged snapshot
        // are logged and nothing is deleted, because there is nothing further to fall back on.
        return;
    }
    if (std::optional<JsonTable> packagedPayload = DecodeSnapshot(*bytes))
    {
        try
        {
            ReadPayload(*packagedPayload);
        }
        catch (const std::exception& error)
        {
            Debugger::Log(std::string("The packaged cache snapshot could not be read: ") + error.what(),
                          Debugger::ERROR, SharedSystems::SERVER_CACHE);
        }
    }
    else
    {
        Debugger::Log("The packaged cache snapshot does not decode", Debugger::ERROR, SharedSystems::SERVER_CACHE);
    }
}

// The packaged text stands in only when the device file can't be read. A device file that is
// present but empty loads nothing, because the text then has a value and the fallback is passed
// over.
void ServerCache::LoadCacheJSON()
{
    Core::Utils::PerformanceMeassurement::AddWatch("Performance_LoadCache");
    std::optional<std::string> text =
        CacheSnapshotFile::ReadFile(std::filesystem::path(Platform::App::DataPath()) / CacheSnapshotFile::PLAIN_TEXT_FILE);
    if (!text)
    {
        text = Platform::Assets::ReadText(CacheSnapshotFile::PACKAGED_TEXT_CACHE);
    }
    if (text && !text->empty())
    {
        bool success = false;
        JsonValue decoded = JSON::JsonDecode(*text, success);
        if (const JsonTable* root = success ? decoded.TryTable() : nullptr)
        {
            ReadPayload(*root);
        }
    }
    Core::Utils::PerformanceMeassurement::StopWatchAndPrint("Performance_LoadCache");
}

// Each part is optional, since plain JSON caches arrive here without DecodeSnapshot's check. The
// documents go in before the requests and views that may refer to them.
void ServerCache::ReadPayload(const JsonTable& payload)
{
    if (const JsonTable* objects = payload.Get("cached_objects").TryTable())
    {
        ReadCachedObjects(*objects);
    }
    if (const JsonTable* queue = payload.Get("cached_queue").TryTable())
    {
        ReadSavedRequests(*queue);
    }
    if (const JsonTable* views = payload.Get("cached_requests").TryTable())
    {
        ReadCachedRequests(*views);
    }
}

void ServerCache::ReadCachedObjects(const JsonTable& objects)
{
    // One time for the whole load: the age of these entries counts from now, not from when the
    // snapshot was written.
    const int64_t now = LocalNow();
    // The documents are made first and looked up together; an id that is in the map already
    // keeps its entry.
    m_cachedObjects.AddAll(objects.Size(),
                           [&](auto&& append)
                           {
                               for (const auto& [id, value] : objects)
                               {
                                   const JsonTable* table = value.TryTable();
                                   std::shared_ptr<ServerObjectDocument> document =
                                       table != nullptr ? ServerObjectFactory::CreateInstanceFor(table->Get("object_type"))
                                                        : nullptr;
                                   if (!document)
                                   {
                                       Debugger::Log("ServerObject has been setup incorrectly: " + id, Debugger::ERROR,
                                                     SharedSystems::SERVER_CACHE);
                                       continue;
                                   }
                                   // The document keeps the snapshot's own table (shared, not copied).
                                   document->ParseResponse(value, true);
                                   // Keeps the document in the next snapshot too; CaptureSnapshot
                                   // leaves out those without the flag.
                                   document->SetWriteToDisk(true);
                                   append(id, CacheItem{std::move(document), false, now});
                               }
                           });
}

// Restores the order in which the requests were saved and queues them again. Sorting by number
// matters because as text "saved_request_10" would come before "saved_request_2". The records are
// pointers into the given table, which must stay unchanged until the loop ends.
void ServerCache::ReadSavedRequests(const JsonTable& queue)
{
    // Records in ascending n of "saved_request_" + n, other keys after them in file order.
    std::vector<std::pair<int64_t, const JsonTable*>> records;
    // Starts far above any nine-digit number, so keys without a usable number sort last, and
    // leaves room to count up without overflow.
    int64_t unnumbered = std::numeric_limits<int64_t>::max() / 2;
    for (const auto& [key, value] : queue)
    {
        const JsonTable* record = value.TryTable();
        if (record == nullptr)
        {
            continue;
        }
        int64_t number = unnumbered++;
        static constexpr std::string_view PREFIX = SAVED_REQUEST_PREFIX;
        if (key.size() > PREFIX.size() && key.compare(0, PREFIX.size(), PREFIX) == 0)
        {
            const std::string digits = key.substr(PREFIX.size());
            // The limit of nine digits keeps std::stoll within range. A longer or non-numeric
            // ending isn't an error; the record just keeps its place among the unnumbered ones.
            if (digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            {
                number = std::stoll(digits);
            }
        }
        records.emplace_back(number, record);
    }
    // A stable sort, so records with equal numbers, such as endings "1" and "01", stay in file
    // order.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, record] : records)
    {
        std::shared_ptr<Request> request = RequestFromRecord(*record);
        if (m_server != nullptr)
        {
            // The empty group id keeps these requests out of reach of CancelGroupRequest, which
            // ignores empty groups. The -1 is QueueRequest's own default for the response
            // time-out.
            m_server->QueueRequest(request, std::string(), CachedRequestFailed, CachedRequestSuccess, nullptr, 0,
                                   nullptr, -1.0f);
        }
    }
}

void ServerCache::ReadCachedRequests(const JsonTable& views)
{
    for (const auto& [key, value] : views)
    {
        const JsonTable* record = value.TryTable();
        if (record == nullptr)
        {
            continue;
        }
        auto view = std::make_shared<ResponseObjectHandler>(shared_from_this());
        view->LoadFromHashtable(*record);
        // A loaded view is marked for the disk again, or it would be missing from the next
        // snapshot.
        view->SetWriteToDisk(true);
        AddRequest(key, view);
    }
}

// Copies the state to be saved into tables, so that the encoding and writing can run on a worker
// without reading the live maps or the server's queue. The sequence number grows with each capture
// and gives ProcessFileCacheWrite their order.
ServerCache::SnapshotCapture ServerCache::CaptureSnapshot()
{
    SnapshotCapture capture;
    capture.sequence = ++m_captureSequence;

    JsonTable queue;
    if (m_server != nullptr)
    {
        // One counter runs through both loops, so their keys can't collide: two waiting requests
        // and one kept request become 0, 1 and 2. ReadSavedRequests sorts by these numbers.
        int n = 0;
        for (const auto& [key, item] : m_server->GetRequestQueue())
        {
            // Only requests still waiting to be answered: a settled one is never sent twice.
            if (item && item->request && item->request->retryRequestFromDisk && item->IsActive())
            {
                queue.Set(std::string(SAVED_REQUEST_PREFIX) + std::to_string(n++), JsonValue(RequestRecord(*item->request)));
            }
        }
        // Those that failed without an answer wait for the next start.
        for (const auto& [key, request] : m_server->GetRequestsKeptForNextRun())
        {
            queue.Set(std::string(SAVED_REQUEST_PREFIX) + std::to_string(n++), JsonValue(RequestRecord(*request)));
        }
    }

    JsonTable views;
    for (const auto& [key, view] : m_requestCache)
    {
        if (view && view->ShouldWriteToDisk())
        {
            // The views are handled before the objects, so whatever StuffCache puts into the
            // object map is still seen by the pass below.
            view->PrepareForSerialize();
            view->StuffCache();
            views.Set(key, JsonValue(view->GenerateHashTable()));
        }
    }

    JsonTable objects;
    objects.Reserve(m_cachedObjects.Size());
    for (const auto& [id, entry] : m_cachedObjects)
    {
        // A document whose class the factory has no type for is left out, because loading creates
        // each document from its stored type.
        if (entry.objectData && entry.objectData->ShouldWriteToDisk() &&
            ServerObjectFactory::GetObjectType(entry.objectData->ClassKey()))
        {
            objects.Set(id, JsonValue(entry.objectData->GenerateHashTable(false)));
        }
    }

    capture.payload.Set("cached_objects", JsonValue(std::move(objects)));
    capture.payload.Set("cached_queue", JsonValue(std::move(queue)));
    capture.payload.Set("cached_requests", JsonValue(std::move(views)));
    return capture;
}

// Encodes and writes one capture under the lock, so two writes can't interleave. Returns true if
// the newest file holds this capture afterwards, and false if the capture was outdated or the
// write failed. Failures are logged and leave m_lastWrittenSequence alone, so a later capture is
// still accepted.
bool ServerCache::ProcessFileCacheWrite(const std::filesystem::path& folder, const SnapshotCapture& capture)
{
    std::lock_guard<std::mutex> lock(m_cacheWriteLock);
    // Workers may reach the lock out of order. If capture 5 has been written, capture 4 is dropped
    // here and doesn't replace the newer state.
    if (capture.sequence <= m_lastWrittenSequence)
    {
        return false;
    }
    try
    {
        std::optional<std::string> text = JSON::JsonEncode(JsonValue(capture.payload));
        if (!text)
        {
            throw std::runtime_error("the cache holds a value without a JSON form");
        }
        const std::string digest = Core::Utils::StringExtensions::CalculateSHA256Hash(*text);
        if (capture.onlyWhenChanged && !m_newestUnreadable && NewestFileHolds(folder, digest))
        {
            // Equal content counts as written: the sequence advances, so older captures are
            // refused from here on, and the files aren't rotated.
            m_lastWrittenSequence = capture.sequence;
            return true;
        }
        // Forgotten before the write begins. If it throws halfway, the next NewestFileHolds reads
        // the file again instead of relying on a digest that may no longer fit it.
        m_newestIdentity.reset();
        CacheSnapshotFile::WriteRotated(folder, CacheSnapshotFile::Frame(*text), !m_newestUnreadable);
        // Cleared only after the write has succeeded; after a failure the next attempt must still
        // know that the newest file couldn't be read.
        m_newestUnreadable = false;
        m_lastWrittenSequence = capture.sequence;
        m_newestDigest = digest;
        m_newestIdentity = CacheSnapshotFile::Identify(folder / CacheSnapshotFile::NEWEST_FILE);
        return true;
    }
    catch (const std::exception& error)
    {
        Platform::Log::Error(std::string("Failed to serialize. Reason: ") + error.what());
        return false;
    }
}

// Compares digests of the unframed text. The digest of the newest file is remembered together with
// the file's identity and worked out again only when that identity changes. A file that can't be
// read or unframed gets an empty digest, which never matches, so it is written over.
bool ServerCache::NewestFileHolds(const std::filesystem::path& folder, const std::string& digest)
{
    const std::filesystem::path newest = folder / CacheSnapshotFile::NEWEST_FILE;
    const std::optional<CacheSnapshotFile::FileIdentity> identity = CacheSnapshotFile::Identify(newest);
    if (!identity)
    {
        return false;
    }
    if (identity != m_newestIdentity)
    {
        // Written by an earlier run, or replaced since: inflating it costs far less than the
        // compression and the syncs of a write.
        std::optional<std::string> bytes = CacheSnapshotFile::ReadFile(newest);
        std::optional<std::string> payload = bytes ? CacheSnapshotFile::Unframe(*bytes) : std::nullopt;
        m_newestDigest = payload ? Core::Utils::StringExtensions::CalculateSHA256Hash(*payload) : std::string();
        m_newestIdentity = identity;
    }
    return !m_newestDigest.empty() && m_newestDigest == digest;
}

// The parameters are taken by value, so the coroutine holds its own references while it is
// suspended. The worker's lambda shares the cache, the capture and the result, which therefore
// stay alive even if the routine is stopped before the write ends.
Platform::Routine ServerCache::ThreadedWrite(std::shared_ptr<ServerCache> cache, std::filesystem::path folder,
                                           std::shared_ptr<SnapshotCapture> capture)
{
    auto result = std::make_shared<std::atomic<bool>>(false);
    {
        // The worker lowers the count itself, so a routine stopped early cannot leave it raised.
        WaitForThreadedTask write(
            [cache, folder, capture, result]
            {
                *result = cache->ProcessFileCacheWrite(folder, *capture);
                --cache->m_threadedWrites;
            },
            ThreadPriority::Normal);
        co_await write.Wait();
    }
    if (*result)
    {
        // Called after the wait, in the routine and not in the worker, and only if the capture was
        // written or already on the disk.
        cache->SaveSuccess();
    }
}

// The capture is made here, before any thread starts, so changes made after this call wait for the
// next save. Without a coroutine helper a threaded request is carried out directly on the calling
// thread.
void ServerCache::WriteOutSerializeCache(bool threaded, bool onlyWhenChanged)
{
    const std::filesystem::path folder = Platform::App::DataPath();
    auto capture = std::make_shared<SnapshotCapture>(CaptureSnapshot());
    capture->onlyWhenChanged = onlyWhenChanged;
    Core::Utils::CoroutineHelper* helper = threaded ? Core::Utils::CoroutineHelper::Instance() : nullptr;
    if (helper == nullptr)
    {
        ProcessFileCacheWrite(folder, *capture);
        return;
    }
    // Raised before the routine starts, so the write is counted from the moment it is requested;
    // the worker lowers it when done.
    ++m_threadedWrites;
    helper->Run(ThreadedWrite(shared_from_this(), folder, capture), "GrovikCacheWrite");
}

// Renews the cache for a changed version. While requests are frozen, the present cache is kept and
// the diffs are applied in the given order. Otherwise the device files are replaced by the
// packaged data, with only the documents of the kept types and the saved requests carried over.
void ServerCache::CleanAndLoadCache(const std::vector<std::string>& typesToKeep,
                                    const std::vector<std::string>& changeVersions)
{
    const bool frozen = m_server != nullptr && m_server->GetRequestsFrozen();
    if (frozen)
    {
        LoadCache();
        for (const std::string& version : changeVersions)
        {
            LoadAndApplyDiff(version);
        }
    }
    else
    {
        const std::filesystem::path folder = Platform::App::DataPath();
        OrderedMap<std::shared_ptr<ServerObjectDocument>> kept;
        std::optional<JsonTable> savedRequests;
        auto collect = [&](const JsonTable& payload)
        {
            const JsonTable* objects = payload.Get("cached_objects").TryTable();
            // The conditional yields a temporary table, which the range-for keeps alive until the
            // loop ends.
            for (const auto& [id, value] : objects != nullptr ? *objects : JsonTable())
            {
                const JsonTable* table = value.TryTable();
                const std::string* type = table != nullptr ? table->Get("object_type").TryString() : nullptr;
                // The first document found for an id wins. The older gzip file is collected first,
                // so its documents take precedence over those in the numbered file.
                if (type == nullptr || kept.Find(id) != nullptr ||
                    std::find(typesToKeep.begin(), typesToKeep.end(), *type) == typesToKeep.end())
                {
                    continue;
                }
                std::shared_ptr<ServerObjectDocument> document = ServerObjectFactory::CreateInstance(*type);
                if (document)
                {
                    document->ParseResponse(*table, true);
                }
                kept.Set(id, document);
            }
        };
        std::optional<JsonTable> older;
        if (FileExists(folder / CacheSnapshotFile::OLDER_GZIP_FILE))
        {
            if (auto bytes = CacheSnapshotFile::ReadFile(folder / CacheSnapshotFile::OLDER_GZIP_FILE))
            {
                older = DecodeSnapshot(*bytes);
            }
            if (older)
            {
                collect(*older);
            }
        }
        TakeFileToLoad();
        const std::filesystem::path numbered =
            folder / (std::string(CacheSnapshotFile::NUMBERED_PREFIX) + std::to_string(m_fileToLoad));
        if (FileExists(numbered))
        {
            if (std::optional<JsonTable> payload = ReadNumberedSnapshot(folder))
            {
                collect(*payload);
                // Copied, because the payload ends with this block while the requests are needed
                // after the reload. The numbered file's queue has priority; the older file's is
                // used only if this one wasn't read.
                savedRequests = *payload->Get("cached_queue").TryTable();
            }
        }
        if (!savedRequests && older)
        {
            savedRequests = *older->Get("cached_queue").TryTable();
        }

        // Everything to be carried over must be in memory by now, since this deletes the files it
        // came from. LoadCache then finds no device snapshot and takes the packaged data.
        NukeLocalCache();
        LoadCache();

        // SaveObjectsKeptFromCache
        const int64_t now = LocalNow();
        for (const auto& [id, document] : kept)
        {
            if (!document)
            {
                Debugger::Log("kept server object is not correct: " + id, Debugger::ERROR, SharedSystems::SERVER_CACHE);
                continue;
            }
            document->SetWriteToDisk(true);
            // Set replaces a packaged document with the same id without comparing their ages,
            // unlike SetCacheItem.
            m_cachedObjects.Set(id, CacheItem{document, false, now});
        }
        // Requests accepted for sending before the update are sent all the same.
        if (savedRequests)
        {
            ReadSavedRequests(*savedRequests);
        }
    }
    // Not threaded, so the write has been attempted by the time this method returns.
    WriteOutSerializeCache(false);
}

// Applies one packaged diff to the loaded objects. A version without a diff, or one that doesn't
// parse, changes nothing.
void ServerCache::LoadAndApplyDiff(const std::string& version)
{
    std::optional<std::string> text = Platform::Assets::ReadText("Configs/Diffs/" + version);
    if (!text || text->empty())
    {
        return;
    }
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(*text, success);
    const JsonTable* root = success ? decoded.TryTable() : nullptr;
    const JsonTable* objects = root != nullptr ? root->Get("cached_objects").TryTable() : nullptr;
    if (objects == nullptr)
    {
        return;
    }
    for (const auto& [id, value] : *objects)
    {
        const JsonTable* table = value.TryTable();
        if (id.empty() || table == nullptr)
        {
            continue;
        }
        if (CacheItem* entry = m_cachedObjects.Find(id); entry != nullptr && entry->objectData)
        {
            // Runs before the diff is parsed, so the new values go on top of the document's stored
            // ones. The entry itself stays, with its importance and creation time.
            entry->objectData->Populate();
            entry->objectData->ParseResponse(*table, true);
            continue;
        }
        std::shared_ptr<ServerObjectDocument> document = ServerObjectFactory::CreateInstanceFor(table->Get("object_type"));
        if (!document)
        {
            Debugger::Log("ServerObject has been setup incorrectly: " + id, Debugger::ERROR, SharedSystems::SERVER_CACHE);
            continue;
        }
        document->ParseResponse(*table, true);
        document->SetWriteToDisk(true);
        m_cachedObjects.Set(id, CacheItem{document, false, LocalNow()});
    }
}

// Gives a locally created document an id and stores it. The document must not be null.
void ServerCache::AddCreatedObject(const std::shared_ptr<ServerObjectDocument>& document)
{
    CacheItem entry{document, false, LocalNow()};
    // The counter and the time are joined as text: counter 1 at time 1700000000000 gives
    // "11700000000000". The counter keeps two documents made in the same millisecond apart.
    const std::string id = std::to_string(++m_createdObjectCount) + std::to_string(entry.createdTime);
    document->Initialise(id);
    m_cachedObjects.Set(id, entry);
}

} // namespace Grovik
