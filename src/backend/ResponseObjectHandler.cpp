/*
 * Turns a reply's "resources" table, a snapshot record or a set of cached documents into one view
 * of ordered hits and helpers. A reply is first normalised to a standard shape, then its hits,
 * helpers and extra data are parsed in that order, and the hit and helper documents go into the
 * shared cache. Reads ask the cache's object map first and use the view's own copies in
 * m_cacheFallback when the map has no document. The cache is held weakly, so each method locks it
 * and copes with its absence. Snapshots hold ids only, so the object map must be filled before a
 * record is loaded.
 */
#include "backend/ResponseObjectHandler.h"

#include "backend/GrovikEvents.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/debugging/Debugger.h"

#include <algorithm>
#include <limits>

namespace Grovik
{

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;

namespace
{

int64_t AdjustedNowOf(const std::shared_ptr<ServerCache>& cache)
{
    return cache ? cache->AdjustedNow() : 0;
}

// A missing key and a value that is not a table both give nullptr, so callers handle the two cases
// alike.
const JsonTable* TableMember(const JsonTable& table, std::string_view key)
{
    const JsonValue* value = table.Find(key);
    return value != nullptr ? value->TryTable() : nullptr;
}

} // namespace

const std::vector<std::string>& ResponseObjectHandler::MandatoryServerProperties()
{
    static const std::vector<std::string> PROPERTIES = {"hits", "order"};
    return PROPERTIES;
}

const std::vector<std::string>& ResponseObjectHandler::StandardServerProperties()
{
    // These keys may stay at the top level of a reply; FixNonStandardObject moves what is left
    // besides them into "helper_objects".
    static const std::vector<std::string> PROPERTIES = {"hits", "order", "helper_objects", "creation_key", "extra_data"};
    return PROPERTIES;
}

ResponseObjectHandler::ResponseObjectHandler(const std::shared_ptr<ServerCache>& cache) : m_cache(cache)
{
}

// The table is taken by value because parsing may rewrite it in place.
ResponseObjectHandler::ResponseObjectHandler(JsonTable resources, const std::shared_ptr<ServerCache>& cache)
    : m_creationTime(AdjustedNowOf(cache)), m_cache(cache)
{
    ParseResponseData(resources);
}

ResponseObjectHandler::ResponseObjectHandler(const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                                             const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers,
                                             const std::shared_ptr<ServerCache>& cache)
    : m_creationTime(AdjustedNowOf(cache)), m_cache(cache)
{
    BuildFromCache(hits, helpers);
}

// Takes the creation time from the caller instead of the cache's clock, so a view can carry an
// earlier time than the moment it is built.
ResponseObjectHandler::ResponseObjectHandler(const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                                             const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers,
                                             const std::shared_ptr<ServerCache>& cache, int64_t creationTime)
    : m_creationTime(creationTime), m_cache(cache)
{
    BuildFromCache(hits, helpers);
}

ServerString ResponseObjectHandler::GetObjectId() const
{
    if (m_order.empty())
    {
        return std::nullopt;
    }
    return m_order.front();
}

void ResponseObjectHandler::AddHitID(const std::string& id)
{
    // The set answers membership and the vector keeps the joining order, so both must change
    // together. A repeated id keeps its first position.
    if (m_hitObjectIDs.insert(id).second)
    {
        m_hitOrder.push_back(id);
    }
}

void ResponseObjectHandler::AddHelperID(const std::string& id)
{
    if (m_helperObjectIDs.insert(id).second)
    {
        m_helperOrder.push_back(id);
    }
}

// Returns a copy, so the caller's entry stays valid when the map changes afterwards.
ServerCache::CacheItem ResponseObjectHandler::MapEntry(const std::string& id) const
{
    if (auto cache = m_cache.lock())
    {
        if (const ServerCache::CacheItem* entry = cache->CachedObjects().Find(id))
        {
            return *entry;
        }
    }
    return ServerCache::CacheItem{};
}

std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::Lookup(const std::string& id) const
{
    // The map goes first so that a document replaced since the view was made is seen in its newer
    // form. The view's own copy serves when the id has left the map or the cache itself is gone.
    std::shared_ptr<ServerObjectDocument> document = MapEntry(id).objectData;
    if (!document)
    {
        auto fallback = m_cacheFallback.find(id);
        if (fallback != m_cacheFallback.end())
        {
            document = fallback->second.objectData;
        }
    }
    if (document)
    {
        // Populate runs on each lookup, before the caller sees the document.
        // GetCacheFallbackObject skips this step.
        document->Populate();
    }
    return document;
}

// Looks at the object map only, not at the view's own copies. A helper that has left the map
// therefore fails the typed searches, although GetHelperObject still finds it by id.
bool ResponseObjectHandler::IsExactlyInMap(const std::string& id, std::type_index type) const
{
    std::shared_ptr<ServerObjectDocument> document = MapEntry(id).objectData;
    if (!document)
    {
        return false;
    }
    // typeid needs the dereferenced object to report the dynamic type; applied to the pointer it
    // would name the pointer type.
    const ServerObjectDocument& object = *document;
    return std::type_index(typeid(object)) == type;
}

std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::GetHit(const std::string& id) const
{
    // Membership is checked first, so an id that is in the cache but not among this view's hits
    // gives nullptr.
    return HasHit(id) ? Lookup(id) : nullptr;
}

std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::GetHelperObject(const std::string& id) const
{
    return HasHelper(id) ? Lookup(id) : nullptr;
}

// Reads the view's own copy directly, without asking the map, checking hit or helper membership,
// or populating the document.
std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::GetCacheFallbackObject(const std::string& id) const
{
    auto fallback = m_cacheFallback.find(id);
    return fallback != m_cacheFallback.end() ? fallback->second.objectData : nullptr;
}

std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::GetHitFromIndex(int index) const
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. A
    // valid index can still give nullptr, because the order may name ids that never became hits.
    if (index < 0 || static_cast<size_t>(index) >= m_order.size())
    {
        return nullptr;
    }
    return GetHit(m_order[static_cast<size_t>(index)]);
}

void ResponseObjectHandler::SetWriteToDisk(bool writeToDisk)
{
    m_writeToDisk = writeToDisk;
    // This and SetImportant write the same importance mark on the cached items, so the later of
    // the two calls decides it, while the view's own two flags stay separate.
    SetObjectsAsImportant(writeToDisk);
}

void ResponseObjectHandler::SetImportant(bool important)
{
    m_important = important;
    SetObjectsAsImportant(important);
}

void ResponseObjectHandler::SetObjectsAsImportant(bool important)
{
    auto cache = m_cache.lock();
    if (!cache)
    {
        return;
    }
    // Hits and helpers are both marked. Ids that join the view later are not, so the call has to
    // be repeated for them.
    for (const std::string& id : m_hitOrder)
    {
        cache->SetCacheItemImportant(id, important);
    }
    for (const std::string& id : m_helperOrder)
    {
        cache->SetCacheItemImportant(id, important);
    }
}

std::string ResponseObjectHandler::ToString() const
{
    // An absent key and an empty one both print as nothing; any other prints as four asterisks, so
    // its length does not show either.
    const std::string key = m_creationKey ? (m_creationKey->empty() ? std::string() : std::string("****")) : std::string();
    return "\n\t\t\t\tm_creationTime " + std::to_string(m_creationTime) + "\n\t\t\t\tm_creationKey " + key +
           "\n\t\t\t\tm_hitObjectIDs " + std::to_string(m_hitObjectIDs.size()) + "\n\t\t\t\tm_helperObjectIDs " +
           std::to_string(m_helperObjectIDs.size()) + "\n\t\t\t";
}

void ResponseObjectHandler::PrepareForSerialize()
{
    // The id lists are filled before the cache is asked for, so the ids can be written even when
    // the cache is gone. Only the marking of documents needs it.
    m_serializableHitObjectIDs = m_hitOrder;
    m_serializableHelperObjectIDs = m_helperOrder;
    auto cache = m_cache.lock();
    if (!cache)
    {
        return;
    }
    for (const auto* ids : {&m_hitOrder, &m_helperOrder})
    {
        for (const std::string& id : *ids)
        {
            if (const ServerCache::CacheItem* entry = cache->CachedObjects().Find(id); entry != nullptr && entry->objectData)
            {
                entry->objectData->SetWriteToDisk(true);
            }
        }
    }
}

void ResponseObjectHandler::StuffCache()
{
    auto cache = m_cache.lock();
    if (!cache)
    {
        return;
    }
    for (const auto* ids : {&m_hitOrder, &m_helperOrder})
    {
        for (const std::string& id : *ids)
        {
            auto fallback = m_cacheFallback.find(id);
            if (fallback != m_cacheFallback.end() && fallback->second.objectData)
            {
                // Marked before it enters the map, so the cache receives a document that already
                // carries the write-to-disk flag. Ids without a document of their own are passed
                // over.
                fallback->second.objectData->SetWriteToDisk(true);
                cache->SetObject(id, fallback->second.objectData);
            }
        }
    }
}

JsonTable ResponseObjectHandler::GenerateHashTable() const
{
    auto idList = [](const std::vector<std::string>& ids)
    {
        JsonList list;
        list.reserve(ids.size());
        for (const std::string& id : ids)
        {
            list.emplace_back(id);
        }
        return JsonValue(std::move(list));
    };
    JsonTable record;
    record.Set("creation_time", JsonValue(m_creationTime));
    // Nothing reads the key back, and the snapshot is no place for the player's secret.
    record.Set("creation_key", JsonValue());
    record.Set("order", idList(m_order));
    // Without a preceding PrepareForSerialize the serializable lists are empty and the live ones
    // are written instead. "order" is stored separately because it may differ from the hit ids in
    // both sequence and content.
    record.Set("hit_ids", idList(m_serializableHitObjectIDs.empty() ? m_hitOrder : m_serializableHitObjectIDs));
    record.Set("helper_object_ids",
               idList(m_serializableHelperObjectIDs.empty() ? m_helperOrder : m_serializableHelperObjectIDs));
    return record;
}

void ResponseObjectHandler::LoadFromHashtable(const JsonTable& record)
{
    const JsonValue& time = record.Get("creation_time");
    // A time stored as a floating-point number is accepted and cut towards zero, so 12.7 becomes
    // 12. A value that is no number gives 0.
    m_creationTime = time.IsInteger() ? time.AsLong() : (time.IsNumber() ? static_cast<int64_t>(time.AsDouble()) : 0);
    if (const std::string* key = record.Get("creation_key").TryString())
    {
        m_creationKey = *key;
    }
    else
    {
        m_creationKey.reset();
    }
    auto readIds = [&record](const char* name)
    {
        std::vector<std::string> ids;
        // A missing or mistyped list reads as empty, and elements that are not strings are
        // dropped, so a damaged record yields fewer ids rather than a failure.
        if (const JsonList* list = record.Get(name).TryList())
        {
            for (const JsonValue& value : *list)
            {
                if (const std::string* id = value.TryString())
                {
                    ids.push_back(*id);
                }
            }
        }
        return ids;
    };
    m_order = readIds("order");
    m_serializableHitObjectIDs = readIds("hit_ids");
    m_serializableHelperObjectIDs = readIds("helper_object_ids");
    HandlePostDeserialize();
}

void ResponseObjectHandler::HandlePostDeserialize()
{
    for (const std::string& id : m_serializableHitObjectIDs)
    {
        AddHitID(id);
        ServerCache::CacheItem entry = MapEntry(id);
        // A hit missing from the map still joins the hit set, but no empty entry is stored over a
        // copy the view may already have.
        if (entry.objectData)
        {
            m_cacheFallback[id] = entry;
        }
    }
    for (const std::string& id : m_serializableHelperObjectIDs)
    {
        AddHelperID(id);
        m_cacheFallback[id] = MapEntry(id);
    }
    // Cleared so that a later GenerateHashTable writes the live lists, which may have changed by
    // then, rather than the ids read here.
    m_serializableHitObjectIDs.clear();
    m_serializableHelperObjectIDs.clear();
}

void ResponseObjectHandler::ParseResponseData(JsonTable& resources)
{
    // Normalising comes first because the parse steps below read only the standard keys. The extra
    // data comes last: a creation key found there replaces the one taken from the top level.
    if (CheckForNonStandardObject(resources))
    {
        FixNonStandardObject(resources);
    }
    if (const std::string* key = resources.Get("creation_key").TryString())
    {
        m_creationKey = *key;
    }
    else
    {
        m_creationKey.reset();
    }
    ParseHits(resources);
    ParseHelperObjects(resources);
    ParseExtraData(resources);
}

bool ResponseObjectHandler::CheckForNonStandardObject(const JsonTable& resources)
{
    // More than three keys sends the reply through the fix even when they are all standard. With
    // "hits", "order", "helper_objects" and "creation_key", four keys, the fix finds nothing to
    // move and leaves the table as it is.
    if (resources.Size() > 3)
    {
        return true;
    }
    for (const std::string& key : MandatoryServerProperties())
    {
        if (!resources.Contains(key))
        {
            return true;
        }
    }
    return false;
}

// Rewrites the table in place. The known shapes are picked out first and the leftovers swept last;
// in the other order the sweep would already have moved the keys that the shape checks look for.
// For example, a reply holding just a "settings" table ends with empty "hits", an empty "order"
// and the table under "helper_objects".
void ResponseObjectHandler::FixNonStandardObject(JsonTable& resources)
{
    if (!resources.Contains("hits"))
    {
        resources.Set("hits", JsonValue(JsonTable()));
    }
    if (!resources.Contains("order"))
    {
        // A missing order is the hits' own key order, as for a standard reply.
        JsonList order;
        if (const JsonTable* hits = TableMember(resources, "hits"))
        {
            for (const auto& [key, value] : *hits)
            {
                order.push_back(JsonValue(key));
            }
        }
        resources.Set("order", JsonValue(std::move(order)));
    }
    if (!resources.Contains("helper_objects"))
    {
        resources.Set("helper_objects", JsonValue(JsonTable()));
    }

    // A single object: its id under "object_id" and the object under that id.
    if (const std::string* singleId = resources.Get("object_id").TryString())
    {
        // Copied because singleId points into the table that is changed below.
        const std::string id = *singleId;
        if (const JsonValue* object = resources.Find(id))
        {
            JsonValue taken = *object;
            // Taken out of the top level so that the sweep does not file the same object as a
            // helper too.
            resources.Erase(id);
            resources["hits"].MutableTable().Set(id, std::move(taken));
            resources["order"].MutableList().push_back(JsonValue(id));
        }
    }
    if (const JsonTable* friends = TableMember(resources, "friends"))
    {
        // Works on a copy because the loop writes to resources, the table that holds the friends.
        // Each friend becomes a hit under its own key, behind the ids already in the order.
        const JsonTable copy = *friends;
        for (const auto& [key, value] : copy)
        {
            resources["hits"].MutableTable().Set(key, value);
            resources["order"].MutableList().push_back(JsonValue(key));
        }
    }
    if (resources.Get("tags_topped").IsList() && resources.Get("global_tags_topped").IsList())
    {
        JsonTable tags{{"object_type", JsonValue("tags_topped")},
                       {"object_id", JsonValue("tags_topped")},
                       {"tags_topped", resources.Get("tags_topped")},
                       {"global_tags_topped", resources.Get("global_tags_topped")}};
        // Both lists must leave the top level before the sweep; a remaining "tags_topped" would
        // otherwise overwrite the helper object built here under that same key.
        resources.Erase("tags_topped");
        resources.Erase("global_tags_topped");
        resources["helper_objects"].MutableTable().Set("tags_topped", JsonValue(std::move(tags)));
    }
    const bool allStats = resources.Contains("player_round_stats") && resources.Contains("player_chain_stats") &&
                          resources.Contains("round_stats") && resources.Contains("chain_stats");
    // The four-key case is tested first because it also satisfies the two-key test below, which
    // would split the player's stats from the rest.
    if (allStats)
    {
        JsonTable stats{{"object_type", JsonValue("play_history_stats")}, {"object_id", JsonValue("play_history_stats")}};
        for (const char* key : {"player_round_stats", "player_chain_stats", "round_stats", "chain_stats"})
        {
            stats.Set(key, resources.Get(key));
            resources.Erase(key);
        }
        // The combined stats become a hit and also join the order; without the order entry
        // ParseHits would not visit them.
        resources["hits"].MutableTable().Set("play_history_stats", JsonValue(std::move(stats)));
        resources["order"].MutableList().push_back(JsonValue("play_history_stats"));
    }
    else if (resources.Contains("round_stats") && resources.Contains("chain_stats"))
    {
        JsonTable stats{{"object_type", JsonValue("play_stats")},
                        {"object_id", JsonValue("play_stats")},
                        {"round_stats", resources.Get("round_stats")},
                        {"chain_stats", resources.Get("chain_stats")}};
        resources.Erase("round_stats");
        resources.Erase("chain_stats");
        resources["hits"].MutableTable().Set("play_stats", JsonValue(std::move(stats)));
        resources["order"].MutableList().push_back(JsonValue("play_stats"));
    }
    else
    {
        // Erased so that the sweep does not turn it into a helper. This branch is reached when the
        // reply lacks the "round_stats" and "chain_stats" pair.
        resources.Erase("collection_ids");
    }

    // Everything else is a helper object under its own key.
    const std::vector<std::string>& standard = StandardServerProperties();
    // The keys are gathered first, because erasing from the table while walking it would disturb
    // the iteration.
    std::vector<std::string> others;
    for (const auto& [key, value] : resources)
    {
        if (std::find(standard.begin(), standard.end(), key) == standard.end())
        {
            others.push_back(key);
        }
    }
    for (const std::string& key : others)
    {
        JsonValue value = resources.Get(key);
        resources.Erase(key);
        resources["helper_objects"].MutableTable().Set(key, std::move(value));
    }
}

void ResponseObjectHandler::ParseHits(const JsonTable& resources)
{
    // Gives the reference below something to bind to when "hits" is missing, so the rest needs no
    // null checks.
    static const JsonTable EMPTY;
    const JsonTable* hitsTable = TableMember(resources, "hits");
    const JsonTable& hits = hitsTable != nullptr ? *hitsTable : EMPTY;

    m_order.clear();
    if (const JsonList* order = resources.Get("order").TryList())
    {
        for (const JsonValue& id : *order)
        {
            if (const std::string* text = id.TryString())
            {
                m_order.push_back(*text);
            }
        }
    }
    else
    {
        // Without an order list the table's own key order is used, so that each object in "hits"
        // is still visited.
        for (const auto& [key, value] : hits)
        {
            m_order.push_back(key);
        }
    }

    auto cache = m_cache.lock();
    for (const std::string& id : m_order)
    {
        const JsonValue* object = hits.Find(id);
        // The id stays in the order though it gets no document. With order ["a", "b"] and a usable
        // object for "a" only, GetNumHits gives 2, GetNumHitIDs gives 1 and GetHit("b") gives
        // nullptr.
        if (object == nullptr || !object->IsTable())
        {
            continue;
        }
        std::shared_ptr<ServerObjectDocument> document = ServerObjectFactory::CreateInstanceFor((*object)["object_type"]);
        if (!document)
        {
            continue;
        }
        document->ParseResponse(*object, true);
        AddHitID(id);
        if (cache)
        {
            m_cacheFallback[id] = cache->SetObject(id, document);
        }
        else
        {
            // With no cache the view's own copy is the sole holder of the document, and Lookup
            // falls through to it.
            m_cacheFallback[id] = ServerCache::CacheItem{document, false, 0};
        }
    }
}

void ResponseObjectHandler::ParseHelperObjects(const JsonTable& resources)
{
    const JsonTable* helpers = TableMember(resources, "helper_objects");
    if (helpers == nullptr)
    {
        return;
    }
    auto cache = m_cache.lock();
    for (const auto& [key, value] : *helpers)
    {
        // A copy, since the cases below edit the object while the reply's table stays const.
        JsonValue object = value;
        if (key == "tag_scores" && object.IsTable())
        {
            JsonTable& table = object.MutableTable();
            JsonList scores;
            // Gathers the table's values into a list, in the table's iteration order: {"a": 3,
            // "b": 5} gains "TagScores" [3, 5] and keeps its own entries. The list is stored after
            // the loop because adding a key would change the table being walked, and the type and
            // id defaults follow so that they are not counted as scores.
            for (const auto& [scoreKey, score] : table)
            {
                scores.push_back(score);
            }
            table.Erase("TagScores");
            table.Set("TagScores", JsonValue(std::move(scores)));
            if (!table.Contains("object_type"))
            {
                table.Set("object_type", JsonValue("tag_scores"));
            }
            if (!table.Contains("object_id"))
            {
                table.Set("object_id", JsonValue("tag_scores"));
            }
        }
        if (!object.IsTable())
        {
            Debugger::Log("unexpected object: " + key + ", of type: " +
                              (object.IsNull() ? std::string("null") : Detail::JsonKindName(object)) + " in helper_objects.",
                          Debugger::WARNING, SharedSystems::GROVIK);
            // Plain values and lists are logged and skipped, and the remaining helpers are still
            // parsed.
            continue;
        }
        if (key == "settings")
        {
            JsonTable& table = object.MutableTable();
            // Set unconditionally, unlike the tag scores' defaults, so a type or id sent by the
            // server is replaced before the factory picks the class.
            table.Set("object_type", JsonValue("game"));
            table.Set("object_id", JsonValue("settings"));
        }
        std::shared_ptr<ServerObjectDocument> document = ServerObjectFactory::CreateInstanceFor(object["object_type"]);
        if (!document)
        {
            continue;
        }
        document->ParseResponse(object, true);
        // A helper is filed under its key in "helper_objects", whatever "object_id" its own table
        // carries.
        AddHelperID(key);
        if (cache)
        {
            m_cacheFallback[key] = cache->SetObject(key, document);
        }
        else
        {
            m_cacheFallback[key] = ServerCache::CacheItem{document, false, 0};
        }
    }
}

void ResponseObjectHandler::ParseExtraData(const JsonTable& resources)
{
    const JsonTable* extraData = TableMember(resources, "extra_data");
    if (extraData == nullptr)
    {
        return;
    }
    // Overrides the top-level key only when a string is present; otherwise the key read by
    // ParseResponseData stands.
    if (const std::string* key = extraData->Get("creation_key").TryString())
    {
        m_creationKey = *key;
    }
    Utils::GrovikEvents::ExtraData objects;
    for (const auto& [key, value] : *extraData)
    {
        if (!value.IsTable())
        {
            continue;
        }
        std::shared_ptr<ServerObjectDocument> document = ServerObjectFactory::CreateInstanceFor(value["object_type"]);
        if (!document)
        {
            continue;
        }
        document->ParseResponse(value, true);
        // These documents go neither into the cache nor into the view's hits and helpers; the
        // event is their only way out of this method.
        objects[key] = document;
    }
    // Sent even when no entry gave a document, as long as "extra_data" is a table, so listeners
    // must accept an empty set.
    Utils::GrovikEvents::SendExtraDataEvent(objects);
}

void ResponseObjectHandler::BuildFromCache(const std::vector<std::shared_ptr<ServerObjectDocument>>& hits,
                                           const std::vector<std::shared_ptr<ServerObjectDocument>>& helpers)
{
    // An empty hit list leaves the order untouched, and null documents in either list are skipped.
    if (!hits.empty())
    {
        m_order.clear();
        for (const auto& hit : hits)
        {
            if (!hit)
            {
                continue;
            }
            const std::string id = hit->GetObjectID().value_or(std::string());
            m_order.push_back(id);
            AddHitID(id);
            // The passed document supplies only its id; the entry kept is the one the object map
            // holds now. If the map does not have the id, an empty entry is stored.
            m_cacheFallback[id] = MapEntry(id);
        }
    }
    for (const auto& helper : helpers)
    {
        if (!helper)
        {
            continue;
        }
        const std::string id = helper->GetObjectID().value_or(std::string());
        AddHelperID(id);
        m_cacheFallback[id] = MapEntry(id);
    }
}

void ResponseObjectHandler::SearchCache(const CacheSearchCriteria* hitCriteria,
                                        const std::vector<CacheSearchCriteria>* helperCriteria)
{
    auto cache = m_cache.lock();
    // Without hit criteria nothing is searched, so helper criteria alone have no effect.
    if (hitCriteria == nullptr || !cache)
    {
        return;
    }
    std::vector<std::shared_ptr<ServerObjectDocument>> found = cache->SearchCache(*hitCriteria);
    // New matches are reversed and then placed in front of the existing order. If the order is [x,
    // y] and the search returns [a, b, x], the reversed list is [x, b, a], x is skipped as a known
    // hit, and the order becomes [b, a, x, y].
    std::reverse(found.begin(), found.end());
    std::vector<std::string> collected;
    for (const auto& document : found)
    {
        const std::string id = document->GetObjectID().value_or(std::string());
        if (HasHit(id))
        {
            continue;
        }
        const ServerCache::CacheItem* entry = cache->CachedObjects().Find(id);
        // A match without an entry under its id in the object map is left out, because the view
        // could keep no copy of it.
        if (entry == nullptr)
        {
            continue;
        }
        collected.push_back(id);
        AddHitID(id);
        m_cacheFallback[id] = *entry;
    }
    collected.insert(collected.end(), m_order.begin(), m_order.end());
    m_order = std::move(collected);

    if (helperCriteria != nullptr)
    {
        for (const CacheSearchCriteria& criteria : *helperCriteria)
        {
            for (const auto& document : cache->SearchCache(criteria))
            {
                const std::string id = document->GetObjectID().value_or(std::string());
                AddHelperID(id);
                m_cacheFallback[id] = MapEntry(id);
            }
        }
    }
    CheckForRemovedObjects();
}

void ResponseObjectHandler::CheckForRemovedObjects()
{
    auto cache = m_cache.lock();
    std::vector<std::string> kept;
    for (const std::string& id : m_order)
    {
        auto fallback = m_cacheFallback.find(id);
        // A temporary object counts as removed once the map, or the cache as a whole, no longer
        // holds it. An ordinary document that left the map is kept, since the view can still serve
        // its own copy.
        const bool removedTemp = fallback != m_cacheFallback.end() && fallback->second.objectData &&
                                 fallback->second.objectData->isTempObject &&
                                 (!cache || !cache->CachedObjects().Contains(id));
        if (!removedTemp)
        {
            kept.push_back(id);
        }
    }
    if (kept.size() != m_hitObjectIDs.size())
    {
        m_order = std::move(kept);
    }
}

void ResponseObjectHandler::UpdateFromCacheFallback()
{
    auto cache = m_cache.lock();
    if (!cache)
    {
        return;
    }
    // Only ids still in the map are refreshed. For the others the older copy stays, because it may
    // be the last one the view can reach.
    for (const std::string& id : m_hitOrder)
    {
        if (const ServerCache::CacheItem* entry = cache->CachedObjects().Find(id))
        {
            m_cacheFallback[id] = *entry;
        }
    }
    for (const std::string& id : m_helperOrder)
    {
        if (const ServerCache::CacheItem* entry = cache->CachedObjects().Find(id))
        {
            m_cacheFallback[id] = *entry;
        }
    }
}

void ResponseObjectHandler::RemoveDeletedHits()
{
    // Walks backwards so that an erase shifts only positions already visited.
    for (size_t i = m_order.size(); i-- > 0;)
    {
        // A copy is needed, because the string in m_order is destroyed by the erase while the id
        // is still used for the set and the joining order.
        const std::string id = m_order[i];
        std::shared_ptr<ServerObjectDocument> hit = GetHit(id);
        // A hit whose document cannot be found is kept, as nothing shows it was deleted. GetHit
        // has populated the document before this field is read.
        if (hit && hit->deletedOn != 0)
        {
            m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
            m_hitObjectIDs.erase(id);
            m_hitOrder.erase(std::remove(m_hitOrder.begin(), m_hitOrder.end(), id), m_hitOrder.end());
        }
    }
}

} // namespace Grovik
