#pragma once

#include "core/JsonValue.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Grovik
{

class ServerObjectBase;

// One member bound to a JSON key: how the member is parsed from a JSON value and written back.
class ServerObjectField
{
public:
    virtual ~ServerObjectField() = default;

    // Parses `value` (never null) into the member of `object`.
    virtual void Parse(ServerObjectBase& object, const JsonValue& value, const std::string& key,
                       bool initEmptyArrays) const = 0;
    virtual JsonValue Generate(ServerObjectBase& object, bool onlyUploadable) const = 0;
    // Whether Generate (all fields) would give exactly this text, without building the value
    // where the member's kind allows.
    virtual bool GeneratesText(ServerObjectBase& object, std::string_view text) const = 0;
    // Builds the mapping tables of the server object classes the member can hold.
    virtual void BuildNestedTables() const = 0;
    // The member's kind as logged ("Int32", "String", ...).
    virtual std::string KindName() const = 0;
};

// The process-wide table from server object class to its mapping table. Written while the
// backend client initialises (and when a class is first used), on the main thread.
class ServerObjectMappings
{
public:
    struct MapObject
    {
        std::shared_ptr<const ServerObjectField> field;
        bool uploadable = false;
    };

    // JSON key to member, keys in the order they were added.
    struct MappingTable
    {
        std::vector<std::string> keys;
        std::unordered_map<std::string, MapObject> entries;
        // The entry of each key, in the order of `keys`.
        std::vector<const MapObject*> ordered;
    };

    // Creates an empty table for the class and answers true, or answers false when it has one.
    static bool CreateNewType(std::type_index type);
    // Adds the mapping unless the key is mapped already; nothing when the class has no table.
    static void AddMapping(std::type_index type, const std::string& serverKey,
                           std::shared_ptr<const ServerObjectField> field, bool uploadable);
    // Builds the tables of the server object classes the member holds (through arrays and maps).
    static void AddMappingCheckFieldForServerObjectBase(const ServerObjectField& field);

    static const MappingTable* GetTable(std::type_index type);
    static std::vector<std::string> GetKeys(std::type_index type);
    static const MapObject* GetValue(std::type_index type, const std::string& serverKey);
    static bool GetUploadable(std::type_index type, const std::string& serverKey);

private:
    static std::unordered_map<std::type_index, std::unique_ptr<MappingTable>>& Map();
};

} // namespace Grovik
