#pragma once
// The distinct values of a column in order of first appearance, found
// through a hash of the value: the frequency table and the group table of
// the one-way analysis count a million cases over thousands of values, where
// a search through the rows would cost thousands of comparisons a case.
//
// Values are equal when they compare equal: -0.0 is the value 0.0. NaN is
// never stored by the readers (it reads as missing) and is not looked up.
#include <cstdint>
#include <cstring>
#include <vector>

class DistinctValueIndex
{
public:
    // At most `limit` distinct values are kept.
    explicit DistinctValueIndex(int limit) : m_limit(limit)
    {
        std::size_t size = 16;
        while (size < std::size_t(limit) * 2 + 2)
            size *= 2;
        m_slots.assign(size, Slot{0.0, -1});
        m_mask = size - 1;
        m_values.reserve(std::size_t(limit));
        m_direct.assign(std::size_t(kDirectValues), 0);
    }

    // The 0-based position of x among the values, x added when it is new;
    // -1 when it is new and `limit` values are kept already. A whole code
    // seen before (the most frequent call by far) costs a few instructions
    // here; the rest is out of line.
    int findOrAdd(double x)
    {
        if (x >= 0 && x < double(kDirectValues)) {
            // whole codes 0..4095 sit in a plain array: no hashing
            const int i = int(x);
            if (double(i) == x) {
                const int d = m_direct[std::size_t(i)];
                return d > 0 ? d - 1 : addDirect(i);
            }
        }
        return findHashed(x);
    }

    int size() const { return int(m_values.size()); }
    const std::vector<double> &values() const { return m_values; }

private:
    // A whole code 0..4095 not seen before (-0.0 folds into 0.0).
    [[gnu::noinline]] int addDirect(int i)
    {
        if (int(m_values.size()) >= m_limit)
            return -1;
        m_values.push_back(double(i));
        m_direct[std::size_t(i)] = int(m_values.size());
        return int(m_values.size()) - 1;
    }

    [[gnu::noinline]] int findHashed(double x)
    {
        if (x == 0)
            x = 0.0;  // -0.0 folds into 0.0
        if (m_last >= 0 && m_values[std::size_t(m_last)] == x)
            return m_last;
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        std::size_t slot = std::size_t(mix(bits)) & m_mask;
        for (;;) {
            // the value sits in its slot: one memory access per probe
            const Slot &s = m_slots[slot];
            if (s.at < 0)
                break;
            if (s.value == x)
                return m_last = s.at;
            slot = (slot + 1) & m_mask;
        }
        if (int(m_values.size()) >= m_limit)
            return -1;
        const int at = int(m_values.size());
        m_values.push_back(x);
        m_slots[slot] = Slot{x, at};
        return m_last = at;
    }

    static std::uint64_t mix(std::uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

    struct Slot
    {
        double value;
        int at;  // position in m_values, -1: empty
    };
    static constexpr int kDirectValues = 4096;

    int m_limit;
    int m_last = -1;
    std::size_t m_mask = 0;
    std::vector<Slot> m_slots;
    std::vector<double> m_values;
    std::vector<int> m_direct;  // position + 1 of the whole value i, 0 none
};
