#pragma once

#include "backend/CacheSearchCriteria.h"
#include "backend/CacheSnapshotFile.h"
#include "backend/OrderedMap.h"
#include "backend/objects/ServerObjectDocument.h"
#include "core/JsonValue.h"
#include "platform/Routine.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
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

    // Snapshot files. Loads the newest snapshot that decodes (newest, previous, older files,
    // then the packaged one) or, with no snapshot anywhere, the plain-text cache.
    void LoadCache();
    // A new app version: in frozen mode the old snapshot plus the change files of the versions;
    // otherwise the packaged snapshot with the kept types' documents and the saved requests of
    // the old one. Ends with a synchronous write.
    void CleanAndLoadCache(const std::vector<std::string>& typesToKeep, const std::vector<std::string>& changeVersions);
    // Captures the cache now (main thread) and writes it, at once or on a worker thread. With
    // onlyWhenChanged, a capture whose payload the newest snapshot file already holds writes
    // nothing (the pause's write: a cache that did not change is not compressed and synced
    // again, and the previous file keeps the snapshot before it).
    void WriteOutSerializeCache(bool threaded, bool onlyWhenChanged = false);
    void LoadAndApplyDiff(const std::string& version);

    // What one write puts on disk: built on the main thread, encoded and written by the writer.
    struct SnapshotCapture
    {
        JsonTable payload;
        uint64_t sequence = 0;
        bool onlyWhenChanged = false;
    };
    SnapshotCapture CaptureSnapshot();
    // Encodes, compresses and writes a capture under m_cacheWriteLock; a capture older than the
    // last one written is skipped (false), and so is one of onlyWhenChanged that the newest
    // file holds already (true). A failure is logged and gives false.
    bool ProcessFileCacheWrite(const std::filesystem::path& folder, const SnapshotCapture& capture);
    // Whether a threaded write has not ended yet.
    bool IsThreadedWriteRunning() const { return m_threadedWrites.load() > 0; }
    // The decoded payload of framed snapshot bytes: a JSON object whose three members are objects.
    static std::optional<JsonTable> DecodeSnapshot(std::string_view framed);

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

    static constexpr const char* FILE_TO_LOAD_KEY = "FILE_TO_LOAD";
    static constexpr const char* SAVED_REQUEST_PREFIX = "saved_request_";

    // Number of the snapshot file read first.
    int m_fileToLoad = 1;
    std::mutex m_cacheWriteLock;

private:
    void AddCreatedObject(const std::shared_ptr<ServerObjectDocument>& document);

    void LoadCache(bool mayDiscard);
    void LoadCacheSerialized(bool mayDiscard);
    void LoadCacheJSON();
    // The three steps of reading a payload; members that are missing or not objects are skipped.
    void ReadPayload(const JsonTable& payload);
    void ReadCachedObjects(const JsonTable& objects);
    void ReadSavedRequests(const JsonTable& queue);
    void ReadCachedRequests(const JsonTable& views);
    // Takes the "FILE_TO_LOAD" preference into m_fileToLoad.
    void TakeFileToLoad();
    // The numbered snapshot of m_fileToLoad, trying the next number once when it fails.
    std::optional<JsonTable> ReadNumberedSnapshot(const std::filesystem::path& folder);
    void SaveSuccess() {}
    // Whether the newest snapshot file holds a payload of this SHA-256 digest; learns it from
    // the file when this run has not written or read it as it is now. Under m_cacheWriteLock.
    bool NewestFileHolds(const std::filesystem::path& folder, const std::string& digest);
    static Platform::Routine ThreadedWrite(std::shared_ptr<ServerCache> cache, std::filesystem::path folder,
                                           std::shared_ptr<SnapshotCapture> capture);

    std::atomic<uint64_t> m_captureSequence{0};
    // Guarded by m_cacheWriteLock.
    uint64_t m_lastWrittenSequence = 0;
    // The SHA-256 of the payload in the newest snapshot file, while the file is as it was then.
    std::string m_newestDigest;
    std::optional<CacheSnapshotFile::FileIdentity> m_newestIdentity;
    // The newest snapshot file did not read and an older one did: the next write replaces the
    // newest file instead of rotating it over the good one.
    std::atomic<bool> m_newestUnreadable{false};
    std::atomic<int> m_threadedWrites{0};

    Server* m_server = nullptr;
    OrderedMap<CacheItem> m_cachedObjects;
    OrderedMap<std::shared_ptr<ResponseObjectHandler>> m_requestCache;
    uint64_t m_createdObjectCount = 0;
};

} // namespace Grovik
