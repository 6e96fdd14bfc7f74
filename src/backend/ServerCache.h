#pragma once

#include "backend/CacheSearchCriteria.h"
#include "backend/OrderedMap.h"
#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace Grovik
{

class ResponseObjectHandler;
class Server;
struct QueueItem;

// The client's memory of the backend: every typed document received (the object map, newer
// "updated_on" wins) and every view that answered a request (the response map, by queue key).
// Main thread only, except m_cacheWriteLock, which the snapshot writer holds.
class ServerCache : public std::enable_shared_from_this<ServerCache>
{
public:
    struct CacheItem
    {
        std::shared_ptr<ServerObjectDocument> objectData;
        bool isImportant = false;
        // Local epoch ms when the entry was made or last refreshed.
        int64_t createdTime = 0;
    };

    explicit ServerCache(Server* server);

    // Stores a new entry for the document under the newer-wins rule and returns that entry,
    // also when the stored one was kept.
    CacheItem SetObject(const std::string& id, const std::shared_ptr<ServerObjectDocument>& document);
    void SetCacheItem(const std::string& id, const CacheItem& entry);
    // The entry of the id, or null (an absent id is logged).
    const CacheItem* GetObject(const ServerString& id) const;
    void RemoveObject(const std::string& id);
    void SetCacheItemImportant(const std::string& id, bool important);
    const CacheItem* GetObjectWithinTimeout(const std::string& id, int64_t maxAge) const;

    // Matching documents in map order.
    std::vector<std::shared_ptr<ServerObjectDocument>> SearchCache(const CacheSearchCriteria& criteria) const;
    // The cache's answer to a queued request, or null.
    std::shared_ptr<ResponseObjectHandler> GetCachedObjectHandler(const QueueItem& item);
    // The view of a successful reply, stored under the item's queue key.
    std::shared_ptr<ResponseObjectHandler> CreateObjectHandler(const JsonTable& resources, const QueueItem& item);
    void AddRequest(const std::string& queueKey, const std::shared_ptr<ResponseObjectHandler>& view);
    std::shared_ptr<ResponseObjectHandler> GetRequest(const std::string& queueKey) const;

    // Keeps only important entries and the views worth keeping.
    void Clear();
    // Empties both maps and deletes the snapshot files.
    void NukeLocalCache();

    // Snapshot files.
    void LoadCache();
    void CleanAndLoadCache(const std::vector<std::string>& typesToKeep, const std::vector<std::string>& changeVersions);
    void WriteOutSerializeCache(bool threaded);

    // A locally made document, added to the object map.
    template <class T>
    std::shared_ptr<T> CreateServerObject()
    {
        static_assert(std::is_base_of_v<ServerObjectDocument, T>, "the cache holds documents");
        auto document = MakeServerObject<T>();
        AddCreatedObject(document);
        return document;
    }

    Server* GetServer() const { return m_server; }
    // Local now + the server clock offset.
    int64_t AdjustedNow() const;

    const OrderedMap<CacheItem>& CachedObjects() const { return m_cachedObjects; }
    const OrderedMap<std::shared_ptr<ResponseObjectHandler>>& CachedRequests() const { return m_requestCache; }

    // Number of the snapshot file read first.
    int m_fileToLoad = 1;
    std::mutex m_cacheWriteLock;

private:
    void AddCreatedObject(const std::shared_ptr<ServerObjectDocument>& document);

    Server* m_server = nullptr;
    OrderedMap<CacheItem> m_cachedObjects;
    OrderedMap<std::shared_ptr<ResponseObjectHandler>> m_requestCache;
    uint64_t m_createdObjectCount = 0;
};

} // namespace Grovik
