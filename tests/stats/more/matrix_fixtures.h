#pragma once
// Small tables for the matrix engines, made with the table engine.
//
// Fixture M (12 cases; V2 missing in case 10): four variables, one of
// them with a missing value, so that pairwise and listwise deletion
// differ. Fixture S (11 cases; I4 missing in case 7): five items of a
// scale.
#include "test_data_table.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

// A table of DOUBLE columns from value lists (NAN: an empty cell).
inline std::unique_ptr<TestDataTable> makeColumns(const std::vector<const char *> &names,
                                                  const std::vector<std::vector<double>> &columns)
{
    std::string definition;
    for (const char *name : names)
        definition += std::string(definition.empty() ? "" : ";") + name + ",DOUBLE,8,2,NULL";
    auto t = std::make_unique<TestDataTable>(definition);
    const std::size_t rows = columns.empty() ? 0 : columns.front().size();
    for (std::size_t r = 0; r < rows; ++r) {
        t->table.append();
        for (std::size_t c = 0; c < names.size(); ++c)
            if (!std::isnan(columns[c][r]))
                t->table.setValue(t->field(names[c]), N(columns[c][r]));
        t->table.post();
    }
    return t;
}

inline std::unique_ptr<TestDataTable> fixtureM()
{
    return makeColumns({"V1", "V2", "V3", "V4"},
                       {{3, 3, 5, 5, 6, 5, 3, 6, 4, 1, 3, 2},
                        {4, 4, 3, 5, 5, 6, 1, 6, 6, NAN, 4, 1},
                        {7.4, 9.7, 8.4, 4.6, 7.2, 5.5, 6.8, 7.8, 7.2, 8.8, 6.6, 9.6},
                        {1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2}});
}

inline std::unique_ptr<TestDataTable> fixtureS()
{
    return makeColumns({"I1", "I2", "I3", "I4", "I5"},
                       {{4, 3, 5, 2, 4, 3, 5, 4, 2, 3, 4},
                        {3, 3, 4, 2, 5, 2, 4, 4, 1, 3, 5},
                        {4, 2, 5, 3, 4, 3, 5, 3, 2, 2, 3},
                        {5, 3, 4, 2, 4, 2, NAN, 5, 2, 3, 4},
                        {3, 2, 5, 1, 5, 3, 4, 4, 2, 3, 4}});
}

inline std::vector<int> fieldsOf(const TestDataTable &t, std::initializer_list<const char *> names)
{
    std::vector<int> fields;
    for (const char *n : names)
        fields.push_back(t.field(n));
    return fields;
}
