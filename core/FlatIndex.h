#pragma once

#include <cstdint>
#include <vector>

// The hash of a 64-bit key: the key itself (the index mixes it further).
struct FlatIndexIdentity {
    std::uint64_t operator()(std::uint64_t key) const noexcept { return key; }
};

// An open-addressing hash map from a key to a value, for the connection list's indexes. Hash gives
// a 64-bit value of the key. One flat array of slots with linear probing and backward-shift
// deletion (no tombstones), so a look-up usually costs a single cache miss. A value equal to Empty
// marks a free slot and cannot be stored. Not thread-safe.
template <class Key, class Value, Value Empty, class Hash = FlatIndexIdentity> class FlatIndex final {
public:
    FlatIndex() { m_slots.resize(kMinCapacity); }

    int size() const { return m_count; }

    // The value of key, or Empty.
    Value find(const Key& key) const
    {
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            const Slot& s = m_slots[i];
            if (s.value == Empty)
                return Empty;
            if (s.key == key)
                return s.value;
        }
    }

    // Hints that key will be looked up soon: brings its home slot towards the cache.
    void prefetch(const Key& key) const { __builtin_prefetch(&m_slots[home(key)]); }

    // Sets the value of key (inserting or replacing).
    void set(const Key& key, Value value)
    {
        if (std::size_t(m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            Slot& s = m_slots[i];
            if (s.value == Empty) {
                s = Slot { key, value };
                ++m_count;
                return;
            }
            if (s.key == key) {
                s.value = value;
                return;
            }
        }
    }

    // Removes key; false when it was not there.
    bool erase(const Key& key)
    {
        std::size_t i = home(key);
        for (;; i = (i + 1) & mask()) {
            if (m_slots[i].value == Empty)
                return false;
            if (m_slots[i].key == key)
                break;
        }
        // Backward shift: move later members of the probe run into the hole when their home allows.
        std::size_t hole = i;
        for (std::size_t j = (hole + 1) & mask(); m_slots[j].value != Empty; j = (j + 1) & mask()) {
            const std::size_t h = home(m_slots[j].key);
            const bool movable = hole <= j ? (h <= hole || h > j) : (h <= hole && h > j);
            if (movable) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = Slot {};
        --m_count;
        return true;
    }

    void clear()
    {
        m_slots.assign(kMinCapacity, Slot {});
        m_shift = kMinShift;
        m_count = 0;
    }

    void reserve(int count)
    {
        while (std::size_t(count) * 4 > m_slots.size() * 3)
            grow();
    }

private:
    struct Slot {
        Key key {};
        Value value = Empty;
    };
    static constexpr std::size_t kMinCapacity = 16;
    static constexpr int kMinShift = 64 - 4; // 64 - log2(kMinCapacity): the top bits pick the slot

    std::size_t mask() const { return m_slots.size() - 1; }
    // Fibonacci hashing: the high bits of hash * 2^64/phi pick the slot.
    std::size_t home(const Key& key) const
    {
        return std::size_t((std::uint64_t(Hash {}(key)) * 0x9E3779B97F4A7C15ull) >> m_shift) & mask();
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        --m_shift;
        m_count = 0;
        for (const Slot& s : old)
            if (s.value != Empty)
                set(s.key, s.value);
    }

    std::vector<Slot> m_slots;
    int m_count = 0;
    int m_shift = kMinShift;
};
