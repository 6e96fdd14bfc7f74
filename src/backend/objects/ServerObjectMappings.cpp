/*
 * Holds a table of JSON keys per server object class and answers lookups by class and key.
 * CreateNewType must run before AddMapping for a class, since a mapping for an unknown class is
 * dropped. The readers go through GetTable, which remembers the last hit per thread; GetUploadable
 * builds on GetValue. Nothing here locks the shared map.
 */
#include "backend/objects/ServerObjectMappings.h"

namespace Grovik
{

std::unordered_map<std::type_index, std::unique_ptr<ServerObjectMappings::MappingTable>>& ServerObjectMappings::Map()
{
    // Built on the first call, so registration during static initialisation already finds a
    // constructed map.
    static std::unordered_map<std::type_index, std::unique_ptr<MappingTable>> s_map;
    return s_map;
}

bool ServerObjectMappings::CreateNewType(std::type_index type)
{
    auto& map = Map();
    if (map.find(type) != map.end())
    {
        return false;
    }
    // Held by pointer so that a rehash of the outer map leaves the table's address, which GetTable
    // remembers, unchanged.
    map.emplace(type, std::make_unique<MappingTable>());
    return true;
}

void ServerObjectMappings::AddMapping(std::type_index type, const std::string& serverKey,
                                      std::shared_ptr<const ServerObjectField> field, bool uploadable)
{
    auto& map = Map();
    auto found = map.find(type);
    if (found == map.end() || !field)
    {
        return;
    }
    MappingTable& table = *found->second;
    // The first mapping of a key wins; a repeat leaves entries, keys and ordered as they were.
    if (auto [entry, added] = table.entries.try_emplace(serverKey, MapObject{field, uploadable}); added)
    {
        table.keys.push_back(serverKey);
        // Entry addresses survive a rehash of unordered_map, but erasing an entry would leave this
        // pointer dangling.
        table.ordered.push_back(&entry->second);
    }
    AddMappingCheckFieldForServerObjectBase(*field);
}

void ServerObjectMappings::AddMappingCheckFieldForServerObjectBase(const ServerObjectField& field)
{
    field.BuildNestedTables();
}

const ServerObjectMappings::MappingTable* ServerObjectMappings::GetTable(std::type_index type)
{
    // Objects of one class usually come in runs (a reply's or a snapshot's documents), and a
    // class's table never moves or goes once made: the last one found answers at once.
    thread_local std::type_index lastType = typeid(void);
    thread_local const MappingTable* lastTable = nullptr;
    if (lastTable != nullptr && type == lastType)
    {
        return lastTable;
    }
    auto& map = Map();
    auto found = map.find(type);
    if (found == map.end())
    {
        // A miss is not remembered, so a class registered later is found.
        return nullptr;
    }
    lastType = type;
    lastTable = found->second.get();
    return lastTable;
}

std::vector<std::string> ServerObjectMappings::GetKeys(std::type_index type)
{
    const MappingTable* table = GetTable(type);
    return table != nullptr ? table->keys : std::vector<std::string>();
}

const ServerObjectMappings::MapObject* ServerObjectMappings::GetValue(std::type_index type, const std::string& serverKey)
{
    const MappingTable* table = GetTable(type);
    if (table == nullptr)
    {
        return nullptr;
    }
    auto found = table->entries.find(serverKey);
    return found != table->entries.end() ? &found->second : nullptr;
}

bool ServerObjectMappings::GetUploadable(std::type_index type, const std::string& serverKey)
{
    const MapObject* value = GetValue(type, serverKey);
    return value != nullptr && value->uploadable;
}

} // namespace Grovik
