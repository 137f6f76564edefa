#pragma once
// The in-memory order "MAIN": a key and a condition evaluated once per record
// into typed arrays, and the record numbers the condition admits sorted by
// (key, record number). An edit moves one entry. Internal to the engine.
#include "platform/xbase/expression.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xbase::detail {

class TableImpl;

class Order
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The key must not be of the Other type, the condition must be logical.
    Order(TableImpl &table, Expression key, std::optional<Expression> condition, bool descending);
    // An order of the given records only (in place of a condition); records
    // appended later are not in it.
    Order(TableImpl &table, Expression key, std::vector<uint32_t> records);
    // The same with the keys read already: keys[r - 1] and nulls[r - 1] are
    // what the key (a plain numeric, date or logical field) gives for each
    // listed record r, none of them deleted. The build then reads no record.
    Order(TableImpl &table, Expression key, std::vector<uint32_t> records, std::vector<double> keys,
          std::vector<uint8_t> nulls);

    // Evaluates every record and sorts. False when the progress callback
    // asked to stop; throws Error when an evaluation fails.
    bool build();

    const std::string &keyText() const { return m_key.text(); }
    std::string conditionText() const { return m_condition ? m_condition->text() : std::string(); }
    bool descending() const { return m_descending; }

    std::size_t size() const { return m_entries.size(); }
    uint32_t at(std::size_t i) const { return m_entries[i]; }
    bool contains(uint32_t r) const { return r >= 1 && r <= m_in.size() && m_in[r - 1]; }
    std::size_t positionOf(uint32_t r) const;
    // The first position whose record does not sort before r.
    std::size_t lowerBound(uint32_t r) const;

    // Record r was written (r may be a new last record).
    void update(uint32_t r);
    // Record r was deleted.
    void remove(uint32_t r);

    // A record and its numeric key, as the sort of a build takes them.
    struct Pair
    {
        double key;
        uint32_t rec;
    };

private:
    enum class KeyKind { Recno, Number, Text };
    // Sorts large lists of pairs (given in record order) by key, equal keys
    // in record order, in linear time; false leaves them to the caller.
    // Sorted pairs keep their records only, not their keys.
    static bool sortByRadix(std::vector<Pair> &pairs, bool descending);
    void evaluate(uint32_t r, const uint8_t *rec);
    bool less(uint32_t a, uint32_t b) const;
    void grow(uint32_t r);

    TableImpl &m_table;
    Expression m_key;
    std::optional<Expression> m_condition;
    std::vector<uint8_t> m_members; // the explicit record list, when given
    std::vector<uint32_t> m_list;   // ... its records in ascending order
    bool m_given = false;            // ... and its keys, given in m_numbers and m_null
    bool m_explicit = false;
    bool m_descending = false;
    KeyKind m_kind = KeyKind::Number;
    std::vector<double> m_numbers;
    std::vector<std::string> m_texts;
    std::vector<uint8_t> m_null;
    std::vector<uint8_t> m_in;
    std::vector<uint32_t> m_entries;
};

} // namespace xbase::detail
