#pragma once

#include "backend/objects/ServerObjectMappings.h"
#include "core/JsonValue.h"

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace Grovik
{

struct QueueItem;
class ServerObjectBase;

// A text member of a server object: absent (JSON null) or a string.
using ServerString = std::optional<std::string>;

namespace Detail
{
template <class Owner, class T>
class MemberField;
}

// Base of every typed server object, top-level or nested.
//
// Each concrete class lists its JSON keys once in AddMappings (which first calls its base
// class's AddMappings). The table is built once per class, on the first use of an object of
// that class (parse, population, table generation, or EnsureMappings), and is shared by every
// object of the class afterwards.
//
// Member kinds: bool, int32_t, int64_t, float, ServerString, JsonValue (a raw JSON table),
// std::optional<std::vector<E>> (an array; absent until a non-empty JSON array arrives),
// std::map<std::string, V> and std::shared_ptr<X> for a nested server object class X; E and V
// are any of these kinds.
class ServerObjectBase
{
public:
    ServerObjectBase() = default;
    virtual ~ServerObjectBase() = default;

    // Whether this object should replace `cacheData` in the cache; the base answers true.
    virtual bool IsNewer(const ServerObjectBase* cacheData) const;
    virtual void Initialise(const std::string& objectID);
    // Parses only what a deferred parse needs; the base parses nothing.
    virtual void ParseResponePartial(const JsonValue& responseData, bool initEmptyArrays);
    virtual ServerString GetObjectID() const;
    // Ids of other cached objects this one needs before a cached answer may use it.
    virtual std::vector<std::string> GetCacheDependecies();

    // Keeps the table; with populateNow parses every mapped key at once, otherwise only the
    // deferred part (the rest on the first Populate).
    void ParseResponse(const JsonValue& responseData, bool populateNow);
    void ParseResponse(const JsonTable& responseData, bool populateNow);
    void Populate();
    bool IsPopulated() const { return m_populated; }
    // A new table of every mapped key (or only the uploadable ones), defaults included.
    JsonTable GenerateHashTable(bool onlyUploadableFields);
    // Parses this object from the full table of `serverObject`, empty arrays included.
    void Clone(ServerObjectBase& serverObject);

    const JsonValue& ResponseData() const { return m_responseData; }

    void SetWriteToDisk(bool writeToDisk) { m_writeToDisk = writeToDisk; }
    bool ShouldWriteToDisk() const { return m_writeToDisk; }

    std::shared_ptr<QueueItem> QueueItemDependancy() const { return m_dependantQueueItem.lock(); }
    void SetQueueItemDependancy(const std::shared_ptr<QueueItem>& item) { m_dependantQueueItem = item; }

    // Builds the mapping table of this object's class when it does not exist yet.
    void EnsureMappings();
    // The class key of this object's mapping table.
    std::type_index ClassKey() const { return std::type_index(typeid(*this)); }

    // Records that every mapping table is expected to exist from now on; changes nothing else.
    static void SetAllMappingsShouldNowBeCreated(bool created) { s_allMappingsShouldNowBeCreated = created; }
    static bool AllMappingsShouldNowBeCreated() { return s_allMappingsShouldNowBeCreated; }

protected:
    // Lists the class's keys with AddMapping, after calling the base class's AddMappings.
    virtual void AddMappings() = 0;

    // Binds `serverKey` to `member` on the table of this object's concrete class; the first
    // mapping of a key wins.
    template <class Owner, class T>
    void AddMapping(const std::string& serverKey, T Owner::*member, bool uploadable = false);

    // Parses every key of `table` from `data`.
    void ParseWithTable(const ServerObjectMappings::MappingTable& table, const JsonValue& data, bool initEmptyArrays);

private:
    JsonValue m_responseData;
    std::weak_ptr<QueueItem> m_dependantQueueItem;
    bool m_populated = false;
    bool m_writeToDisk = false;

    static inline bool s_allMappingsShouldNowBeCreated = false;
};

} // namespace Grovik

#include "backend/objects/ServerObjectField.h"

namespace Grovik
{

template <class Owner, class T>
void ServerObjectBase::AddMapping(const std::string& serverKey, T Owner::*member, bool uploadable)
{
    static_assert(std::is_base_of_v<ServerObjectBase, Owner>, "mapped members belong to a server object class");
    ServerObjectMappings::AddMapping(ClassKey(), serverKey, std::make_shared<Detail::MemberField<Owner, T>>(member),
                                     uploadable);
}

// Creates a server object of class T with its mapping table built.
template <class T>
std::shared_ptr<T> MakeServerObject()
{
    auto object = std::make_shared<T>();
    object->EnsureMappings();
    return object;
}

} // namespace Grovik
