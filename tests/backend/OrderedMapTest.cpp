/*
 * Tests the insertion-ordered map by running the same operations on it and on a plain vector of
 * pairs, then comparing both entry by entry. The main test draws random keys and operations from a
 * fixed seed and compares sizes, order, values and lookups along the way. A second test covers
 * keys that are easily confused: empty, holding a zero byte, or sharing a long common start.
 */
#include "backend/OrderedMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Grovik::OrderedMap;

namespace
{

// The map's rules with nothing but a list searched from the start.
class Reference
{
public:
    int* Find(const std::string& key)
    {
        auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.first == key; });
        // The pointer leads into the vector, so the next insertion or erase may invalidate it.
        return found != m_entries.end() ? &found->second : nullptr;
    }
    void Set(const std::string& key, int value)
    {
        // Overwriting leaves the entry where it was; only a new key goes to the end.
        if (int* present = Find(key))
        {
            *present = value;
            return;
        }
        m_entries.emplace_back(key, value);
    }
    bool Add(const std::string& key, int value)
    {
        if (Find(key) != nullptr)
        {
            return false;
        }
        m_entries.emplace_back(key, value);
        return true;
    }
    bool Erase(const std::string& key)
    {
        auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.first == key; });
        if (found == m_entries.end())
        {
            return false;
        }
        // The later entries move up and keep their order, so a key that is erased and then set
        // again reappears at the end.
        m_entries.erase(found);
        return true;
    }
    const std::vector<std::pair<std::string, int>>& Entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, int>> m_entries;
};

void ExpectSame(const OrderedMap<int>& map, const Reference& reference, int step)
{
    // Comes before the loop because the loop indexes the reference by position. A failed ASSERT
    // leaves only this helper, and the calling test runs on.
    ASSERT_EQ(map.Size(), reference.Entries().size()) << "step " << step;
    size_t i = 0;
    for (const auto& [key, value] : map)
    {
        ASSERT_EQ(key, reference.Entries()[i].first) << "step " << step << " position " << i;
        ASSERT_EQ(value, reference.Entries()[i].second) << "step " << step << " key " << key;
        const int* found = map.Find(key);
        ASSERT_NE(found, nullptr) << "step " << step << " key " << key;
        ASSERT_EQ(*found, value) << "step " << step << " key " << key;
        ++i;
    }
}

} // namespace

// Every operation against the plain list, on a few keys (so that keys come back after they
// were erased and batches repeat keys) and then on many (so that the index grows many times).
TEST(OrderedMapTest, MatchesAPlainListThroughEveryOperation)
{
    for (const int keyCount : {12, 5000})
    {
        OrderedMap<int> map;
        Reference reference;
        // Seeding with the key count repeats the same sequence on each run, so a reported step can
        // be reproduced.
        std::mt19937 random(static_cast<unsigned>(keyCount));
        std::uniform_int_distribution<int> keyPick(0, keyCount - 1);
        std::uniform_int_distribution<int> operation(0, 9);
        auto key = [&] { return "key-" + std::to_string(keyPick(random)); };
        const int steps = keyCount * 4;
        for (int step = 0; step < steps; ++step)
        {
            const std::string k = key();
            // The draw is 0 to 9: three in ten set, two try to insert, one each erases, adds a
            // batch or reserves, and 8 and 9 fall through to the lookups.
            switch (operation(random))
            {
            case 0:
            case 1:
            case 2:
                map.Set(k, step);
                reference.Set(k, step);
                break;
            case 3:
            case 4:
            {
                auto [value, added] = map.TryEmplace(k, step);
                const bool expected = reference.Add(k, step);
                ASSERT_EQ(added, expected) << k;
                // For a key already present this is the old value, not step.
                ASSERT_EQ(*value, *reference.Find(k)) << k;
                break;
            }
            case 5:
                ASSERT_EQ(map.Erase(k), reference.Erase(k)) << k;
                break;
            case 6:
            {
                // A batch with keys already present and a key twice.
                std::vector<std::pair<std::string, int>> batch = {{k, step}, {key(), step + 1}, {k, step + 2}};
                // The reference goes first because AddAll is handed the moved batch. Add keeps the
                // first value, so an absent k ends up with step, not step + 2.
                for (const auto& [batchKey, value] : batch)
                {
                    reference.Add(batchKey, value);
                }
                map.AddAll(std::move(batch));
                break;
            }
            case 7:
                map.Reserve(map.Size() + static_cast<size_t>(keyPick(random)));
                break;
            default:
                ASSERT_EQ(map.Find(k) != nullptr, reference.Find(k) != nullptr) << k;
                ASSERT_EQ(map.Contains(k), reference.Find(k) != nullptr) << k;
                break;
            }
            // The small run is compared after each of its 48 steps. The large one has 20000 steps
            // and is compared at 0, 997, 1994 and so on, as a full comparison each time would be
            // slow.
            if (keyCount < 100 || step % 997 == 0)
            {
                ExpectSame(map, reference, step);
            }
        }
        ExpectSame(map, reference, steps);
        map.Clear();
        EXPECT_TRUE(map.Empty());
        EXPECT_EQ(map.Find("key-1"), nullptr);
        // A cleared map has to accept and find entries again.
        map.Set("again", 1);
        EXPECT_EQ(*map.Find("again"), 1);
    }
}

TEST(OrderedMapTest, KeysThatDifferOnlyAtTheEndOrAreEmpty)
{
    OrderedMap<int> map;
    // The explicit lengths keep the zero bytes in the keys. Compared as C strings, the third key
    // would equal "" and the fourth "a", and their insertion would be refused as duplicates.
    std::vector<std::string> keys = {"", "a", std::string(1, '\0'), std::string("a\0", 2)};
    for (int i = 0; i < 300; ++i)
    {
        keys.push_back("5f0000000000000000000" + std::to_string(i));
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        ASSERT_TRUE(map.TryEmplace(keys[i], static_cast<int>(i)).second) << i;
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        ASSERT_NE(map.Find(keys[i]), nullptr) << i;
        EXPECT_EQ(*map.Find(keys[i]), static_cast<int>(i)) << i;
    }
    EXPECT_EQ(map.Find("5f00000000000000000003000"), nullptr);
}
