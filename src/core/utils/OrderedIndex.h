#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace Core::Utils
{

// The lookup side of a container that keeps string-keyed entries in insertion order: open
// addressing (linear probing) over slots that each hold an entry's position + 1 (0 being free)
// beside the high half of its key's hash. The high half picks the slot and is compared before
// an entry's key is read, and it lets the slots grow without reading a key. The container keeps
// the entries; the calls that read keys take `keyAt(position)`, the key of the entry at a
// position. The slots are kept at most half full, so that a lookup that misses ends after a
// probe or two.
template <class Allocator = std::allocator<uint64_t>>
class OrderedIndex
{
public:
    static constexpr size_t NOT_FOUND = static_cast<size_t>(-1);

    // A 64-bit hash of a key, eight bytes at a time, ending with the 64-bit finaliser of
    // MurmurHash3 so that every input bit reaches the low bits the slots are picked by (ids
    // often differ only near their end).
    static uint64_t Hash(std::string_view key)
    {
        const char* p = key.data();
        size_t left = key.size();
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ (left * 0xC2B2AE3D27D4EB4Full);
        while (left >= 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, p, 8);
            hash ^= word * 0x87C37B91114253D5ull;
            hash = ((hash << 27) | (hash >> 37)) * 0x4CF5AD432745937Full;
            p += 8;
            left -= 8;
        }
        if (left > 0)
        {
            uint64_t word = 0;
            std::memcpy(&word, p, left);
            hash ^= word * 0x87C37B91114253D5ull;
        }
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 33;
        hash *= 0xC4CEB9FE1A85EC53ull;
        return hash ^ (hash >> 33);
    }

    // Whether two keys are the same bytes: compared inline a word at a time (the last word
    // overlapping the one before), as keys are short.
    static bool SameKey(std::string_view a, std::string_view b)
    {
        const size_t size = a.size();
        if (size != b.size())
        {
            return false;
        }
        const char* left = a.data();
        const char* right = b.data();
        if (size >= 8)
        {
            for (size_t i = 0; i + 8 < size; i += 8)
            {
                if (Load<uint64_t>(left + i) != Load<uint64_t>(right + i))
                {
                    return false;
                }
            }
            return Load<uint64_t>(left + size - 8) == Load<uint64_t>(right + size - 8);
        }
        if (size >= 4)
        {
            return Load<uint32_t>(left) == Load<uint32_t>(right) &&
                   Load<uint32_t>(left + size - 4) == Load<uint32_t>(right + size - 4);
        }
        for (size_t i = 0; i < size; ++i)
        {
            if (left[i] != right[i])
            {
                return false;
            }
        }
        return true;
    }

    bool Empty() const { return m_slots.empty(); }
    void Clear() { m_slots.clear(); }

    // Whether `count` entries fit without making the slots more than half full.
    bool Fits(size_t count) const { return count * 2 <= m_slots.size(); }

    // Empty slots for `count` entries (a power of two, at least 16, at most half full).
    void Reserve(size_t count) { m_slots.assign(CapacityFor(count), 0); }

    // Room for `count` entries, keeping the entries recorded so far.
    void Grow(size_t count)
    {
        std::vector<uint64_t, Allocator> old(CapacityFor(count), 0);
        old.swap(m_slots);
        for (const uint64_t stored : old)
        {
            if (stored != 0)
            {
                Place(stored);
            }
        }
    }

    // Slots for the first `count` entries, all added again from their keys, with room for
    // `room` entries in all (at least `count`).
    template <class KeyAt>
    void Rebuild(size_t count, KeyAt keyAt, size_t room = 0)
    {
        Reserve(room > count ? room : count);
        for (size_t position = 0; position < count; ++position)
        {
            Add(position, Hash(keyAt(position)));
        }
    }

    // The position of the entry with the key, or NOT_FOUND. The slots must not be empty.
    template <class KeyAt>
    size_t Find(std::string_view key, uint64_t hash, KeyAt keyAt) const
    {
        const size_t mask = m_slots.size() - 1;
        const uint64_t tag = Tag(hash);
        for (size_t slot = Home(tag, mask);; slot = (slot + 1) & mask)
        {
            const uint64_t stored = m_slots[slot];
            if (stored == 0)
            {
                return NOT_FOUND;
            }
            if ((stored & TAG_MASK) != tag)
            {
                continue;
            }
            const size_t position = static_cast<size_t>(stored & POSITION_MASK) - 1;
            if (SameKey(keyAt(position), key))
            {
                return position;
            }
        }
    }

    // Records the entry at `position`; the slots must have room (Fits).
    void Add(size_t position, uint64_t hash) { Place(Tag(hash) | static_cast<uint64_t>(position + 1)); }

private:
    template <class Word>
    static Word Load(const char* bytes)
    {
        Word word = 0;
        std::memcpy(&word, bytes, sizeof(Word));
        return word;
    }

    static constexpr uint64_t POSITION_MASK = 0xFFFFFFFFull;
    static constexpr uint64_t TAG_MASK = ~POSITION_MASK;

    static uint64_t Tag(uint64_t hash) { return hash & TAG_MASK; }
    static size_t Home(uint64_t tag, size_t mask) { return static_cast<size_t>(tag >> 32) & mask; }

    static size_t CapacityFor(size_t count)
    {
        size_t capacity = 16;
        while (capacity < count * 2)
        {
            capacity *= 2;
        }
        return capacity;
    }

    void Place(uint64_t stored)
    {
        const size_t mask = m_slots.size() - 1;
        size_t slot = Home(stored & TAG_MASK, mask);
        while (m_slots[slot] != 0)
        {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = stored;
    }

    std::vector<uint64_t, Allocator> m_slots;
};

} // namespace Core::Utils
