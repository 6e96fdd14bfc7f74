#pragma once

#include "core/utils/OrderedIndex.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Grovik
{

// A string-keyed map that enumerates in insertion order; a value set under a present key
// replaces the old one in its place. Each key is stored once, with its entry; lookups go
// through an open-addressing index of positions, so adding is amortised O(1) without an
// allocation per entry.
template <class V>
class OrderedMap
{
public:
    using Entry = std::pair<std::string, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    V* Find(std::string_view key)
    {
        const size_t position = PositionOf(key, Index::Hash(key));
        return position != Index::NOT_FOUND ? &m_entries[position].second : nullptr;
    }
    const V* Find(std::string_view key) const
    {
        const size_t position = PositionOf(key, Index::Hash(key));
        return position != Index::NOT_FOUND ? &m_entries[position].second : nullptr;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    V& Set(const std::string& key, V value)
    {
        const uint64_t hash = Index::Hash(key);
        const size_t position = PositionOf(key, hash);
        if (position != Index::NOT_FOUND)
        {
            m_entries[position].second = std::move(value);
            return m_entries[position].second;
        }
        return Append(key, std::move(value), hash);
    }

    // The value under the key, looked up once: the present one (false), or a new one made from
    // the arguments and appended (true).
    template <class... Args>
    std::pair<V*, bool> TryEmplace(const std::string& key, Args&&... arguments)
    {
        const uint64_t hash = Index::Hash(key);
        const size_t position = PositionOf(key, hash);
        if (position != Index::NOT_FOUND)
        {
            return {&m_entries[position].second, false};
        }
        return {&Append(key, V(std::forward<Args>(arguments)...), hash), true};
    }

    // Adds each entry whose key is not present yet (nor taken by an earlier one of them), in
    // their order.
    void AddAll(std::vector<Entry> entries)
    {
        AddAll(entries.size(),
               [&entries](auto&& append)
               {
                   for (Entry& entry : entries)
                   {
                       append(std::move(entry.first), std::move(entry.second));
                   }
               });
    }

    // The same for the entries that `fill(append)` makes through append(key, value), about
    // `expected` of them: they are appended as they come and looked up afterwards in one pass,
    // with the index in the cache. Should `fill` throw, the map is left as it was.
    template <class Fill>
    void AddAll(size_t expected, Fill fill)
    {
        const size_t first = m_entries.size();
        Reserve(first + expected);
        try
        {
            fill([this](std::string key, V value) { m_entries.emplace_back(std::move(key), std::move(value)); });
        }
        catch (...)
        {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end());
            throw;
        }
        size_t kept = first;
        for (size_t position = first; position < m_entries.size(); ++position)
        {
            const uint64_t hash = Index::Hash(m_entries[position].first);
            if (PositionOf(m_entries[position].first, hash) != Index::NOT_FOUND)
            {
                continue;
            }
            if (position != kept)
            {
                m_entries[kept] = std::move(m_entries[position]);
            }
            if (!m_index.Fits(kept + 1))
            {
                m_index.Grow(kept + 1);
            }
            m_index.Add(kept, hash);
            ++kept;
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(kept), m_entries.end());
    }

    // Room for `count` entries in all without growing.
    void Reserve(size_t count)
    {
        m_entries.reserve(count);
        if (!m_index.Fits(count))
        {
            m_index.Grow(count);
        }
    }

    bool Erase(std::string_view key)
    {
        const size_t position = PositionOf(key, Index::Hash(key));
        if (position == Index::NOT_FOUND)
        {
            return false;
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
        // The entries after it moved down by one.
        m_index.Rebuild(m_entries.size(), KeyAt());
        return true;
    }

    void Clear()
    {
        m_entries.clear();
        m_index.Clear();
    }

    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }

private:
    using Index = Core::Utils::OrderedIndex<>;

    auto KeyAt() const
    {
        return [this](size_t position) -> std::string_view { return m_entries[position].first; };
    }

    size_t PositionOf(std::string_view key, uint64_t hash) const
    {
        return m_index.Empty() ? Index::NOT_FOUND : m_index.Find(key, hash, KeyAt());
    }

    V& Append(const std::string& key, V value, uint64_t hash)
    {
        m_entries.emplace_back(key, std::move(value));
        if (!m_index.Fits(m_entries.size()))
        {
            m_index.Grow(m_entries.size());
        }
        m_index.Add(m_entries.size() - 1, hash);
        return m_entries.back().second;
    }

    std::vector<Entry> m_entries;
    Index m_index;
};

} // namespace Grovik
