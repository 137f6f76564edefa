#pragma once
// The set-up the benchmarks share: the record count of the command line, a
// scratch folder in $TMPDIR, the generator of the tables' values, the
// dictionary of a table made here, and a started state kept in the scratch
// folder.
#include "analysis/analysis_data.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

// The first argument as a count, `fallback` without one.
inline std::uint32_t countArgument(int argc, char **argv, std::uint32_t fallback)
{
    return argc > 1 ? std::uint32_t(std::atol(argv[1])) : fallback;
}

// A new folder "<name>-XXXXXX" in the temporary folder.
inline std::string scratchFolder(const char *name)
{
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    return ::mkdtemp(templ.data());
}

// The next state of the tables' linear congruential generator.
inline std::uint64_t nextRandom(std::uint64_t &seed)
{
    return seed = seed * 6364136223846793005ull + 1442695040888963407ull;
}

// The definitions of `count` double fields F1, F2 ... of the given width
// and decimals, each followed by ";".
inline std::string doubleFieldDefinitions(int count, const char *widthAndDecimals = "8,3")
{
    std::string defs;
    for (int f = 1; f <= count; ++f)
        defs += "F" + std::to_string(f) + ",DOUBLE," + widthAndDecimals + ",NULL;";
    return defs;
}

// A new table at `path` of `records` records, whose first `filled` fields
// take value(field, seed) after one step of the generator each (seed 42);
// an empty value leaves the cell NULL.
template <class ValueOf>
void writeGeneratedTable(const std::string &path, const std::string &definitions, std::uint32_t records,
                         int filled, ValueOf value)
{
    xbase::Table::create(path, definitions);
    xbase::Table t;
    t.open(path);
    std::uint64_t seed = 42;
    for (std::uint32_t r = 0; r < records; ++r) {
        t.append();
        for (int f = 0; f < filled; ++f) {
            nextRandom(seed);
            if (const std::optional<double> v = value(f, seed))
                t.setNumber(f, *v);
        }
        t.post();
    }
    t.close();
}

// A variable of every field of `table` appended to VarInfoList, with the
// field's own decimals or the ones given.
inline void describeFields(const xbase::Table &table, std::optional<int> decimals = std::nullopt)
{
    for (const xbase::Field &f : table.fields())
        VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f),
                                           decimals.value_or(f.decimals)));
}

// `table` opened read-only from `path` as the analyses' table, with a fresh
// dictionary of its fields (their own decimals or the ones given).
inline void openAnalysisTable(xbase::Table &table, const std::string &path, std::optional<int> decimals = std::nullopt)
{
    table.open(path, true);
    VarInfoList.clear();
    describeFields(table, decimals);
    SetAnalysisTable(&table);
}

// The started state with its home, settings and data folders in `dir`;
// FinaliseStartupState() ends it.
inline void startStateIn(const std::string &dir)
{
    qputenv("HOME", QByteArray::fromStdString(dir));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/config"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir + "/data"));
    InitialiseStartupState(QString::fromStdString(dir + "/program/"), QString::fromStdString(dir + "/etc/"));
}
