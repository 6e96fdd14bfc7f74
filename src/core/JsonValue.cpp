/*
 * Implements JSON values, the tables inside them and the builder that puts parsed values into a
 * document. Values made by the constructors here keep strings, lists and tables in heap nodes that
 * Destroy deletes, while JsonDocumentBuilder constructs its nodes in a JsonArena, which frees them
 * all together. A table is a sequence of entries in insertion order, with an index of positions
 * beside it once it outgrows linear search, so code that adds or removes entries must keep the two
 * in step. The builder makes strings, lists and tables first and passes the outermost value to
 * Finish, which gives that value a hold on the document.
 */
#include "core/JsonValue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <tuple>

// One shared null, made on first use and alive until the program ends, so lookups can return a
// reference to it for a missing member.
const JsonValue& JsonValue::NullValue()
{
    static const JsonValue null;
    return null;
}

// A null pointer becomes an empty string, not a null value; std::string itself must not be built
// from a null pointer.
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

// Only nodes made with plain new may come here. Nodes of a document are constructed inside the
// arena's blocks and must not be deleted. The other kinds have no node to free.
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

const std::string& JsonValue::EmptyString()
{
    static const std::string empty;
    return empty;
}

const JsonList& JsonValue::EmptyList()
{
    static const JsonList empty;
    return empty;
}

const JsonTable& JsonValue::EmptyTable()
{
    static const JsonTable empty;
    return empty;
}

// Gives a list that may be written to. A value of another kind is replaced by an empty list and
// its old content is lost; a node that is not exclusively held is copied first, so other holders
// don't see the change.
JsonList& JsonValue::MutableList()
{
    if (m_kind != Kind::List)
    {
        *this = JsonValue(JsonList());
    }
    else if (!Exclusive())
    {
        // Copy before Release: letting go of the old node may end its life, and if the copy
        // throws, this value still has its old content.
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

// A missing key, or a value that is not a table, gives the shared null, so that lookups can be
// chained without checks between them.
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

// Kinds must match before contents are compared, so an Int 1 and a Long 1 are different. Two
// values sharing a node are equal without a look inside, even if a not-a-number float within would
// differ from itself.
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
        // Set rather than a plain append, so a repeated name keeps its first position and takes
        // the last value.
        Set(entry.first, entry.second);
    }
}

void JsonTable::Clear()
{
    m_entries.clear();
    m_index.Clear();
}

// Gives the position of the key, or the number of entries when it is absent. Without an index the
// entries are searched in order and the hash is not used, so a caller that knows the index is
// empty may pass 0.
size_t JsonTable::IndexOf(std::string_view key, uint64_t hash) const
{
    if (m_index.Empty())
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
        {
            if (Index::SameKey(m_entries[i].first, key))
            {
                return i;
            }
        }
        return m_entries.size();
    }
    const size_t position = m_index.Find(key, hash, [this](size_t at) -> std::string_view { return m_entries[at].first; });
    return position == Index::NOT_FOUND ? m_entries.size() : position;
}

// Makes the index anew from the entries; a table of at most LINEAR_LIMIT entries is left without
// one, which sends IndexOf back to the linear search.
void JsonTable::Rebuild()
{
    m_index.Clear();
    if (m_entries.size() > LINEAR_LIMIT)
    {
        m_index.Rebuild(m_entries.size(), [this](size_t at) -> std::string_view { return m_entries[at].first; });
    }
}

const JsonValue* JsonTable::Find(std::string_view key) const
{
    size_t position = IndexOf(key, HashFor(key));
    return position < m_entries.size() ? &m_entries[position].second : nullptr;
}

JsonValue* JsonTable::Find(std::string_view key)
{
    size_t position = IndexOf(key, HashFor(key));
    return position < m_entries.size() ? &m_entries[position].second : nullptr;
}

const JsonValue& JsonTable::Get(std::string_view key, const JsonValue& fallback) const
{
    const JsonValue* found = Find(key);
    return found != nullptr ? *found : fallback;
}

// The entry just appended under `key` joins the index, which is made once the table outgrows
// searching from the start and grows when it gets half full.
void JsonTable::Appended(std::string_view key)
{
    if (m_entries.size() <= LINEAR_LIMIT)
    {
        return;
    }
    if (m_index.Empty())
    {
        // Rebuild takes in all entries, the new one included, so adding it again below would index
        // it twice.
        Rebuild();
        return;
    }
    if (!m_index.Fits(m_entries.size()))
    {
        // Room is made before Add, so that the new position has a slot to go to.
        m_index.Grow(m_entries.size());
    }
    m_index.Add(m_entries.size() - 1, Index::Hash(key));
}

void JsonTable::Set(std::string key, JsonValue value)
{
    size_t position = IndexOf(key, HashFor(key));
    if (position < m_entries.size())
    {
        m_entries[position].second = std::move(value);
        return;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
    // The key was moved into the entry, so its name has to be read from there.
    Appended(m_entries.back().first);
}

// A missing key is added with a null value. The reference points into the entries, so it must not
// be used after entries are added or removed.
JsonValue& JsonTable::operator[](std::string_view key)
{
    size_t position = IndexOf(key, HashFor(key));
    if (position < m_entries.size())
    {
        return m_entries[position].second;
    }
    m_entries.emplace_back(std::string(key), JsonValue());
    Appended(key);
    return m_entries.back().second;
}

bool JsonTable::Erase(std::string_view key)
{
    size_t position = IndexOf(key, HashFor(key));
    if (position >= m_entries.size())
    {
        return false;
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
    // Removing an entry shifts all later ones down by one, so the positions in the index are no
    // longer right.
    Rebuild();
    return true;
}

// Order does not matter: {a:1, b:2} equals {b:2, a:1}. As names are unique within a table, equal
// sizes and a match for each entry on this side are enough.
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

// One of 256 bits for a member name: a table of a few members whose names all have different
// bits cannot hold a name twice, so the reader looks for an earlier member of a name only when
// the bit was seen before.
inline unsigned NameBit(std::string_view name)
{
    const size_t size = name.size();
    if (size == 0)
    {
        return 0;
    }
    // Unsigned bytes keep the sum the same whether or not char is signed. For "id" it is 2*167 +
    // 105*31 + 100*7 + 100*131 = 17389, which gives bit 237. Different names may share a bit; that
    // costs a search, not a wrong result.
    const auto first = static_cast<unsigned char>(name[0]);
    const auto last = static_cast<unsigned char>(name[size - 1]);
    const auto middle = static_cast<unsigned char>(name[size / 2]);
    return (static_cast<unsigned>(size) * 167u + first * 31u + middle * 7u + last * 131u) & 255u;
}

} // namespace

// Drops the hold taken at creation. After Finish has returned a value inside the document, that
// value's hold keeps it alive; otherwise the document goes here with everything built in it.
JsonDocumentBuilder::~JsonDocumentBuilder()
{
    if (m_arena != nullptr)
    {
        m_arena->Release();
    }
}

// The document is created on first need, so a text that is just a number or a literal takes no
// arena.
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
    JsonValue::StringNode* node = nullptr;
    // Where a string object holds 15 characters itself, 20 characters need 21 bytes outside it,
    // the last for the closing zero.
    if (const size_t outside = JsonArena::OutsideBytes(text.size()); outside == 0)
    {
        node = new (arena.Allocate(sizeof(JsonValue::StringNode))) JsonValue::StringNode(&arena, text);
    }
    else
    {
        // Long characters follow their string object, where they are read next.
        char* memory = static_cast<char*>(arena.Allocate(sizeof(JsonValue::StringNode) + outside));
        node = new (memory) JsonValue::StringNode(&arena);
        arena.PlaceLongString(node->value, text, memory + sizeof(JsonValue::StringNode));
    }
    JsonValue value;
    value.m_node = node;
    value.m_kind = JsonValue::Kind::String;
    // Marks a value without a hold of its own on the document: it must not outlive the document.
    value.m_inDocument = true;
    return value;
}

// Copies the text into the document, so the view stays valid as long as the document does. No
// closing zero is added, and empty text takes no memory.
std::string_view JsonDocumentBuilder::Keep(std::string_view text)
{
    if (text.empty())
    {
        return "";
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
        // Makes the list take its element storage from the document. The scope ends right after
        // construction, so that containers made later on this thread use the heap again.
        JsonArena::Filling filling(arena);
        node = new (memory) JsonValue::ListNode(&arena, first, count);
    }
    JsonValue value;
    value.m_node = node;
    value.m_kind = JsonValue::Kind::List;
    value.m_inDocument = true;
    return value;
}

// Builds a table from the members in order. A repeated name keeps its first place and takes the
// last value: a:1, b:2, a:3 becomes a:3, b:2.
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
            table.m_index.Reserve(count);
        }
    }
    // Fixed before the loop: either each new entry joins the index reserved above, or the table
    // stays with linear search throughout.
    const bool hashed = !table.m_index.Empty();
    uint64_t namesSeen[4] = {};
    for (size_t i = 0; i < count; ++i)
    {
        Member& member = first[i];
        uint64_t hash = 0;
        // Stands for "not found" until a search says otherwise.
        size_t position = table.m_entries.size();
        if (hashed)
        {
            hash = JsonTable::Index::Hash(member.name);
            position = table.IndexOf(member.name, hash);
        }
        else
        {
            const unsigned bit = NameBit(member.name);
            // The four words hold 256 bits: bit 237 is bit 45 of word 3. A clear bit proves the
            // name is new and saves the search.
            uint64_t& word = namesSeen[bit >> 6];
            const uint64_t mask = uint64_t{1} << (bit & 63);
            if ((word & mask) != 0)
            {
                position = table.IndexOf(member.name, 0);
            }
            word |= mask;
        }
        if (position < table.m_entries.size())
        {
            table.m_entries[position].second = std::move(member.value);
            continue;
        }
        if (const size_t outside = JsonArena::OutsideBytes(member.name.size()); outside == 0)
        {
            table.m_entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(member.name),
                                         std::forward_as_tuple(std::move(member.value)));
        }
        else
        {
            // The entry starts with an empty name, which PlaceLongString then points at characters
            // in the document. Constructing the long name directly would put it on the heap, and
            // entries of a document are not destroyed one by one to free it.
            JsonTable::Entry& entry = table.m_entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(),
                                                                   std::forward_as_tuple(std::move(member.value)));
            arena.PlaceLongString(entry.first, member.name, static_cast<char*>(arena.Allocate(outside)));
        }
        if (hashed)
        {
            table.m_index.Add(table.m_entries.size() - 1, hash);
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
    // Relies on the kinds with a node coming last, from String on. Other values are returned as
    // they are and need no document.
    if (top.m_kind >= JsonValue::Kind::String && top.m_inDocument)
    {
        m_arena->SetTop(top.m_node);
        // This second hold belongs to the top value: the count goes from 1 to 2, and back to 1
        // when the builder goes. Clearing the mark below tells this value apart from the inner
        // ones, which hold no count.
        m_arena->Retain();
        top.m_inDocument = false;
    }
    return top;
}
