/*
 * Moves server objects between JSON tables and typed members through one key table per concrete
 * class. A parse stores the incoming table and either fills the members at once or leaves that to
 * Populate, which GenerateHashTable and GetCacheDependecies call before they go on. Generation
 * walks the same key table in the other direction, and Clone chains the two: generate from the
 * source, parse into the target. EnsureMappings has to run before the key table is fetched,
 * because GetTable yields null for a class not yet built.
 */
#include "backend/objects/ServerObjectBase.h"

#include "core/BaseBehaviour.h"
#include "core/debugging/Debugger.h"
#include "core/utils/OrderedIndex.h"

#include <cmath>
#include <limits>

namespace Grovik
{

namespace Detail
{

namespace
{

// Truncates toward zero and clamps to [min, max]; not-a-number converts to nothing.
template <class T>
bool TruncateClamped(double value, T& target)
{
    if (std::isnan(value))
    {
        return false;
    }
    const double truncated = std::trunc(value);
    constexpr double LOWEST = static_cast<double>(std::numeric_limits<T>::min());
    // For 64 bits the largest value is not representable as a double; 2^63 is the first one above it.
    constexpr double ABOVE_HIGHEST = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    // Both range checks come before the cast because converting an out-of-range double to an
    // integer is undefined. For int32_t, 2147483647.9 truncates to 2147483647 and is cast, while
    // 2147483648.0 reaches the bound and is clamped.
    if (truncated < LOWEST)
    {
        target = std::numeric_limits<T>::min();
    }
    else if (truncated >= ABOVE_HIGHEST)
    {
        target = std::numeric_limits<T>::max();
    }
    else
    {
        target = static_cast<T>(truncated);
    }
    return true;
}

bool IsFloating(const JsonValue& value)
{
    return value.IsFloat() || value.IsDouble();
}

} // namespace

std::string JsonKindName(const JsonValue& value)
{
    switch (value.GetKind())
    {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::Bool:
        return "Boolean";
    case JsonValue::Kind::Int:
        return "Int32";
    case JsonValue::Kind::Long:
        return "Int64";
    case JsonValue::Kind::Float:
        return "Single";
    case JsonValue::Kind::Double:
        return "Double";
    case JsonValue::Kind::String:
        return "String";
    case JsonValue::Kind::List:
        return "ArrayList";
    case JsonValue::Kind::Table:
        return "Hashtable";
    }
    return "unknown";
}

std::string ClassDisplayName(const std::type_info& type)
{
    return Core::DottedTypeName(type);
}

void LogCastFailure(const JsonValue& value, const std::string& expected, const std::string& key)
{
    Core::Debugging::Debugger::Log("Could cast server object type " + JsonKindName(value) + " to type " + expected +
                                       " for key " + key,
                                   Core::Debugging::Debugger::ERROR, Core::Debugging::SharedSystems::SERVER_OBJECT);
}

bool TryToCast(const JsonValue& value, int32_t& target)
{
    // Tests IsInt, not the IsInteger of the int64_t overload, so a wider integer is refused rather
    // than narrowed.
    if (value.IsInt())
    {
        target = value.AsInt();
        return true;
    }
    if (IsFloating(value))
    {
        return TruncateClamped(value.AsDouble(), target);
    }
    return false;
}

bool TryToCast(const JsonValue& value, int64_t& target)
{
    if (value.IsInteger())
    {
        target = value.AsLong();
        return true;
    }
    if (IsFloating(value))
    {
        return TruncateClamped(value.AsDouble(), target);
    }
    return false;
}

bool TryToCast(const JsonValue& value, float& target)
{
    if (value.IsInt())
    {
        // Whole numbers beyond 2^24 may be rounded: 16777217 becomes 16777216.
        target = static_cast<float>(value.AsInt());
        return true;
    }
    if (IsFloating(value))
    {
        target = value.AsFloat();
        return true;
    }
    return false;
}

const JsonTable& EmptyTable()
{
    static const JsonTable EMPTY;
    return EMPTY;
}

} // namespace Detail

bool ServerObjectBase::IsNewer(const ServerObjectBase* cacheData) const
{
    (void)cacheData;
    return true;
}

void ServerObjectBase::Initialise(const std::string& objectID)
{
    (void)objectID;
}

void ServerObjectBase::ParseResponePartial(const JsonValue& responseData, bool initEmptyArrays)
{
    (void)responseData;
    (void)initEmptyArrays;
}

ServerString ServerObjectBase::GetObjectID() const
{
    return std::nullopt;
}

std::vector<std::string> ServerObjectBase::GetCacheDependecies()
{
    // Finishes a deferred parse first, so the mapped members are filled from the kept table when
    // this returns.
    Populate();
    return {};
}

// ClassKey uses the dynamic type, so this base method builds the table of the concrete class. Call
// it on a fully constructed object: inside a constructor, typeid still names the class under
// construction.
void ServerObjectBase::EnsureMappings()
{
    if (ServerObjectMappings::GetTable(ClassKey()) == nullptr && ServerObjectMappings::CreateNewType(ClassKey()))
    {
        AddMappings();
    }
}

void ServerObjectBase::ParseWithTable(const ServerObjectMappings::MappingTable& table, const JsonValue& data,
                                      bool initEmptyArrays)
{
    const JsonTable* source = data.TryTable();
    if (source == nullptr)
    {
        return;
    }
    // Tables this program wrote (snapshots, generated tables) hold the keys in mapping order:
    // the next member is tried before the key is looked up.
    size_t next = 0;
    for (size_t i = 0; i < table.keys.size(); ++i)
    {
        const std::string& key = table.keys[i];
        const JsonValue* value = nullptr;
        // With mapped keys a, b, c and a source holding a, c: a matches at 0, b differs from c and
        // is looked up without moving the position, then c matches at 1. An unmapped source key
        // stops the position there, and later keys fall back to Find with the same result.
        if (next < source->Size() && Core::Utils::OrderedIndex<>::SameKey(source->At(next).first, key))
        {
            value = &source->At(next).second;
            ++next;
        }
        else
        {
            value = source->Find(key);
        }
        // A missing or null key leaves the member as it was, be that its default or an earlier
        // value.
        if (value == nullptr || value->IsNull())
        {
            continue;
        }
        if (const auto& field = table.ordered[i]->field)
        {
            field->Parse(*this, *value, key, initEmptyArrays);
        }
    }
}

void ServerObjectBase::ParseResponse(const JsonValue& responseData, bool populateNow)
{
    EnsureMappings();
    // Anything but a table is replaced by an empty one, so the kept data is not null and Populate
    // does not mistake the object for one that never received a response.
    m_responseData = responseData.IsTable() ? responseData : JsonValue(JsonTable());
    if (populateNow)
    {
        if (const auto* table = ServerObjectMappings::GetTable(ClassKey()))
        {
            ParseWithTable(*table, m_responseData, false);
        }
        m_populated = true;
    }
    else
    {
        ParseResponePartial(m_responseData, false);
    }
}

void ServerObjectBase::ParseResponse(const JsonTable& responseData, bool populateNow)
{
    ParseResponse(JsonValue(responseData), populateNow);
}

void ServerObjectBase::Populate()
{
    // Null data means nothing was parsed, as with an object built locally; its members stay as set
    // and it is not marked populated.
    if (m_populated || m_responseData.IsNull())
    {
        return;
    }
    EnsureMappings();
    if (const auto* table = ServerObjectMappings::GetTable(ClassKey()))
    {
        ParseWithTable(*table, m_responseData, false);
    }
    m_populated = true;
}

JsonTable ServerObjectBase::GenerateHashTable(bool onlyUploadableFields)
{
    EnsureMappings();
    // Without this, an object parsed in deferred mode would write defaults for keys it has
    // received but not yet parsed.
    Populate();
    JsonTable result;
    const auto* table = ServerObjectMappings::GetTable(ClassKey());
    if (table == nullptr)
    {
        return result;
    }
    result.Reserve(table->keys.size());
    for (size_t i = 0; i < table->keys.size(); ++i)
    {
        const auto& mapping = *table->ordered[i];
        if (onlyUploadableFields && !mapping.uploadable)
        {
            continue;
        }
        // The flag is passed on, so a nested object filters its own keys by it too.
        result.Set(table->keys[i], mapping.field->Generate(*this, onlyUploadableFields));
    }
    return result;
}

void ServerObjectBase::Clone(ServerObjectBase& serverObject)
{
    EnsureMappings();
    // The copy goes through JSON, so nested objects are parsed anew rather than shared, and
    // members without a mapping are not carried over. Generating may populate the source, which is
    // why it is not const.
    m_responseData = JsonValue(serverObject.GenerateHashTable(false));
    if (const auto* table = ServerObjectMappings::GetTable(ClassKey()))
    {
        ParseWithTable(*table, m_responseData, true);
    }
    m_populated = true;
}

} // namespace Grovik
