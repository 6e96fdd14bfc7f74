#pragma once

// The conversions between JSON values and the member kinds of server objects. Included at the
// end of ServerObjectBase.h; not meant to be included on its own.

#include "backend/objects/ServerObjectMappings.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Grovik
{

class ServerObjectBase;

namespace Detail
{

// The JSON value's type as logged.
std::string JsonKindName(const JsonValue& value);
// A class name as logged ("Grovik.Player").
std::string ClassDisplayName(const std::type_info& type);
// Logs that the value under `key` has the wrong kind for its member.
void LogCastFailure(const JsonValue& value, const std::string& expected, const std::string& key);

// The numeric conversions between JSON numbers and number members; false (target unchanged)
// where no conversion applies. A float is truncated toward zero and clamped to the target range.
// The codecs below take a number of the member's own kind inline and call these for the rest.
bool TryToCast(const JsonValue& value, int32_t& target);
bool TryToCast(const JsonValue& value, int64_t& target);
bool TryToCast(const JsonValue& value, float& target);

const JsonTable& EmptyTable();

template <class T>
struct FieldCodec;

template <class T>
struct IsServerObjectPointer : std::false_type
{
};
template <class X>
struct IsServerObjectPointer<std::shared_ptr<X>> : std::bool_constant<std::is_base_of_v<ServerObjectBase, X>>
{
};

// Plain values: bool, numbers, strings and raw tables. A member takes a value of its own kind
// (numbers also through TryToCast) and keeps its value otherwise.
template <class T>
struct ScalarCodec
{
    static void ParseMember(T& member, const JsonValue& value, const std::string&, bool)
    {
        FieldCodec<T>::TrySet(member, value);
    }
    // An array item of another kind leaves the element at its default.
    static void ParseItem(T& element, const JsonValue& item, bool) { FieldCodec<T>::TrySet(element, item); }
    static void ParseMapEntry(std::map<std::string, T>& map, const std::string& key, const JsonValue& value)
    {
        if (value.IsNull())
        {
            return;
        }
        T converted{};
        if (FieldCodec<T>::TrySet(converted, value))
        {
            map[key] = std::move(converted);
        }
    }
    static JsonValue GenerateMember(const T& member, bool) { return FieldCodec<T>::ToJson(member); }
    static JsonValue GenerateItem(const T& element, bool) { return FieldCodec<T>::ToJson(element); }
    static void BuildNestedTables() {}
};

template <>
struct FieldCodec<bool> : ScalarCodec<bool>
{
    static std::string Name() { return "Boolean"; }
    static bool TrySet(bool& target, const JsonValue& value)
    {
        if (!value.IsBool())
        {
            return false;
        }
        target = value.AsBool();
        return true;
    }
    static JsonValue ToJson(bool value) { return JsonValue(value); }
};

template <>
struct FieldCodec<int32_t> : ScalarCodec<int32_t>
{
    static std::string Name() { return "Int32"; }
    static bool TrySet(int32_t& target, const JsonValue& value)
    {
        if (value.IsInt())
        {
            target = value.AsInt();
            return true;
        }
        return TryToCast(value, target);
    }
    static JsonValue ToJson(int32_t value) { return JsonValue(value); }
};

template <>
struct FieldCodec<int64_t> : ScalarCodec<int64_t>
{
    static std::string Name() { return "Int64"; }
    static bool TrySet(int64_t& target, const JsonValue& value)
    {
        if (value.IsInteger())
        {
            target = value.AsLong();
            return true;
        }
        return TryToCast(value, target);
    }
    static JsonValue ToJson(int64_t value) { return JsonValue(value); }
};

template <>
struct FieldCodec<float> : ScalarCodec<float>
{
    static std::string Name() { return "Single"; }
    static bool TrySet(float& target, const JsonValue& value)
    {
        if (value.IsFloat())
        {
            target = value.AsFloat();
            return true;
        }
        return TryToCast(value, target);
    }
    static JsonValue ToJson(float value) { return JsonValue(value); }
};

template <>
struct FieldCodec<std::optional<std::string>> : ScalarCodec<std::optional<std::string>>
{
    static std::string Name() { return "String"; }
    static bool TrySet(std::optional<std::string>& target, const JsonValue& value)
    {
        if (!value.IsString())
        {
            return false;
        }
        target = value.AsString();
        return true;
    }
    // A null or non-text item is an absent string.
    static void ParseItem(std::optional<std::string>& element, const JsonValue& item, bool)
    {
        if (item.IsString())
        {
            element = item.AsString();
        }
        else
        {
            element.reset();
        }
    }
    static JsonValue ToJson(const std::optional<std::string>& value)
    {
        return value ? JsonValue(*value) : JsonValue();
    }
};

// A raw JSON table member holds the decoded table itself (or null while none arrived).
template <>
struct FieldCodec<JsonValue> : ScalarCodec<JsonValue>
{
    static std::string Name() { return "Hashtable"; }
    static bool TrySet(JsonValue& target, const JsonValue& value)
    {
        if (!value.IsTable())
        {
            return false;
        }
        target = value;
        return true;
    }
    static JsonValue ToJson(const JsonValue& value) { return value; }
};

// Nested server objects.
template <class X>
struct FieldCodec<std::shared_ptr<X>>
{
    static_assert(std::is_base_of_v<ServerObjectBase, X>, "a pointer member must hold a server object class");

    static std::string Name() { return ClassDisplayName(typeid(X)); }

    // A value that is not a table is logged and counts as an empty table, so the member always
    // ends up holding an object.
    static void ParseMember(std::shared_ptr<X>& member, const JsonValue& value, const std::string& key, bool)
    {
        const JsonTable* table = value.TryTable();
        if (table == nullptr)
        {
            LogCastFailure(value, Name(), key);
        }
        std::shared_ptr<X> object = member ? member : std::make_shared<X>();
        object->ParseResponse(table != nullptr ? value : JsonValue(JsonTable()), true);
        member = std::move(object);
    }
    // An item that is not a table leaves no element.
    static void ParseItem(std::shared_ptr<X>& element, const JsonValue& item, bool)
    {
        if (!item.IsTable())
        {
            element.reset();
            return;
        }
        element = std::make_shared<X>();
        element->ParseResponse(item, true);
    }
    static void ParseMapEntry(std::map<std::string, std::shared_ptr<X>>& map, const std::string& key,
                              const JsonValue& value)
    {
        if (!value.IsTable())
        {
            return;
        }
        std::shared_ptr<X>& slot = map[key];
        if (!slot)
        {
            slot = std::make_shared<X>();
        }
        slot->ParseResponse(value, true);
    }
    // An absent member is written as an empty table, an absent element as null.
    static JsonValue GenerateMember(const std::shared_ptr<X>& member, bool onlyUploadable)
    {
        return member ? JsonValue(member->GenerateHashTable(onlyUploadable)) : JsonValue(JsonTable());
    }
    static JsonValue GenerateItem(const std::shared_ptr<X>& element, bool onlyUploadable)
    {
        return element ? JsonValue(element->GenerateHashTable(onlyUploadable)) : JsonValue();
    }
    static void BuildNestedTables() { std::make_shared<X>()->EnsureMappings(); }
};

// Arrays: absent until a JSON array with at least one item arrives (or empty arrays are asked for).
template <class E>
struct FieldCodec<std::optional<std::vector<E>>>
{
    using Array = std::optional<std::vector<E>>;

    static std::string Name() { return "Array"; }

    static void Fill(std::vector<E>& array, const JsonList& items, bool initEmptyArrays)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            FieldCodec<E>::ParseItem(array[i], items[i], initEmptyArrays);
        }
    }
    static void ParseMember(Array& member, const JsonValue& value, const std::string& key, bool initEmptyArrays)
    {
        static const JsonList EMPTY;
        const JsonList* items = value.TryList();
        if (items == nullptr)
        {
            LogCastFailure(value, Name(), key);
            items = &EMPTY;
        }
        if (!items->empty() || initEmptyArrays)
        {
            std::vector<E> array(items->size());
            Fill(array, *items, initEmptyArrays);
            member = std::move(array);
        }
    }
    // An inner array: absent for a non-list item, and for an empty one unless empty arrays are asked for.
    static void ParseItem(Array& element, const JsonValue& item, bool initEmptyArrays)
    {
        const JsonList* items = item.TryList();
        if (items == nullptr || (items->empty() && !initEmptyArrays))
        {
            element.reset();
            return;
        }
        std::vector<E> array(items->size());
        Fill(array, *items, initEmptyArrays);
        element = std::move(array);
    }
    // A map value: a new array of the entry's length, empty arrays included.
    static void ParseMapEntry(std::map<std::string, Array>& map, const std::string& key, const JsonValue& value)
    {
        const JsonList* items = value.TryList();
        if (items == nullptr)
        {
            return;
        }
        std::vector<E> array(items->size());
        Fill(array, *items, true);
        map[key] = std::move(array);
    }
    static JsonValue GenerateMember(const Array& member, bool onlyUploadable) { return GenerateItem(member, onlyUploadable); }
    static JsonValue GenerateItem(const Array& element, bool onlyUploadable)
    {
        if (!element)
        {
            return JsonValue();
        }
        JsonList list;
        list.reserve(element->size());
        for (const E& item : *element)
        {
            list.push_back(FieldCodec<E>::GenerateItem(item, onlyUploadable));
        }
        return JsonValue(std::move(list));
    }
    static void BuildNestedTables() { FieldCodec<E>::BuildNestedTables(); }
};

// String-keyed maps.
template <class V>
struct FieldCodec<std::map<std::string, V>>
{
    using Map = std::map<std::string, V>;

    static std::string Name() { return "Dictionary"; }

    static void Fill(Map& map, const JsonTable& table)
    {
        for (const auto& [key, value] : table)
        {
            FieldCodec<V>::ParseMapEntry(map, key, value);
        }
    }
    // A value that is not a table is logged and counts as an empty one; the member keeps its
    // entries and takes those of the table.
    static void ParseMember(Map& member, const JsonValue& value, const std::string& key, bool)
    {
        const JsonTable* table = value.TryTable();
        if (table == nullptr)
        {
            LogCastFailure(value, Name(), key);
            return;
        }
        Fill(member, *table);
    }
    static void ParseItem(Map& element, const JsonValue& item, bool)
    {
        element.clear();
        if (const JsonTable* table = item.TryTable())
        {
            Fill(element, *table);
        }
    }
    static void ParseMapEntry(std::map<std::string, Map>& map, const std::string& key, const JsonValue& value)
    {
        const JsonTable* table = value.TryTable();
        if (table == nullptr)
        {
            return;
        }
        Fill(map[key], *table);
    }
    static JsonValue GenerateMember(const Map& member, bool onlyUploadable) { return GenerateItem(member, onlyUploadable); }
    static JsonValue GenerateItem(const Map& element, bool onlyUploadable)
    {
        JsonTable table;
        table.Reserve(element.size());
        for (const auto& [key, value] : element)
        {
            table.Set(key, FieldCodec<V>::GenerateItem(value, onlyUploadable));
        }
        return JsonValue(std::move(table));
    }
    static void BuildNestedTables() { FieldCodec<V>::BuildNestedTables(); }
};

template <class Owner, class T>
class MemberField final : public ServerObjectField
{
public:
    explicit MemberField(T Owner::*member) : m_member(member) {}

    void Parse(ServerObjectBase& object, const JsonValue& value, const std::string& key,
               bool initEmptyArrays) const override
    {
        FieldCodec<T>::ParseMember(static_cast<Owner&>(object).*m_member, value, key, initEmptyArrays);
    }
    JsonValue Generate(ServerObjectBase& object, bool onlyUploadable) const override
    {
        return FieldCodec<T>::GenerateMember(static_cast<Owner&>(object).*m_member, onlyUploadable);
    }
    bool GeneratesText(ServerObjectBase& object, std::string_view text) const override
    {
        const T& member = static_cast<Owner&>(object).*m_member;
        if constexpr (std::is_same_v<T, std::optional<std::string>>)
        {
            return member.has_value() && *member == text;
        }
        else
        {
            const JsonValue generated = FieldCodec<T>::GenerateMember(member, false);
            const std::string* generatedText = generated.TryString();
            return generatedText != nullptr && *generatedText == text;
        }
    }
    void BuildNestedTables() const override { FieldCodec<T>::BuildNestedTables(); }
    std::string KindName() const override { return FieldCodec<T>::Name(); }

private:
    T Owner::*m_member;
};

} // namespace Detail

} // namespace Grovik
