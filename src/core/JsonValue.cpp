#include "core/JsonValue.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <tuple>
#include <cstring>

struct JsonValue::StringNode : JsonValue::Node
{
    explicit StringNode(std::string text) : value(std::move(text)) {}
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

namespace
{

const std::string EMPTY_STRING;
const JsonList EMPTY_LIST;
const JsonTable EMPTY_TABLE;

} // namespace

const JsonValue& JsonValue::NullValue()
{
    static const JsonValue null;
    return null;
}

JsonValue::JsonValue(const char* text) : JsonValue(std::string(text != nullptr ? text : ""))
{
}

JsonValue::JsonValue(std::string_view text) : JsonValue(std::string(text))
{
}

JsonValue::JsonValue(std::string text) : m_node(new StringNode(std::move(text))), m_kind(Kind::String)
{
}

JsonValue::JsonValue(JsonList list) : m_node(new ListNode(std::move(list))), m_kind(Kind::List)
{
}

JsonValue::JsonValue(JsonTable table) : m_node(new TableNode(std::move(table))), m_kind(Kind::Table)
{
}

void JsonValue::Destroy() noexcept
{
    switch (m_kind)
    {
    case Kind::String:
        delete static_cast<StringNode*>(m_node);
        break;
    case Kind::List:
        delete static_cast<ListNode*>(m_node);
        break;
    case Kind::Table:
        delete static_cast<TableNode*>(m_node);
        break;
    default:
        break;
    }
}

bool JsonValue::AsBool(bool fallback) const
{
    return m_kind == Kind::Bool ? m_bool : fallback;
}

int32_t JsonValue::AsInt(int32_t fallback) const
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

int64_t JsonValue::AsLong(int64_t fallback) const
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

float JsonValue::AsFloat(float fallback) const
{
    return IsNumber() ? static_cast<float>(AsDouble()) : fallback;
}

double JsonValue::AsDouble(double fallback) const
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

const std::string& JsonValue::AsString() const
{
    return m_kind == Kind::String ? static_cast<const StringNode*>(m_node)->value : EMPTY_STRING;
}

const JsonList& JsonValue::AsList() const
{
    return m_kind == Kind::List ? static_cast<const ListNode*>(m_node)->value : EMPTY_LIST;
}

const JsonTable& JsonValue::AsTable() const
{
    return m_kind == Kind::Table ? static_cast<const TableNode*>(m_node)->value : EMPTY_TABLE;
}

const std::string* JsonValue::TryString() const
{
    return m_kind == Kind::String ? &static_cast<const StringNode*>(m_node)->value : nullptr;
}

const JsonList* JsonValue::TryList() const
{
    return m_kind == Kind::List ? &static_cast<const ListNode*>(m_node)->value : nullptr;
}

const JsonTable* JsonValue::TryTable() const
{
    return m_kind == Kind::Table ? &static_cast<const TableNode*>(m_node)->value : nullptr;
}

JsonList& JsonValue::MutableList()
{
    if (m_kind != Kind::List)
    {
        *this = JsonValue(JsonList());
    }
    else if (!Exclusive())
    {
        auto* copy = new ListNode(static_cast<ListNode*>(m_node)->value);
        Release();
        m_node = copy;
        m_kind = Kind::List;
    }
    return static_cast<ListNode*>(m_node)->value;
}

JsonTable& JsonValue::MutableTable()
{
    if (m_kind != Kind::Table)
    {
        *this = JsonValue(JsonTable());
    }
    else if (!Exclusive())
    {
        auto* copy = new TableNode(static_cast<TableNode*>(m_node)->value);
        Release();
        m_node = copy;
        m_kind = Kind::Table;
    }
    return static_cast<TableNode*>(m_node)->value;
}

const JsonValue& JsonValue::operator[](std::string_view key) const
{
    const JsonValue* found = Find(key);
    return found != nullptr ? *found : NullValue();
}

const JsonValue& JsonValue::operator[](size_t index) const
{
    const JsonList* list = TryList();
    return list != nullptr && index < list->size() ? (*list)[index] : NullValue();
}

const JsonValue* JsonValue::Find(std::string_view key) const
{
    const JsonTable* table = TryTable();
    return table != nullptr ? table->Find(key) : nullptr;
}

bool JsonValue::operator==(const JsonValue& other) const
{
    if (m_kind != other.m_kind)
    {
        return false;
    }
    switch (m_kind)
    {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return m_bool == other.m_bool;
    case Kind::Int:
        return m_int == other.m_int;
    case Kind::Long:
        return m_long == other.m_long;
    case Kind::Float:
        return m_float == other.m_float;
    case Kind::Double:
        return m_double == other.m_double;
    case Kind::String:
        return m_node == other.m_node || AsString() == other.AsString();
    case Kind::List:
        return m_node == other.m_node || AsList() == other.AsList();
    case Kind::Table:
        return m_node == other.m_node || AsTable() == other.AsTable();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

JsonTable::JsonTable(std::initializer_list<Entry> entries)
{
    m_entries.reserve(entries.size());
    for (const Entry& entry : entries)
    {
        Set(entry.first, entry.second);
    }
}

void JsonTable::Clear()
{
    m_entries.clear();
    m_slots.clear();
}

uint64_t JsonTable::Hash(std::string_view key)
{
    // Eight bytes at a time with a multiply-xorshift mix; keys are ids and names, mostly short.
    const char* p = key.data();
    size_t left = key.size();
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
    while (left >= 8)
    {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        p += 8;
        left -= 8;
    }
    if (left > 0)
    {
        uint64_t word = 0;
        std::memcpy(&word, p, left);
        hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
    }
    return hash ^ (hash >> 29);
}

size_t JsonTable::IndexOf(std::string_view key, uint64_t hash) const
{
    if (m_slots.empty())
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
        {
            const std::string& candidate = m_entries[i].first;
            if (candidate.size() == key.size() && std::memcmp(candidate.data(), key.data(), key.size()) == 0)
            {
                return i;
            }
        }
        return m_entries.size();
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        uint32_t stored = m_slots[slot];
        if (stored == 0)
        {
            return m_entries.size();
        }
        if (m_entries[stored - 1].first == key)
        {
            return stored - 1;
        }
    }
}

void JsonTable::Insert(size_t position, uint64_t hash)
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    while (m_slots[slot] != 0)
    {
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = static_cast<uint32_t>(position + 1);
}

size_t JsonTable::SlotCount(size_t entries)
{
    size_t capacity = 16;
    while (capacity < entries * 2)
    {
        capacity *= 2;
    }
    return capacity;
}

void JsonTable::Rebuild()
{
    m_slots.clear();
    if (m_entries.size() <= LINEAR_LIMIT)
    {
        return;
    }
    m_slots.assign(SlotCount(m_entries.size()), 0);
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        Insert(i, Hash(m_entries[i].first));
    }
}

const JsonValue* JsonTable::Find(std::string_view key) const
{
    size_t position = IndexOf(key, m_slots.empty() ? 0 : Hash(key));
    return position < m_entries.size() ? &m_entries[position].second : nullptr;
}

JsonValue* JsonTable::Find(std::string_view key)
{
    size_t position = IndexOf(key, m_slots.empty() ? 0 : Hash(key));
    return position < m_entries.size() ? &m_entries[position].second : nullptr;
}

const JsonValue& JsonTable::Get(std::string_view key, const JsonValue& fallback) const
{
    const JsonValue* found = Find(key);
    return found != nullptr ? *found : fallback;
}

void JsonTable::Appended(uint64_t hash)
{
    if (m_entries.size() <= LINEAR_LIMIT)
    {
        return;
    }
    if (m_slots.empty() || m_entries.size() * 2 > m_slots.size())
    {
        Rebuild();
    }
    else
    {
        Insert(m_entries.size() - 1, hash);
    }
}

void JsonTable::Set(std::string key, JsonValue value)
{
    const bool hashed = !m_slots.empty() || m_entries.size() >= LINEAR_LIMIT;
    const uint64_t hash = hashed ? Hash(key) : 0;
    size_t position = IndexOf(key, hash);
    if (position < m_entries.size())
    {
        m_entries[position].second = std::move(value);
        return;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
    Appended(hash);
}

JsonValue& JsonTable::operator[](std::string_view key)
{
    const bool hashed = !m_slots.empty() || m_entries.size() >= LINEAR_LIMIT;
    const uint64_t hash = hashed ? Hash(key) : 0;
    size_t position = IndexOf(key, hash);
    if (position < m_entries.size())
    {
        return m_entries[position].second;
    }
    m_entries.emplace_back(std::string(key), JsonValue());
    Appended(hash);
    return m_entries.back().second;
}

bool JsonTable::Erase(std::string_view key)
{
    size_t position = IndexOf(key, m_slots.empty() ? 0 : Hash(key));
    if (position >= m_entries.size())
    {
        return false;
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
    Rebuild();
    return true;
}

bool JsonTable::operator==(const JsonTable& other) const
{
    if (m_entries.size() != other.m_entries.size())
    {
        return false;
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        // Same order is the common case; fall back to lookups otherwise.
        const Entry& entry = m_entries[i];
        const Entry& same = other.m_entries[i];
        if (entry.first == same.first)
        {
            if (!(entry.second == same.second))
            {
                return false;
            }
            continue;
        }
        const JsonValue* found = other.Find(entry.first);
        if (found == nullptr || !(*found == entry.second))
        {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace
{

// Strings up to this length keep their characters inside the string object.
const size_t INLINE_CAPACITY = std::string().capacity();

// One of 64 bits for a member name: a table of a few members whose names all have different
// bits cannot hold a name twice, so the reader looks for an earlier member of a name only when
// the bit was seen before.
inline unsigned NameBit(std::string_view name)
{
    const size_t size = name.size();
    const unsigned first = size > 0 ? static_cast<unsigned char>(name[0]) : 0;
    const unsigned last = size > 0 ? static_cast<unsigned char>(name[size - 1]) : 0;
    return (static_cast<unsigned>(size) * 7u + first + last * 3u) & 63u;
}

} // namespace

JsonDocumentBuilder::~JsonDocumentBuilder()
{
    if (m_arena != nullptr)
    {
        m_arena->Release();
    }
}

JsonArena& JsonDocumentBuilder::Arena()
{
    if (m_arena == nullptr)
    {
        m_arena = JsonArena::Create(m_textSize);
    }
    return *m_arena;
}

JsonValue JsonDocumentBuilder::String(std::string_view text)
{
    JsonArena& arena = Arena();
    auto* node = new (arena.Allocate(sizeof(JsonValue::StringNode))) JsonValue::StringNode(&arena, text);
    if (node->value.capacity() > INLINE_CAPACITY)
    {
        arena.Adopt(node->value);
    }
    JsonValue value;
    value.m_node = node;
    value.m_kind = JsonValue::Kind::String;
    value.m_inDocument = true;
    return value;
}

std::string_view JsonDocumentBuilder::Keep(std::string_view text)
{
    if (text.empty())
    {
        return {};
    }
    char* copy = static_cast<char*>(Arena().Allocate(text.size()));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

JsonValue JsonDocumentBuilder::List(JsonValue* first, size_t count)
{
    JsonArena& arena = Arena();
    void* memory = arena.Allocate(sizeof(JsonValue::ListNode));
    JsonValue::ListNode* node = nullptr;
    {
        JsonArena::Filling filling(arena);
        node = new (memory) JsonValue::ListNode(&arena, first, count);
    }
    JsonValue value;
    value.m_node = node;
    value.m_kind = JsonValue::Kind::List;
    value.m_inDocument = true;
    return value;
}

JsonValue JsonDocumentBuilder::Table(Member* first, size_t count)
{
    JsonArena& arena = Arena();
    auto* node = new (arena.Allocate(sizeof(JsonValue::TableNode))) JsonValue::TableNode(&arena);
    JsonTable& table = node->value;
    {
        // The entries and the slots are sized once here and never grow afterwards: storage from
        // the document must not be handed back to the heap by a reallocation.
        JsonArena::Filling filling(arena);
        table.m_entries.reserve(count);
        if (count > JsonTable::LINEAR_LIMIT)
        {
            table.m_slots.assign(JsonTable::SlotCount(count), 0);
        }
    }
    const bool hashed = !table.m_slots.empty();
    uint64_t namesSeen = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Member& member = first[i];
        uint64_t hash = 0;
        size_t position = table.m_entries.size();
        if (hashed)
        {
            hash = JsonTable::Hash(member.name);
            position = table.IndexOf(member.name, hash);
        }
        else
        {
            const uint64_t bit = uint64_t{1} << NameBit(member.name);
            if ((namesSeen & bit) != 0)
            {
                position = table.IndexOf(member.name, 0);
            }
            namesSeen |= bit;
        }
        if (position < table.m_entries.size())
        {
            table.m_entries[position].second = std::move(member.value);
            continue;
        }
        JsonTable::Entry& entry = table.m_entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(member.name),
                                                               std::forward_as_tuple(std::move(member.value)));
        if (entry.first.capacity() > INLINE_CAPACITY)
        {
            arena.Adopt(entry.first);
        }
        if (hashed)
        {
            table.Insert(table.m_entries.size() - 1, hash);
        }
    }
    JsonValue value;
    value.m_node = node;
    value.m_kind = JsonValue::Kind::Table;
    value.m_inDocument = true;
    return value;
}

JsonValue JsonDocumentBuilder::Finish(JsonValue top)
{
    if (top.m_kind >= JsonValue::Kind::String && top.m_inDocument)
    {
        m_arena->Retain();
        top.m_inDocument = false;
    }
    return top;
}
