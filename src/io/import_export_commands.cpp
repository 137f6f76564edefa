/*
 * Sorts import and export file names into kinds by their text alone; no file is opened. Both
 * directions test the lower-cased last extension against fixed names and fall through to Unknown.
 * One filter table supplies the export dialog's list as well as the extension added to a bare
 * name, so its order is also the filter numbering. A name without extension has to pass through
 * ExportFileName before ExportKindOf can tell its kind.
 */
#include "io/import_export_commands.h"

#include <QFileInfo>

#include <array>

namespace {

// The extension is stored with its dot because it is appended to the file name as it stands.
struct ExportFilter
{
    const char *name;
    const char *extension;
};

// No library here writes the old binary workbook: filter 4 writes Excel
// 2007 content (the workbook export names the file ".xlsx").
constexpr std::array<ExportFilter, 9> kExportFilters{{
    {"Kernwick project (*.kprj)", ".kprj"},
    {"Kernwick Legacy format (*.kpj)", ".kpj"},
    {"xBase (*.dbf)", ".dbf"},
    {"Excel 2007-2013 (*.xlsx)", ".xls"},
    {"Excel (*.xlsx)", ".xlsx"},
    {"Comma delimited (*.csv)", ".csv"},
    {"Tab delimited (*.tab)", ".tab"},
    {"XML (*.xml)", ".xml"},
    {"Triple-S v1.2 (*.sss)", ".sss"},
}};

// Gives the part after the last dot, without the dot: "Data.old.CSV" gives "csv". A name without a
// dot gives an empty string, which matches no kind below.
QString lastExtension(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

} // namespace

ImportKind ImportKindOf(const QString &fileName)
{
    const QString ext = lastExtension(fileName);
    // Compares the whole extension, so "xls" does not also accept "xlsx"; each spelling has to be
    // listed.
    const auto is = [&ext](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (ext == QLatin1String(n))
                return true;
        return false;
    };
    if (is({"sss", "xml"}))
        return ImportKind::TripleS;
    if (is({"csv", "tab", "dat", "tsv", "txt"}))
        return ImportKind::DelimitedText;
    if (is({"mdb", "db"}))
        return ImportKind::Access;
    if (is({"xls", "xlsx"}))
        return ImportKind::Workbook;
    if (is({"sav"}))
        return ImportKind::Spss;
    if (is({"dta"}))
        return ImportKind::Stata;
    // Kept apart from Unknown so that ImportRefusal can name the file and say that its kind is not
    // supported.
    if (is({"sys", "tol", "dbf", "mmo", "wks", "wk1", "wk3", "wk4", "wk5", "wb1", "wb2", "wq1", "wq2", "wr1", "wr3"}))
        return ImportKind::NotSupported;
    return ImportKind::Unknown;
}

// An empty result means the import may go on, so a new kind without a converter needs its own case
// here.
QString ImportRefusal(const QString &fileName, ImportKind kind)
{
    switch (kind) {
    case ImportKind::NotSupported:
        return QStringLiteral("Cannot import ") + QFileInfo(fileName).fileName()
               + QStringLiteral(": this kind of file is not supported");
    case ImportKind::Unknown: return QStringLiteral("Unknow file extension");
    default: return {};
    }
}

QStringList ExportFilterNames()
{
    QStringList names;
    for (const ExportFilter &f : kExportFilters)
        names << QString::fromLatin1(f.name);
    return names;
}

// Filter numbers start at 1 and the table at 0: "survey" with filter 6 reads entry 5 and becomes
// "survey.csv". "survey.v2" already has the extension "v2" and stays, as does a bare name with a
// filter number outside the table.
QString ExportFileName(const QString &fileName, int filterIndex)
{
    if (!QFileInfo(fileName).suffix().isEmpty() || filterIndex < 1
        || filterIndex > static_cast<int>(kExportFilters.size()))
        return fileName;
    return fileName + QLatin1String(kExportFilters[static_cast<std::size_t>(filterIndex - 1)].extension);
}

ExportKind ExportKindOf(const QString &fileName)
{
    const QString ext = lastExtension(fileName);
    if (ext == QLatin1String("kprj"))
        return ExportKind::Project;
    if (ext == QLatin1String("kpj"))
        return ExportKind::LegacyProject;
    if (ext == QLatin1String("dbf"))
        return ExportKind::XBase;
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx"))
        return ExportKind::Workbook;
    if (ext == QLatin1String("csv"))
        return ExportKind::DelimitedComma;
    if (ext == QLatin1String("tab"))
        return ExportKind::DelimitedTab;
    if (ext == QLatin1String("xml"))
        return ExportKind::Xml;
    if (ext == QLatin1String("sss"))
        return ExportKind::TripleS;
    // No export filter offers this extension, so it is reached only by a name that already carries
    // it.
    if (ext == QLatin1String("sav"))
        return ExportKind::Spss;
    return ExportKind::Unknown;
}
