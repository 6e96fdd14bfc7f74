#include "backend/ServerCache.h"

#include "backend/QueueItem.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "core/Date.h"
#include "core/debugging/Debugger.h"
#include "platform/App.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace Grovik
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;

namespace
{

int64_t LocalNow()
{
    return Core::Utils::Date::GetEpochTimeMills();
}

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

} // namespace

ServerCache::ServerCache(Server* server) : m_server(server)
{
}

int64_t ServerCache::AdjustedNow() const
{
    return LocalNow() + (m_server != nullptr ? m_server->GetUTCOffset() : 0);
}

ServerCache::CacheItem ServerCache::SetObject(const std::string& id, const std::shared_ptr<ServerObjectDocument>& document)
{
    CacheItem entry{document, false, LocalNow()};
    SetCacheItem(id, entry);
    return entry;
}

void ServerCache::SetCacheItem(const std::string& id, const CacheItem& entry)
{
    CacheItem* stored = m_cachedObjects.Find(id);
    if (stored == nullptr)
    {
        m_cachedObjects.Set(id, entry);
        return;
    }
    if (entry.objectData && entry.objectData->IsNewer(stored->objectData.get()))
    {
        CacheItem replacement = entry;
        replacement.isImportant = stored->isImportant;
        *stored = std::move(replacement);
        return;
    }
    stored->createdTime = entry.createdTime;
}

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
    if (entry != nullptr && LocalNow() - entry->createdTime < maxAge)
    {
        return entry;
    }
    return nullptr;
}

std::vector<std::shared_ptr<ServerObjectDocument>> ServerCache::SearchCache(const CacheSearchCriteria& criteria) const
{
    std::vector<std::shared_ptr<ServerObjectDocument>> found;
    for (const auto& [id, entry] : m_cachedObjects)
    {
        if (entry.objectData && criteria.Matches(*entry.objectData))
        {
            found.push_back(entry.objectData);
        }
    }
    return found;
}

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
            view->UpdateFromCacheFallback();
        }
    }

    if (view)
    {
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
    if (hits.empty())
    {
        return nullptr;
    }
    std::vector<std::shared_ptr<ServerObjectDocument>> helpers;
    for (const CacheSearchCriteria& criteria : request.helperCacheSearch)
    {
        std::vector<std::shared_ptr<ServerObjectDocument>> found = SearchCache(criteria);
        helpers.insert(helpers.end(), found.begin(), found.end());
    }
    view = std::make_shared<ResponseObjectHandler>(hits, helpers, shared_from_this(),
                                                   EarliestCreation(AdjustedNow(), hits, helpers));
    AddRequest(item.cacheKey, view);
    return view;
}

std::shared_ptr<ResponseObjectHandler> ServerCache::CreateObjectHandler(const JsonTable& resources, const QueueItem& item)
{
    auto view = std::make_shared<ResponseObjectHandler>(resources, shared_from_this());
    if (item.request && item.request->cacheToDisk)
    {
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

std::shared_ptr<ResponseObjectHandler> ServerCache::GetRequest(const std::string& queueKey) const
{
    const auto* stored = m_requestCache.Find(queueKey);
    return stored != nullptr ? *stored : nullptr;
}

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

void ServerCache::NukeLocalCache()
{
    m_cachedObjects.Clear();
    m_requestCache.Clear();
    const std::filesystem::path folder = Platform::App::DataPath();
    for (const char* name : {"grovik_cache.dat.bz", "grovik_cache.dat.gz1", "grovik_cache.dat.gz2", "grovik_cache.dat"})
    {
        std::error_code error;
        std::filesystem::remove(folder / name, error);
    }
}

void ServerCache::LoadCache()
{
    // Snapshot files are read by the snapshot loader; until it runs the cache starts empty.
}

void ServerCache::CleanAndLoadCache(const std::vector<std::string>& typesToKeep,
                                    const std::vector<std::string>& changeVersions)
{
    (void)changeVersions;
    OrderedMap<CacheItem> kept;
    for (const auto& [id, entry] : m_cachedObjects)
    {
        if (entry.objectData && entry.objectData->objectType &&
            std::find(typesToKeep.begin(), typesToKeep.end(), *entry.objectData->objectType) != typesToKeep.end())
        {
            kept.Set(id, entry);
        }
    }
    m_cachedObjects = std::move(kept);
    m_requestCache.Clear();
    LoadCache();
}

void ServerCache::WriteOutSerializeCache(bool threaded)
{
    (void)threaded;
}

void ServerCache::AddCreatedObject(const std::shared_ptr<ServerObjectDocument>& document)
{
    CacheItem entry{document, false, LocalNow()};
    const std::string id = std::to_string(++m_createdObjectCount) + std::to_string(entry.createdTime);
    document->Initialise(id);
    m_cachedObjects.Set(id, entry);
}

} // namespace Grovik
