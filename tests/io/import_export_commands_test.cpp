/*
 * Checks the choices made before a file is converted: an extension picks a kind, a kind picks the
 * refusal text, and a filter number supplies the extension an export name lacks. The tests pass
 * plain names and compare results; they create none of the files named.
 */
#include "io/import_export_commands.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportKindOf, TheLastExtensionWithoutCaseChoosesTheConverter)
{
    using K = ImportKind;
    // "exports.xml/data.csv" shows that a folder's extension has no say, and "data.csv.bak" that
    // only the last one counts.
    const std::pair<const char *, K> cases[] = {
        {"a.sss", K::TripleS},          {"a.XML", K::TripleS},
        {"a.csv", K::DelimitedText},    {"a.TAB", K::DelimitedText},
        {"a.dat", K::DelimitedText},    {"a.tsv", K::DelimitedText},
        {"a.txt", K::DelimitedText},    {"exports.xml/data.csv", K::DelimitedText},
        {"a.mdb", K::Access},           {"a.DB", K::Access},
        {"a.xls", K::Workbook},         {"a.XLSX", K::Workbook},
        {"a.sav", K::Spss},             {"a.dta", K::Stata},
        {"a.sys", K::NotSupported},     {"a.tol", K::NotSupported},
        {"a.dbf", K::NotSupported},     {"a.mmo", K::NotSupported},
        {"a.wk1", K::NotSupported},     {"a.WR3", K::NotSupported},
        {"a.pdf", K::Unknown},          {"data.csv.bak", K::Unknown},
        {"noextension", K::Unknown},    {"a.xlsm", K::Unknown},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(ImportKindOf(name), kind) << name;
}

TEST(ImportRefusal, NamesTheFileOrTheUnknownExtension)
{
    EXPECT_EQ(ImportRefusal("/d/old.wk1", ImportKind::NotSupported),
              "Cannot import old.wk1: this kind of file is not supported");
    EXPECT_EQ(ImportRefusal("/d/x.pdf", ImportKind::Unknown), "Unknow file extension");
    // An empty text means there is no refusal.
    EXPECT_TRUE(ImportRefusal("/d/x.csv", ImportKind::DelimitedText).isEmpty());
}

TEST(ExportFileName, ANameWithoutExtensionTakesTheFilters)
{
    EXPECT_EQ(ExportFilterNames().size(), 9);
    EXPECT_EQ(ExportFilterNames()[3], "Excel 2007-2013 (*.xlsx)");
    // Filter numbers start at 1 for .kprj, and 0 adds nothing, while the list of names above is
    // indexed from 0.
    EXPECT_EQ(ExportFileName("/d/results", 6), "/d/results.csv");
    EXPECT_EQ(ExportFileName("/d/results", 1), "/d/results.kprj");
    // An extension already present stays as typed, whichever filter is chosen.
    EXPECT_EQ(ExportFileName("/d/results.CSV", 7), "/d/results.CSV");
    EXPECT_EQ(ExportFileName("/d/results", 0), "/d/results");
}

TEST(ExportKindOf, ByTheExtensionWithoutCase)
{
    using K = ExportKind;
    // Unlike on import, comma and tab text are separate kinds here, as are .kprj and .kpj; .xls
    // and .xlsx still share one.
    const std::pair<const char *, K> cases[] = {
        {"r.kprj", K::Project}, {"r.kpj", K::LegacyProject}, {"r.DBF", K::XBase},
        {"r.xls", K::Workbook}, {"r.xlsx", K::Workbook},     {"r.CSV", K::DelimitedComma},
        {"r.tab", K::DelimitedTab}, {"r.xml", K::Xml},       {"r.sss", K::TripleS},
        {"r.sav", K::Spss},     {"r.pdf", K::Unknown},       {"r", K::Unknown},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(ExportKindOf(name), kind) << name;
}

} // namespace
