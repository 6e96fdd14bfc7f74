#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Grovik
{

// A string-keyed map that enumerates in insertion order; a value set under a present key
// replaces the old one in its place.
template <class V>
class OrderedMap
{
public:
    using Entry = std::pair<std::string, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    V* Find(const std::string& key)
    {
        auto found = m_index.find(key);
        return found != m_index.end() ? &m_entries[found->second].second : nullptr;
    }
    const V* Find(const std::string& key) const
    {
        auto found = m_index.find(key);
        return found != m_index.end() ? &m_entries[found->second].second : nullptr;
    }
    bool Contains(const std::string& key) const { return m_index.find(key) != m_index.end(); }

    V& Set(const std::string& key, V value)
    {
        auto found = m_index.find(key);
        if (found != m_index.end())
        {
            m_entries[found->second].second = std::move(value);
            return m_entries[found->second].second;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }

    bool Erase(const std::string& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end())
        {
            return false;
        }
        const size_t position = found->second;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
        m_index.erase(found);
        for (size_t i = position; i < m_entries.size(); ++i)
        {
            m_index[m_entries[i].first] = i;
        }
        return true;
    }

    void Clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

} // namespace Grovik
