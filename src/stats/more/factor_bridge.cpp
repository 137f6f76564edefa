/*
 * Runs a factor analysis in an external program that exchanges plain files with this one in
 * UserWorkFolder. RunEFA clears old work files, has WriteEfaDataFile write the chosen variables of
 * the valid cases, and starts the program with the switches EfaCommandText builds from the
 * options. It then appends the listing to the page and hands score files to GetFactorScore. The
 * work files are deleted last, because each of these steps reads them. Case weights, the
 * resampling state and the stop flag are read from shared state.
 */
#include "stats/more/factor_bridge.h"

#include "analysis/analysis_data.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/factor_scores.h"
#include "data/variable_info.h"
#include "platform/codepage.h"
#include "platform/safe_write.h"
#include "platform/xbase/table.h"
#include "stats/core/resampling_state.h"

#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

// Minimum width of the counts line at the top of the data file, without its line end.
constexpr std::size_t kHeaderWidth = 10;
const QLatin1String kKeepSwitch("/XTEMP");

QString workFile(const char *name)
{
    QString folder = UserWorkFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(name);
}

// Removes just the names listed in EfaWorkFiles, so a new work file has to be added there to be
// cleaned up. Names are matched without regard to case.
void deleteWorkFiles()
{
    for (const QString &name : EfaWorkFiles())
        ForceDeleteFile(FindFileNoCase(workFile(name.toLatin1().constData())));
}

// Cuts the fraction towards zero, so 3.9 gives "3". Going through an integer also avoids the
// exponent form: QString::number on the double 1000000 would give "1e+06".
QString integerText(double value)
{
    return QString::number(static_cast<long long>(value));
}

// "/EFA": the table, the listing and the correlations kept beside the
// user's listings, named after the project and the analysis.
void copyForEfaSwitch(const OptionSet &o)
{
    QString folder = ListingDirectory();
    if (folder.isEmpty())
        folder = UserWorkFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString base = QFileInfo(ProjectFileName).completeBaseName() + QLatin1Char(' ') + o.text("TypeOfAnalysis") +
                   QLatin1Char(' ') + o.text("CommEstimate") + QLatin1Char(' ') +
                   integerText(o.value("NumberOfFactors"));
    // A slash in an option text would otherwise be taken as a folder separator in the target path.
    // Only the name is changed, before the folder is put in front.
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    const struct
    {
        const char *from, *extension;
    } copies[] = {{"TOL2EFA.RVS", ".TAB"}, {"TOL2EFA.LIS", ".TXT"}, {"TOL2EFA.COR", ".COR"}};
    for (const auto &c : copies) {
        // A file the program did not write is passed over, and the others are still copied.
        const QString source = FindFileNoCase(workFile(c.from));
        if (QFileInfo::exists(source))
            CopyFileOver(source, folder + base + QLatin1String(c.extension));
    }
}

} // namespace

// Builds the switches in a fixed order as one string, which EfaArguments later cuts at blanks. The
// data file is named without a folder, so the text is meaningful only for a program working in
// UserWorkFolder.
QString EfaCommandText(const OptionSet &o)
{
    QString s = QStringLiteral("TOL2EFA.DAT ");
    if (o.checked("QTYPE"))
        s += o.checked("QTYPE2") ? QStringLiteral(" -A") + o.text("QValue") : QStringLiteral(" -Q");
    if (o.checked("Heywood"))
        s += QStringLiteral(" -H ");
    switch (o.item("TypeOfAnalysis")) {
    case 1:
        s += QStringLiteral("-TI");
        break;
    case 2: {
        s += QStringLiteral("-TF");
        const int estimate = o.item("CommEstimate");
        // Items 0, 1 and 2 give -E1, -EC and -ES; with another index, such as -1 for no selection,
        // no estimate switch is added.
        if (estimate >= 0 && estimate <= 2)
            s += QLatin1String(estimate == 0 ? " -E1" : estimate == 1 ? " -EC" : " -ES");
        break;
    }
    default:
        break;
    }
    // This switch depends on the field being enabled, not on a check box.
    if (o.isEnabled("MaxIter"))
        s += QStringLiteral(" -I") + integerText(o.value("MaxIter"));
    // The text is passed as typed, since integerText would cut a fraction: 1.5 would become 1.
    if (o.checked("Label3"))
        s += QStringLiteral(" -M") + o.text("MinimumEigenValue").trimmed();
    if (o.checked("Label2"))
        s += QStringLiteral(" -N") + integerText(o.value("NumberOfFactors"));
    if (o.checked("Varimax"))
        s += QStringLiteral(" -R");
    if (o.checked("Weights") || o.checked("SaveFactor"))
        s += QStringLiteral(" -S");
    if (o.checked("UnrotatedSolution"))
        s += QStringLiteral("U");
    if (o.checked("FactorScores"))
        s += QStringLiteral(" -PS ");
    s += QStringLiteral(" -PM-");
    // From here the test is reversed: a switch ending in "-" is added when its box is not checked.
    if (!o.checked("Correlations"))
        s += QStringLiteral(" -PC-");
    if (!o.checked("ScreePlot"))
        s += QStringLiteral(" -PP-");
    if (!o.checked("UnrotatedSolution"))
        s += QStringLiteral(" -PU-");
    if (!o.checked("RotatedSolution"))
        s += QStringLiteral(" -PR-");
    if (!o.checked("Weights"))
        s += QStringLiteral(" -PW-");
    s += QStringLiteral(" -c -Z3") + QStringLiteral(" -v") + QStringLiteral(" -W") +
         integerText(o.value("NumberOfFactors"));
    return s;
}

// Empty parts are dropped because some pieces bring a blank on both sides: "TOL2EFA.DAT  -H -TI"
// gives three arguments, not four.
QStringList EfaArguments(const OptionSet &options)
{
    return EfaCommandText(options).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The file holds a counts line, a line of names, and then all cases one after another on a single
// line. The body is collected in memory because the counts line comes first but the number of
// cases is known only after the pass. A stop request still saves the cases read so far and returns
// ok, so callers must test stopped as well as ok. If reading the table throws, nothing is written.
EfaDataResult WriteEfaDataFile(const QString &path, const std::vector<int> &fields, const QStringList &names)
{
    EfaDataResult result;
    const QString fileName = QFileInfo(path).fileName();
    std::string body;
    for (const QString &name : names) {
        const codepage::Encoded enc = codepage::encode(name.toStdString());
        // Counts characters the code page cannot hold. For cells this happens once per record,
        // however many copies of the record are written.
        result.replaced += enc.unencodable;
        body += enc.bytes;
        body += ' ';
    }
    body += "\r\n";
    std::string entry;
    std::int64_t unit = 0;
    auto lastShown = std::chrono::steady_clock::now();
    try {
        xbase::Table &table = RequireAnalysisTable();
        for (table.first(); !table.eof(); table.next()) {
            if (StopRequested) {
                result.stopped = true;
                break;
            }
            const int weight = GetCaseWeight();
            // Records skipped here do not advance unit, so case units are numbered over the valid,
            // weighted records only.
            if (weight <= 0 || !IsCaseValidListwise())
                continue;
            entry = std::to_string(table.recno());
            for (int f : fields) {
                std::string cell = table.getText(f);
                // A line end or tab inside a cell would break up the single data line. Replacing
                // single bytes is harmless in UTF-8, where these codes never occur inside a longer
                // character.
                for (char &c : cell)
                    if (c == '\r' || c == '\n' || c == '\t')
                        c = ' ';
                const QString text = QString::fromStdString(cell).trimmed();
                const codepage::Encoded enc = codepage::encode(text.toStdString());
                result.replaced += enc.unencodable;
                entry += ' ';
                entry += enc.bytes;
            }
            // The closing blank separates this case from the next. Record 7 with cells 1.5 and 2
            // gives "7 1.5 2 ", and a weight of 3 writes that three times.
            entry += ' ';
            for (int w = 0; w < weight; ++w) {
                // unit starts at 1 and advances for each weight unit, even one that is drawn zero
                // times; otherwise later units would get the replication count of a different
                // case.
                ++unit;
                const int copies = FullResamplingActive ? CaseReplicationCount(unit) : 1;
                for (int c = 0; c < copies; ++c) {
                    body += entry;
                    ++result.caseCount;
                }
            }
            if (!FullResamplingActive) {
                const auto now = std::chrono::steady_clock::now();
                // The count is shown at most twice a second, so that a long pass is not slowed by
                // screen updates.
                if (now - lastShown >= std::chrono::milliseconds(500)) {
                    lastShown = now;
                    ShowCaseCount(result.caseCount);
                }
            }
        }
        table.first();
    } catch (const std::exception &e) {
        result.error = fileName + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return result;
    }
    body += "\r\n";
    // A large run keeps its counts: the header is padded, never cut.
    std::string header = std::to_string(result.caseCount) + ' ' + std::to_string(fields.size());
    // With 120 cases and 8 variables, "120 8" has 5 characters and gets 5 blanks.
    if (header.size() < kHeaderWidth)
        header.append(kHeaderWidth - header.size(), ' ');
    header += "\r\n";
    QString reason;
    if (!platform::SaveFileSafely(path, QByteArray::fromStdString(header + body), &reason)) {
        result.error = reason;
        return result;
    }
    result.ok = true;
    return result;
}

// Covers the data file written here as well as the files read back or copied afterwards. The names
// carry no folder; workFile adds it.
QStringList EfaWorkFiles()
{
    return {QStringLiteral("TOL2EFA.DAT"),    QStringLiteral("TOL2EFA.LIS"),  QStringLiteral("TOL2EFA.USC"),
            QStringLiteral("TOL2EFA.RSC"),    QStringLiteral("MEMBERSHIP.DAT"), QStringLiteral("TOL2EFA.COR"),
            QStringLiteral("TOL2EFA.MNS"),    QStringLiteral("TOL2EFA.SIG"),  QStringLiteral("TOL2EFA.UEV"),
            QStringLiteral("TOL2EFA.UEL"),    QStringLiteral("TOL2EFA.UET"),  QStringLiteral("TOL2EFA.UVS"),
            QStringLiteral("TOL2EFA.CEV"),    QStringLiteral("TOL2EFA.REV"),  QStringLiteral("TOL2EFA.RPT"),
            QStringLiteral("TOL2EFA.RCM"),    QStringLiteral("TOL2EFA.UWT"),  QStringLiteral("TOL2EFA.RWT"),
            QStringLiteral("TOL2EFA.RVS"),    QStringLiteral("MEMBERSHIPT.DAT")};
}

// Failures are reported in message boxes, and ran tells whether the program came to its end. A
// data error or a stop during writing returns before the program is started.
EfaRunResult RunEFA(const QString &program, const OptionSet &options, QStringList &pageLines)
{
    EfaRunResult result;
    // Files an earlier run left (kept by "/XTEMP", or a delete that failed)
    // must never be read as this run's.
    deleteWorkFiles();

    // Must come before PosListXY is read, as the positions are taken from the chooser after this
    // call. The list is counted from 1.
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    std::vector<int> fields;
    for (int k = 1; k <= chooser.PosListXY.count(); ++k)
        fields.push_back(chooser.PosListXY[k]);
    // The names line describes the data columns only as long as this order, independent before
    // dependent, is the order of PosListXY.
    const QStringList names = chooser.IndepList + chooser.DepList;

    SetProgressTask(GetIntlString(848));
    const EfaDataResult data = WriteEfaDataFile(workFile("TOL2EFA.DAT"), fields, names);
    result.replaced = data.replaced;
    if (!data.ok) {
        ShowErrorMessage(data.error);
        return result;
    }
    if (data.stopped) {
        if (!HasSwitch(kKeepSwitch))
            deleteWorkFiles();
        return result;
    }

    SetProgressTask(GetIntlString(849));
    const process::RunOutcome outcome =
        RunProgramWaited(program, EfaArguments(options), UserWorkFolder, workFile("TOL2EFA.LIS"));
    // A failed start is reported but does not return, so the steps below still run and the work
    // files are still removed.
    if (outcome.end == process::RunEnd::NotStarted)
        ShowErrorMessage(GetIntlString(742));
    result.ran = outcome.ended();

    // Has to run before the final delete, which removes the files it copies.
    if (HasSwitch(QStringLiteral("/EFA")))
        copyForEfaSwitch(options);
    // Done even if the program was stopped, so that whatever it had listed by then can reach the
    // page.
    AppendModuleOutput(workFile("TOL2EFA.LIS"), 0, pageLines);
    // Scores of a program that was stopped may be half-written.
    if (result.ran) {
        // With a rotated solution the scores come from TOL2EFA.USC, otherwise from TOL2EFA.RSC.
        if (options.checked("SaveFactor"))
            GetFactorScore(FindFileNoCase(workFile(options.checked("RotatedSolution") ? "TOL2EFA.USC" : "TOL2EFA.RSC")));
        // A box can stay checked while it is disabled, so both states are tested.
        if (options.checked("SaveMembership") && options.isEnabled("SaveMembership"))
            GetFactorScore(FindFileNoCase(workFile("MEMBERSHIP.DAT")));
    }
    if (!HasSwitch(kKeepSwitch))
        deleteWorkFiles();
    return result;
}
