#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class JsonValue;
class JsonTable;

using JsonList = std::vector<JsonValue>;

// A generic value of the program's untyped data: nothing (null), a bool, a 32-bit int, a 64-bit
// integer, a 32-bit float, a 64-bit float, a string, a list or a string-keyed table.
//
// Copies are cheap: strings, lists and tables are shared between copies and copied only when a
// shared one is changed (the mutable accessors below), so a copy never sees changes made
// through another. Reading shared values from several threads at once is safe; changing one
// JsonValue object needs that object to be used by one thread only, as for any value.
class JsonValue
{
public:
    enum class Kind : uint8_t
    {
        Null,
        Bool,
        Int,
        Long,
        Float,
        Double,
        String,
        List,
        Table,
    };

    JsonValue() noexcept : m_long(0), m_kind(Kind::Null) {}
    JsonValue(std::nullptr_t) noexcept : JsonValue() {}
    JsonValue(bool value) noexcept : m_long(0), m_kind(Kind::Bool) { m_bool = value; }
    // Integers of up to 32 bits (and unsigned ones below 32 bits) become an int, wider ones a
    // 64-bit integer; unsigned 64-bit values beyond the signed range become a 64-bit float.
    template <class T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>
                                   && !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t>
                                   && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>,
                               int> = 0>
    JsonValue(T value) noexcept : m_long(0)
    {
        if constexpr (std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4)
        {
            m_kind = Kind::Int;
            m_int = static_cast<int32_t>(value);
        }
        else if constexpr (std::is_signed_v<T> || sizeof(T) < 8)
        {
            m_kind = Kind::Long;
            m_long = static_cast<int64_t>(value);
        }
        else if (value <= static_cast<T>(std::numeric_limits<int64_t>::max()))
        {
            m_kind = Kind::Long;
            m_long = static_cast<int64_t>(value);
        }
        else
        {
            m_kind = Kind::Double;
            m_double = static_cast<double>(value);
        }
    }
    JsonValue(float value) noexcept : m_long(0), m_kind(Kind::Float) { m_float = value; }
    JsonValue(double value) noexcept : m_double(value), m_kind(Kind::Double) {}
    JsonValue(const char* text);
    JsonValue(std::string_view text);
    JsonValue(std::string text);
    JsonValue(JsonList list);
    JsonValue(JsonTable table);

    JsonValue(const JsonValue& other) noexcept : m_long(other.m_long), m_kind(other.m_kind) { Retain(); }
    JsonValue(JsonValue&& other) noexcept : m_long(other.m_long), m_kind(other.m_kind)
    {
        other.m_kind = Kind::Null;
        other.m_long = 0;
    }
    JsonValue& operator=(const JsonValue& other) noexcept
    {
        if (this != &other)
        {
            other.Retain();
            Release();
            m_long = other.m_long;
            m_kind = other.m_kind;
        }
        return *this;
    }
    JsonValue& operator=(JsonValue&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_long = other.m_long;
            m_kind = other.m_kind;
            other.m_kind = Kind::Null;
            other.m_long = 0;
        }
        return *this;
    }
    ~JsonValue() { Release(); }

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsBool() const { return m_kind == Kind::Bool; }
    bool IsInt() const { return m_kind == Kind::Int; }
    bool IsLong() const { return m_kind == Kind::Long; }
    bool IsFloat() const { return m_kind == Kind::Float; }
    bool IsDouble() const { return m_kind == Kind::Double; }
    bool IsInteger() const { return m_kind == Kind::Int || m_kind == Kind::Long; }
    bool IsNumber() const { return m_kind >= Kind::Int && m_kind <= Kind::Double; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsList() const { return m_kind == Kind::List; }
    bool IsTable() const { return m_kind == Kind::Table; }

    // Typed reads; the fallback answers when the value is of another kind.
    bool AsBool(bool fallback = false) const;
    // An int, or a 64-bit integer within the int range.
    int32_t AsInt(int32_t fallback = 0) const;
    // An int or a 64-bit integer.
    int64_t AsLong(int64_t fallback = 0) const;
    // Any number, converted.
    float AsFloat(float fallback = 0.0f) const;
    double AsDouble(double fallback = 0.0) const;
    // The string, list or table; an empty one for a value of another kind.
    const std::string& AsString() const;
    const JsonList& AsList() const;
    const JsonTable& AsTable() const;

    // The string, list or table, or null for a value of another kind.
    const std::string* TryString() const;
    const JsonList* TryList() const;
    const JsonTable* TryTable() const;

    // Writable list or table: a value of another kind becomes an empty one first.
    JsonList& MutableList();
    JsonTable& MutableTable();

    // Member of a table / element of a list; a null value when missing or of another kind.
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](size_t index) const;
    // The member of a table, or null when missing or this is no table.
    const JsonValue* Find(std::string_view key) const;

    // Same kind and same value; tables compare by their members, whatever their order.
    bool operator==(const JsonValue& other) const;

    static const JsonValue& NullValue();

private:
    struct Node
    {
        mutable std::atomic<uint32_t> refs{1};
    };
    struct StringNode;
    struct ListNode;
    struct TableNode;

    void Release() noexcept
    {
        if (m_kind >= Kind::String)
        {
            if (m_node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                Destroy();
            }
            m_kind = Kind::Null;
            m_long = 0;
        }
    }
    void Destroy() noexcept;
    void Retain() const noexcept
    {
        if (m_kind >= Kind::String)
        {
            m_node->refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    bool Shared() const noexcept { return m_node->refs.load(std::memory_order_acquire) > 1; }

    union
    {
        bool m_bool;
        int32_t m_int;
        int64_t m_long;
        float m_float;
        double m_double;
        Node* m_node;
    };
    Kind m_kind;
};

// A string-keyed table that keeps its members in insertion order, so equal tables built the
// same way are written as the same text. Setting a key that is present replaces its value in
// place. Lookups are by hash once a table has more than a few members.
class JsonTable
{
public:
    using Entry = std::pair<std::string, JsonValue>;
    using const_iterator = std::vector<Entry>::const_iterator;

    JsonTable() = default;
    JsonTable(std::initializer_list<Entry> entries);

    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    void Reserve(size_t count) { m_entries.reserve(count); }
    void Clear();

    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The member's value, or the fallback when the key is missing.
    const JsonValue& Get(std::string_view key, const JsonValue& fallback = JsonValue::NullValue()) const;

    void Set(std::string key, JsonValue value);
    // The member of `key`, added as null when missing.
    JsonValue& operator[](std::string_view key);
    bool Erase(std::string_view key);

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const Entry& At(size_t position) const { return m_entries[position]; }

    // Same keys with equal values, in any order.
    bool operator==(const JsonTable& other) const;

private:
    static constexpr size_t LINEAR_LIMIT = 16;

    static uint64_t Hash(std::string_view key);
    size_t IndexOf(std::string_view key, uint64_t hash) const;
    void Rebuild();
    void Insert(size_t position, uint64_t hash);
    void Appended(uint64_t hash);

    std::vector<Entry> m_entries;
    // Open-addressing slots holding position + 1 (0 is free); empty while the table is small.
    std::vector<uint32_t> m_slots;
};
