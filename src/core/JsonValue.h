#pragma once

#include "core/JsonArena.h"
#include "core/utils/OrderedIndex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class JsonValue;
class JsonTable;
class JsonDocumentBuilder;

namespace std
{
// Declared here, defined after JsonValue: lists keep their storage inside parsed documents.
template <>
class allocator<JsonValue>;
} // namespace std

using JsonList = std::vector<JsonValue>;

// A generic value of the program's untyped data: nothing (null), a bool, a 32-bit int, a 64-bit
// integer, a 32-bit float, a 64-bit float, a string, a list or a string-keyed table.
//
// Copies are cheap: strings, lists and tables are shared between copies and copied only when a
// shared one is changed (the mutable accessors below), so a copy never sees changes made
// through another. Reading shared values from several threads at once is safe; changing one
// JsonValue object needs that object to be used by one thread only, as for any value.
//
// The values of a parsed document live together in its JsonArena: a copy of any of them keeps
// the document alive, and the first change through the mutable accessors copies the changed
// list or table out of the document (its members stay shared with it).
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
    JsonValue(bool value) noexcept : m_long(Widened(value)), m_kind(Kind::Bool) {}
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
            m_long = Widened(static_cast<int32_t>(value));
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
    JsonValue(float value) noexcept : m_long(Widened(value)), m_kind(Kind::Float) {}
    JsonValue(double value) noexcept : m_double(value), m_kind(Kind::Double) {}
    JsonValue(const char* text);
    JsonValue(std::string_view text);
    JsonValue(std::string text);
    JsonValue(JsonList list);
    JsonValue(JsonTable table);

    // A copy is always counted, also of a value that lives inside a document.
    JsonValue(const JsonValue& other) noexcept : m_long(other.m_long), m_kind(other.m_kind) { Retain(); }
    JsonValue(JsonValue&& other) noexcept : m_long(other.m_long), m_kind(other.m_kind), m_inDocument(other.m_inDocument)
    {
        other.m_kind = Kind::Null;
        other.m_long = 0;
        other.m_inDocument = false;
    }
    JsonValue& operator=(const JsonValue& other) noexcept
    {
        if (this != &other)
        {
            other.Retain();
            Release();
            m_long = other.m_long;
            m_kind = other.m_kind;
            m_inDocument = false;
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
            m_inDocument = other.m_inDocument;
            other.m_kind = Kind::Null;
            other.m_long = 0;
            other.m_inDocument = false;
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
    friend class JsonDocumentBuilder;
    friend class JSON;

    // The whole 64-bit word of a narrower member, written at once: a value that is copied right
    // after it is made reads back the word it was written as (no partial store to forward).
    template <class T>
    static int64_t Widened(T value) noexcept
    {
        static_assert(sizeof(T) <= sizeof(int64_t) && std::is_trivially_copyable_v<T>);
        int64_t word = 0;
        std::memcpy(&word, &value, sizeof(T));
        return word;
    }

    // A string, list or table: on the heap with a count of its own, or inside a parsed
    // document, whose one count it shares. One word says which: a heap node's count in steps
    // of two, or its document's address with the lowest bit set. Only a heap node's count
    // ever changes, so the lowest bit can be read without ordering.
    struct Node
    {
        Node() noexcept = default;
        explicit Node(JsonArena* document) noexcept : word(reinterpret_cast<uintptr_t>(document) | 1) {}

        JsonArena* Document() const noexcept
        {
            const uintptr_t value = word.load(std::memory_order_relaxed);
            return (value & 1) != 0 ? reinterpret_cast<JsonArena*>(value & ~uintptr_t{1}) : nullptr;
        }

        mutable std::atomic<uintptr_t> word{2};
    };
    struct StringNode;
    struct ListNode;
    struct TableNode;

    static const std::string& EmptyString();
    static const JsonList& EmptyList();
    static const JsonTable& EmptyTable();

    void Release() noexcept
    {
        if (m_kind >= Kind::String)
        {
            // A value held inside its document is covered by the document's count.
            if (!m_inDocument)
            {
                if (JsonArena* document = m_node->Document())
                {
                    document->Release();
                }
                else if (m_node->word.fetch_sub(2, std::memory_order_acq_rel) == 2)
                {
                    Destroy();
                }
            }
            m_kind = Kind::Null;
            m_long = 0;
            m_inDocument = false;
        }
    }
    void Destroy() noexcept;
    void Retain() const noexcept
    {
        if (m_kind >= Kind::String)
        {
            if (JsonArena* document = m_node->Document())
            {
                document->Retain();
            }
            else
            {
                m_node->word.fetch_add(2, std::memory_order_relaxed);
            }
        }
    }
    // Whether the mutable accessors may change the node in place.
    bool Exclusive() const noexcept
    {
        return m_node->word.load(std::memory_order_acquire) == 2;
    }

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
    // Stored inside a parsed document, holding no count (set only by JsonDocumentBuilder).
    bool m_inDocument = false;
};

namespace std
{
// The allocator of JsonList: storage from the document being parsed on this thread, else the
// heap (JsonStorage), so that JsonList stays a plain std::vector<JsonValue> for every caller.
template <>
class allocator<JsonValue> : public JsonStorage::Allocator<JsonValue>
{
public:
    using value_type = JsonValue;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    allocator() noexcept = default;
    allocator(const allocator&) noexcept = default;
    template <class U>
    allocator(const allocator<U>&) noexcept
    {
    }
    allocator& operator=(const allocator&) noexcept = default;

    friend bool operator==(const allocator&, const allocator&) noexcept { return true; }
};
} // namespace std

// A string-keyed table that keeps its members in insertion order, so equal tables built the
// same way are written as the same text. Setting a key that is present replaces its value in
// place. Lookups are by hash once a table has more than a few members.
class JsonTable
{
public:
    using Entry = std::pair<std::string, JsonValue>;

private:
    using Entries = std::vector<Entry, JsonStorage::Allocator<Entry>>;

public:
    using const_iterator = Entries::const_iterator;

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
    friend class JsonDocumentBuilder;

    // Tables up to this size are searched from the start; larger ones through the index.
    static constexpr size_t LINEAR_LIMIT = 16;

    using Index = Core::Utils::OrderedIndex<JsonStorage::Allocator<uint64_t>>;

    // The position of the key, or Size(); the hash is used only when the table is indexed.
    size_t IndexOf(std::string_view key, uint64_t hash) const;
    uint64_t HashFor(std::string_view key) const { return m_index.Empty() ? 0 : Index::Hash(key); }
    void Rebuild();
    void Appended(std::string_view key);

    Entries m_entries;
    // Empty while the table is small.
    Index m_index;
};

struct JsonValue::StringNode : JsonValue::Node
{
    explicit StringNode(std::string text) : value(std::move(text)) {}
    explicit StringNode(JsonArena* document) noexcept : Node(document) {}
    StringNode(JsonArena* document, std::string_view text) : Node(document), value(text) {}
    std::string value;
};

struct JsonValue::ListNode : JsonValue::Node
{
    ListNode() = default;
    explicit ListNode(JsonList list) : value(std::move(list)) {}
    ListNode(JsonArena* document, JsonValue* first, size_t count)
        : Node(document), value(std::make_move_iterator(first), std::make_move_iterator(first + count))
    {
    }
    JsonList value;
};

struct JsonValue::TableNode : JsonValue::Node
{
    TableNode() = default;
    explicit TableNode(JsonTable table) : value(std::move(table)) {}
    explicit TableNode(JsonArena* document) : Node(document) {}
    JsonTable value;
};

// The typed reads are inline: the reader of every server object goes through them per field.

inline bool JsonValue::AsBool(bool fallback) const
{
    return m_kind == Kind::Bool ? m_bool : fallback;
}

inline int32_t JsonValue::AsInt(int32_t fallback) const
{
    if (m_kind == Kind::Int)
    {
        return m_int;
    }
    if (m_kind == Kind::Long && m_long >= std::numeric_limits<int32_t>::min() && m_long <= std::numeric_limits<int32_t>::max())
    {
        return static_cast<int32_t>(m_long);
    }
    return fallback;
}

inline int64_t JsonValue::AsLong(int64_t fallback) const
{
    if (m_kind == Kind::Int)
    {
        return m_int;
    }
    if (m_kind == Kind::Long)
    {
        return m_long;
    }
    return fallback;
}

inline double JsonValue::AsDouble(double fallback) const
{
    switch (m_kind)
    {
    case Kind::Int:
        return m_int;
    case Kind::Long:
        return static_cast<double>(m_long);
    case Kind::Float:
        return m_float;
    case Kind::Double:
        return m_double;
    default:
        return fallback;
    }
}

inline float JsonValue::AsFloat(float fallback) const
{
    return IsNumber() ? static_cast<float>(AsDouble()) : fallback;
}

inline const std::string& JsonValue::AsString() const
{
    return m_kind == Kind::String ? static_cast<const StringNode*>(m_node)->value : EmptyString();
}

inline const JsonList& JsonValue::AsList() const
{
    return m_kind == Kind::List ? static_cast<const ListNode*>(m_node)->value : EmptyList();
}

inline const JsonTable& JsonValue::AsTable() const
{
    return m_kind == Kind::Table ? static_cast<const TableNode*>(m_node)->value : EmptyTable();
}

inline const std::string* JsonValue::TryString() const
{
    return m_kind == Kind::String ? &static_cast<const StringNode*>(m_node)->value : nullptr;
}

inline const JsonList* JsonValue::TryList() const
{
    return m_kind == Kind::List ? &static_cast<const ListNode*>(m_node)->value : nullptr;
}

inline const JsonTable* JsonValue::TryTable() const
{
    return m_kind == Kind::Table ? &static_cast<const TableNode*>(m_node)->value : nullptr;
}

// Builds the values of one parsed document inside its JsonArena (the JSON reader's side of
// JsonValue). The strings, lists and tables it makes live in the document and hold no count;
// Finish turns the top value into the document's first counted value. Whatever else the
// builder made goes with the document, so a parse that fails half-way frees everything at once.
class JsonDocumentBuilder
{
public:
    // A member of a table being read: its name (text that outlives the builder's document:
    // the parsed text itself, or Keep) and its value.
    struct Member
    {
        std::string_view name;
        JsonValue value;
    };

    explicit JsonDocumentBuilder(size_t textSize) : m_textSize(textSize) {}
    ~JsonDocumentBuilder();
    JsonDocumentBuilder(const JsonDocumentBuilder&) = delete;
    JsonDocumentBuilder& operator=(const JsonDocumentBuilder&) = delete;

    JsonValue String(std::string_view text);
    // A copy of the text inside the document.
    std::string_view Keep(std::string_view text);
    // Moves the values into a new list.
    JsonValue List(JsonValue* first, size_t count);
    // Moves the members into a new table in their order; a later member of a name replaces the
    // value of an earlier one in its place.
    JsonValue Table(Member* first, size_t count);
    // The top value of the document, counted.
    JsonValue Finish(JsonValue top);

private:
    JsonArena& Arena();

    JsonArena* m_arena = nullptr;
    size_t m_textSize;
};
