/*
 * Turns dialog options into the numbered configuration lines of MVSP, writes the cases as its data
 * file, and builds its switches. SetMvspFields fills a MvspConfig from the options,
 * MvspConfigLines lays it out as text and WriteMvspConfig saves it. WriteMvspDataFile walks the
 * table with the callbacks in MvspDataSpec and writes the lines through a scratch file. MvspRecord
 * holds one configuration for the whole process, so settings of one analysis stay in it until
 * another call overwrites them.
 */
#include "stats/more/mvsp_bridge.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/file_helpers.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "platform/codepage.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Smallest width of the first header line, without its line end.
constexpr int kDataHeaderWidth = 50;

QString boolText(bool b)
{
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

// The transformation line: MVSP reads 6 as "none", never 0.
int transformationCode(int item)
{
    return item <= 0 ? 6 : item;
}

// The number an edit holds, or why it holds none.
bool editNumber(const OptionSet &options, const char *name, double &value, QString &error)
{
    // On failure the value is left untouched and the error quotes the caption without its "&"
    // mark, or the control's name when it has no caption.
    const QString text = options.text(QLatin1String(name));
    const double v = StrToValue(text);
    if (v == SystemMissingValue || !std::isfinite(v)) {
        QString caption = options.controlCaption(QLatin1String(name));
        caption.remove(QLatin1Char('&'));
        error = QStringLiteral("Not a number in \"%1\": \"%2\"").arg(caption.isEmpty() ? QString::fromLatin1(name) : caption, text);
        return false;
    }
    value = v;
    return true;
}

// The minimum eigenvalue: the three rules are codes MVSP knows, "Enter
// value" the number typed.
bool minEigenOf(const OptionSet &options, double &value, QString &error)
{
    switch (options.item(QStringLiteral("MINEIGEN"))) {
    case 0: value = -99997; return true;
    case 1: value = -99999; return true;
    case 2: value = -99998; return true;
    default: return editNumber(options, "MinValue", value, error);
    }
}

// Stops at the first bad number, so the error names one edit. The minimum eigenvalue may be stored
// by then, which is harmless because the caller passes a working copy.
bool eigenFields(const OptionSet &options, MvspConfig &c, QString &error)
{
    return minEigenOf(options, c.minEigen, error) && editNumber(options, "Accuracy", c.accuracy, error);
}

// QSaveFile writes to a temporary file, so an existing file stays as it was when opening or
// writing fails. The reason is filled by the commit step alone; if it is empty, the file's own
// error text is used.
bool writeLines(const QString &fileName, const std::string &bytes, MvspWriteResult &result)
{
    QSaveFile file(fileName);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())
        || !platform::CommitSafely(file, &reason)) {
        result.error = QStringLiteral("Cannot write %1: %2")
                           .arg(QDir::toNativeSeparators(fileName), reason.isEmpty() ? file.errorString() : reason);
        return false;
    }
    return true;
}

// Adds to the count rather than setting it, so one total covers a whole file.
void addAnsi(std::string &bytes, const QString &text, std::size_t &replaced)
{
    const codepage::Encoded enc = codepage::encode(text.toStdString());
    replaced += enc.unencodable;
    bytes += enc.bytes;
}

} // namespace

// Created on the first call with the current folder of that moment. Callers get a reference, so a
// change made through it is seen by all later callers.
MvspConfig &MvspRecord()
{
    static MvspConfig record = [] {
        MvspConfig c;
        c.workFolder = QDir::currentPath() + QLatin1Char('/');
        return c;
    }();
    return record;
}

// Gives a fixed width of 23 characters: a blank or minus, 14 decimals and a signed exponent of
// four digits. 0.005 becomes " 5.00000000000000E-0003". Infinity and NaN are written as 0.
QString MvspRealText(double x)
{
    if (!std::isfinite(x))
        x = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14E", x);
    QString s = QString::fromLatin1(buffer);
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    QString mantissa = s.left(e);
    const QChar sign = s.at(e + 1);
    QString exponent = s.mid(e + 2);
    // printf gives two or three exponent digits, so "03" becomes "0003" and "308" becomes "0308".
    exponent = exponent.rightJustified(4, QLatin1Char('0'));
    if (!mantissa.startsWith(QLatin1Char('-')))
        mantissa.prepend(QLatin1Char(' '));
    return mantissa + QLatin1Char('E') + sign + exponent;
}

// A setting is known by its line number alone, so adding or dropping one entry shifts all that
// follow. The result must stay at 70 lines; the numbers at the right help to check that.
QStringList MvspConfigLines(const MvspConfig &c)
{
    const auto n = [](int v) { return QString::number(v); };
    QStringList l;
    // A folder longer than the limit is cut here, so callers need a folder that fits.
    l << c.workFolder.left(kMvspFolderLimit) << ".MVS" << ".MVD" << ".OUT" << ".OT2";  // 1-5
    l << MvspRealText(c.minEigen);                                                  // 6
    l << "7" << "1" << "7" << "2" << "7" << "1";                                    // 7-12
    // The empty entries still take a line each and can't be left out.
    l << "" << ".PLG" << ".ORD" << "" << "";                                        // 13-17
    l << MvspRealText(c.accuracy);                                                  // 18
    l << "80" << "11" << "4" << "11" << "4" << "2" << "-1";                         // 19-25
    // A code already set to 6 passes through unchanged. The call matters for a record that was not
    // filled by SetMvspFields.
    l << n(transformationCode(c.transformation)) << n(c.weighting) << "3";          // 26-28
    l << n(c.coefficient) << "4" << n(c.clusterMethod);                             // 29-31
    l << n(c.diversityIndex) << n(c.diversityLog);                                  // 32-33
    l << "T" << "T" << "T" << "F" << "T" << "F";                                    // 34-39
    l << boolText(c.center) << boolText(c.standardize);                             // 40-41
    l << boolText(c.plot) << boolText(c.graphicPlot) << boolText(c.transpose);      // 42-44
    l << "T" << boolText(c.randomize);                                              // 45-46
    l << boolText(c.outputTree) << boolText(c.outputOrder) << boolText(c.constrain);  // 47-49
    l << "F" << "F" << "F" << "F";                                                  // 50-53
    l << MvspRealText(0.005) << "1" << "2";                                         // 54-56
    l << "1" << "1" << "1" << "1" << "1";                                           // 57-61
    l << boolText(c.reciprocalAveraging) << boolText(c.detrend) << n(c.cycles);    // 62-64
    l << n(c.segments) << boolText(c.downweight);                                   // 65-66
    l << MvspRealText(18) << MvspRealText(25) << "F" << "2";                        // 67-70
    return l;
}

// Works on a copy and assigns it at the end, so an error text returned midway leaves the caller's
// configuration as it was. An empty result means success. Fields that the chosen analysis doesn't
// use keep their former values.
QString SetMvspFields(MvspAnalysis analysis, const OptionSet &o, MvspConfig &config)
{
    MvspConfig c = config;
    QString error;
    const auto on = [&o](const char *name) { return o.checked(QLatin1String(name)); };
    const auto item = [&o](const char *name) { return o.item(QLatin1String(name)); };
    c.workFolder = MvspWorkFolder;
    c.transpose = on("TransposeData");
    switch (analysis) {
    case MvspAnalysis::Cluster: {
        c.transformation = item("Transformation");
        // List items count from 0 and the codes from 1. Item 4 therefore gives cluster method 5
        // and forces coefficient 1, whatever the coefficient list says.
        const bool minimumVariance = item("ClusterMethod") == 4;
        // Minimum variance works on Euclidean distances only.
        c.coefficient = minimumVariance ? 1 : item("Coefficient") + 1;
        c.clusterMethod = item("ClusterMethod") + 1;
        c.plot = on("Dendogram");
        c.graphicPlot = false;
        // A constrained clustering keeps the given order of cases, so random input order is
        // switched off even when it is ticked.
        c.randomize = on("Randomize") && !on("ConstrainCluster");
        c.outputTree = on("OutputTree");
        c.outputOrder = on("OutputOrder");
        c.constrain = on("ConstrainCluster");
        break;
    }
    case MvspAnalysis::Correspondence:
        if (!eigenFields(o, c, error))
            return error;
        c.transformation = item("Transformation");
        c.weighting = item("Weigthing");
        c.plot = on("Scattergram");
        c.graphicPlot = false;
        c.reciprocalAveraging = on("Algorithm_RA");
        c.detrend = on("Detrend2");
        c.cycles = int(o.value(QStringLiteral("Cycles")));
        // The control's value is an offset: 0 means 4 segments, 3 means 7.
        c.segments = int(o.value(QStringLiteral("NbSegment"))) + 4;
        c.downweight = on("Downweight");
        break;
    case MvspAnalysis::PrincipalCoordinates:
        if (!eigenFields(o, c, error))
            return error;
        c.transformation = item("Transformation");
        c.coefficient = item("Coefficient") + 1;
        c.plot = on("CoordinatePlot");
        c.graphicPlot = false;
        break;
    case MvspAnalysis::PrincipalComponents:
        if (!eigenFields(o, c, error))
            return error;
        c.transformation = item("Transformation");
        c.center = on("CenterData");
        c.standardize = on("StandardizeData");
        c.plot = on("AxisPlot");
        // Graphic resolution counts only together with the plot itself.
        c.graphicPlot = on("AxisPlot") && on("Resolution_Graphic");
        break;
    case MvspAnalysis::Diversity:
        c.diversityIndex = item("Coefficient");
        // The same two lists serve another purpose here: the coefficient item is stored without
        // adding 1, while the transformation item sets the log code and leaves the transformation
        // field alone.
        c.diversityLog = item("Transformation") + 1;
        break;
    }
    c.transformation = transformationCode(c.transformation);
    config = c;
    return {};
}

// Builds the whole text in memory first. On failure the error is set and ok stays false; the count
// of replaced characters is filled either way.
MvspWriteResult WriteMvspConfig(const MvspConfig &config, const QString &fileName)
{
    MvspWriteResult result;
    std::string bytes;
    for (const QString &line : MvspConfigLines(config)) {
        addAnsi(bytes, line, result.replaced);
        bytes += "\r\n";
    }
    result.ok = writeLines(fileName, bytes, result);
    return result;
}

// Blanks separate the columns, so those inside a label become underscores: "case 12" is written as
// "case_12" and remains one column.
QString MvspCaseLine(const QString &label, const std::vector<double> &values)
{
    QString line = label;
    line.replace(QLatin1Char(' '), QLatin1Char('_'));
    line += QLatin1Char(' ');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(' ');
        line += CompactNumberText(values[i]);
    }
    return line;
}

// A stop ends the pass over the table but not the writing: the lines collected so far are saved
// with a matching count. So ok and stopped can both be true, and a caller that needs all cases
// must test both.
MvspWriteResult WriteMvspDataFile(xbase::Table &table, const MvspDataSpec &spec, const QString &fileName)
{
    MvspWriteResult result;
    const auto fail = [&result, &fileName](const QString &reason) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), reason);
        return result;
    };
    SetProgressTask(QStringLiteral("Saving data file"));
    // The header counts the lines, known only at the end: the lines go to
    // a scratch file first.
    QTemporaryFile scratch;
    if (!scratch.open())
        return fail(scratch.errorString());
    std::string bytes;
    bool written = true;
    // After one failed write nothing more is written to the scratch file, and the loop over the
    // table ends at its next test.
    const auto flush = [&] {
        written = written && scratch.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        bytes.clear();
    };

    using Clock = std::chrono::steady_clock;
    auto lastShown = Clock::now();
    std::int64_t unit = 0;
    std::vector<double> values(spec.fields.size());
    try {
        for (table.first(); !table.eof() && written; table.next()) {
            if (StopRequested) {
                result.stopped = true;
                break;
            }
            // The callbacks get no record, so they are called while the table stands on the one in
            // question. An unset test accepts every record, and an unset weight counts as 1.
            if (spec.valid && !spec.valid())
                continue;
            const int weight = spec.weight ? spec.weight() : 1;
            if (weight <= 0)
                continue;
            // Read once per record; all its copies share these values.
            for (std::size_t i = 0; i < spec.fields.size(); ++i)
                values[i] = spec.value(spec.fields[i]);
            // A weight of 3 makes three units, numbered on across records. Without a replication
            // count each gives one line; with counts 0, 2 and 1 the first unit is dropped and the
            // second written twice. Labels follow the lines written, not the units.
            for (int w = 0; w < weight; ++w) {
                ++unit;
                const int copies = spec.replicationCount ? spec.replicationCount(unit) : 1;
                for (int k = 0; k < copies; ++k) {
                    ++result.lineCount;
                    const QString label =
                        spec.label ? spec.label(result.lineCount) : QString::number(result.lineCount);
                    addAnsi(bytes, MvspCaseLine(label, values), result.replaced);
                    bytes += "\r\n";
                }
            }
            // Keeps memory use low on large tables by emptying the buffer once it passes one
            // megabyte.
            if (bytes.size() > (1 << 20))
                flush();
            if (!spec.replicationCount && Clock::now() - lastShown >= std::chrono::milliseconds(500)) {
                ShowCaseCount(result.lineCount);
                lastShown = Clock::now();
            }
        }
        table.first();
    } catch (const std::exception &e) {
        // The target file has not been opened yet, so an exception from the table or a callback
        // leaves it unchanged.
        return fail(QString::fromUtf8(e.what()));
    }
    flush();
    if (!written)
        return fail(scratch.errorString());

    // For 120 lines and 5 variables this gives "*L 120 5 Data from TOLVARA file", 31 characters,
    // to which 19 blanks are added.
    std::string head = "*L " + std::to_string(result.lineCount) + ' ' + std::to_string(spec.fields.size())
                       + " Data from TOLVARA file";
    // padded, never cut: a cut count would be a wrong count
    if (head.size() < std::size_t(kDataHeaderWidth))
        head.append(kDataHeaderWidth - head.size(), ' ');
    head += "\r\n";
    for (const QString &name : spec.names) {
        addAnsi(head, name, result.replaced);
        head += ' ';
    }
    head += "\r\n";

    QSaveFile file(fileName);
    written = file.open(QIODevice::WriteOnly) && file.write(head.data(), qint64(head.size())) == qint64(head.size());
    // Writing left the scratch file at its end, so it must be rewound before the lines are copied
    // behind the header.
    scratch.seek(0);
    while (written && !scratch.atEnd()) {
        const QByteArray chunk = scratch.read(1 << 20);
        written = file.write(chunk) == chunk.size();
    }
    QString reason;
    // The target is replaced at the commit; returning before it discards the new content.
    if (!written || !platform::CommitSafely(file, &reason))
        return fail(reason.isEmpty() ? file.errorString() : reason);
    result.ok = true;
    return result;
}

QStringList MvspArguments(MvspAnalysis analysis)
{
    const char *sw = "/CLU";
    switch (analysis) {
    case MvspAnalysis::Cluster: sw = "/CLU"; break;
    case MvspAnalysis::Correspondence: sw = "/COR"; break;
    case MvspAnalysis::PrincipalCoordinates: sw = "/PCO"; break;
    case MvspAnalysis::PrincipalComponents: sw = "/PCA"; break;
    case MvspAnalysis::Diversity: sw = "/DIV"; break;
    }
    return {QStringLiteral("/TOL"), QLatin1String(sw)};
}

// With no folder set, the bare name would point into the current directory, so nothing is deleted.
// The name is joined directly, so the folder must end with a separator.
void DeleteMvspResultFiles()
{
    if (!MvspWorkFolder.isEmpty())
        ForceDeleteFile(FindFileNoCase(MvspWorkFolder + QStringLiteral("TOL2MVSP.OUT")));
}
