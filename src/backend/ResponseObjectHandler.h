#pragma once

#include "backend/CacheSearchCriteria.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectDocument.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Grovik
{

// The typed view of one successful reply, or of an answer the cache put together: the hit ids
// in server order, the hit and helper sets, the creation key and when the view was made. It
// reads the documents from the object cache and keeps its own copy of each entry for when the
// cache loses it.
class ResponseObjectHandler
{
public:
    // Empty; creation time 0.
    explicit ResponseObjectHandler(const std::shared_ptr<ServerCache>& cache);
    // The view of a reply's "resources"; its documents enter the cache.
    ResponseObjectHandler(JsonTable resources, const std::shared_ptr<ServerCache>& cache);
    // Views of cached documents.
    ResponseObjectHandler(const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                          const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers,
                          const std::shared_ptr<ServerCache>& cache);
    ResponseObjectHandler(const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                          const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers,
                          const std::shared_ptr<ServerCache>& cache, int64_t creationTime);

    static const std::vector<std::string>& MandatoryServerProperties();
    static const std::vector<std::string>& StandardServerProperties();

    const std::vector<std::string>& GetOrder() const { return m_order; }
    int GetNumHits() const { return static_cast<int>(m_order.size()); }
    int GetNumHitIDs() const { return static_cast<int>(m_hitObjectIDs.size()); }
    // The first id of the order, or absent.
    ServerString GetObjectId() const;
    const ServerString& GetCreationKey() const { return m_creationKey; }
    int64_t GetCreationTime() const { return m_creationTime; }
    const std::vector<std::string>& GetHitIDs() const { return m_hitOrder; }
    const std::vector<std::string>& GetHelperIDs() const { return m_helperOrder; }
    bool HasHit(const std::string& id) const { return m_hitObjectIDs.count(id) > 0; }
    bool HasHelper(const std::string& id) const { return m_helperObjectIDs.count(id) > 0; }

    std::shared_ptr<ServerObjectDocument> GetHit(const std::string& id) const;
    std::shared_ptr<ServerObjectDocument> GetHelperObject(const std::string& id) const;
    std::shared_ptr<ServerObjectDocument> GetCacheFallbackObject(const std::string& id) const;
    std::shared_ptr<ServerObjectDocument> GetHitFromIndex(int index) const;

    template <class T>
    std::shared_ptr<T> GetHit(const std::string& id) const
    {
        return std::dynamic_pointer_cast<T>(GetHit(id));
    }
    template <class T>
    std::shared_ptr<T> GetHelperObject(const std::string& id) const
    {
        return std::dynamic_pointer_cast<T>(GetHelperObject(id));
    }
    template <class T>
    std::shared_ptr<T> GetHitFromIndex(int index) const
    {
        return std::dynamic_pointer_cast<T>(GetHitFromIndex(index));
    }
    // The first helper whose cached document is exactly a T (subclasses do not count).
    template <class T>
    std::shared_ptr<T> GetHelperObject() const
    {
        for (const std::string& id : m_helperOrder)
        {
            if (IsExactlyInMap(id, std::type_index(typeid(T))))
            {
                return std::dynamic_pointer_cast<T>(GetHelperObject(id));
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetHelperObjects() const
    {
        std::vector<std::shared_ptr<T>> result;
        for (const std::string& id : m_helperOrder)
        {
            if (IsExactlyInMap(id, std::type_index(typeid(T))))
            {
                result.push_back(std::dynamic_pointer_cast<T>(GetHelperObject(id)));
            }
        }
        return result;
    }
    template <class T>
    std::map<std::string, std::shared_ptr<T>> GetHelperObjectsDictionary() const
    {
        std::map<std::string, std::shared_ptr<T>> result;
        for (const std::string& id : m_helperOrder)
        {
            if (IsExactlyInMap(id, std::type_index(typeid(T))))
            {
                result[id] = std::dynamic_pointer_cast<T>(GetHelperObject(id));
            }
        }
        return result;
    }

    void SetWriteToDisk(bool writeToDisk);
    bool ShouldWriteToDisk() const { return m_writeToDisk; }
    void SetImportant(bool important);
    bool IsImportant() const { return m_important; }
    void SetObjectsAsImportant(bool important);

    const ServerString& DeletedDependantObjectID() const { return m_deletedDependantObjectID; }
    void SetDeletedDependantObjectID(const ServerString& id) { m_deletedDependantObjectID = id; }

    // Merges the matches of the request's searches into the view.
    void SearchCache(const CacheSearchCriteria* hitCriteria, const std::vector<CacheSearchCriteria>* helperCriteria);
    // Takes the object map's current entries as the view's own copies.
    void UpdateFromCacheFallback();
    // Drops hits whose document carries a "deleted_on".
    void RemoveDeletedHits();

    // The creation key is masked: it is the player's signing secret.
    std::string ToString() const;

    // Snapshot support. Before writing: fills the serializable id lists and marks every held
    // document write-to-disk; StuffCache puts the view's own copies back into the object map.
    void PrepareForSerialize();
    void StuffCache();
    // {"creation_time", "creation_key" (always null), "order", "hit_ids", "helper_object_ids"}.
    JsonTable GenerateHashTable() const;
    // Reads a record written by GenerateHashTable into an empty view and takes the object
    // map's entries as its own copies.
    void LoadFromHashtable(const JsonTable& record);
    void HandlePostDeserialize();

    // Steps of building a view from a reply.
    void ParseResponseData(JsonTable& resources);
    static bool CheckForNonStandardObject(const JsonTable& resources);
    static void FixNonStandardObject(JsonTable& resources);

private:
    void ParseHits(const JsonTable& resources);
    void ParseHelperObjects(const JsonTable& resources);
    void ParseExtraData(const JsonTable& resources);
    void BuildFromCache(const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                        const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers);
    void CheckForRemovedObjects();

    void AddHitID(const std::string& id);
    void AddHelperID(const std::string& id);
    // The object map's entry of the id, or an empty one.
    ServerCache::CacheItem MapEntry(const std::string& id) const;
    std::shared_ptr<ServerObjectDocument> Lookup(const std::string& id) const;
    bool IsExactlyInMap(const std::string& id, std::type_index type) const;

    int64_t m_creationTime = 0;
    ServerString m_creationKey;
    std::vector<std::string> m_order;
    std::unordered_set<std::string> m_hitObjectIDs;
    std::unordered_set<std::string> m_helperObjectIDs;
    // The sets' ids in the order they joined.
    std::vector<std::string> m_hitOrder;
    std::vector<std::string> m_helperOrder;
    std::weak_ptr<ServerCache> m_cache;
    std::unordered_map<std::string, ServerCache::CacheItem> m_cacheFallback;
    ServerString m_deletedDependantObjectID;
    bool m_writeToDisk = false;
    bool m_important = false;
    std::vector<std::string> m_serializableHitObjectIDs;
    std::vector<std::string> m_serializableHelperObjectIDs;
};

} // namespace Grovik
