/*
 * Runs an external analysis program over the chosen variables and turns the text files it leaves
 * into notebook pages, charts and data columns. For each planned run, RunAnalysisModule clears old
 * answers, writes the input and calls ExecAnalysisModule, which waits for the program and then
 * reads its answers in a fixed order. Parsing and checking work on bytes or lines already in
 * memory; separate wrappers read the file, use the result and delete the file. Much passes through
 * shared state: CurrentAddon describes the program, VarInfoList the variables, and CaseCount
 * carries the number of written cases on to the residual reader.
 */
#include "notebook/addon_modules.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/page_buffer.h"
#include "chartbook/chart_book.h"
#include "core/addon_tools.h"
#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "io/text_export.h"
#include "notebook/run_protocol.h"
#include "platform/ini_file.h"
#include "platform/xbase/table.h"
#include "stats/core/chart_pages.h"
#include "stats/core/resampling_state.h"
#include "stats/core/scatterplot.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace {

const QLatin1String kKeepSwitch("/XTEMP");
// Column 0 is the record number, which leaves 50 columns of values. Names and cells past the limit
// are cut off without a message.
constexpr int kSaveDataColumns = 51;
// Bounds existing and new variables together: with 1990 present, 10 new ones pass and 11 are
// refused.
constexpr int kMaxVariables = 2000;

QString inFolder(const QString &folder, const char *name)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return FindFileNoCase(f + QLatin1String(name));
}

void deleteUnlessKept(const QString &fileName)
{
    if (!HasSwitch(kKeepSwitch))
        ForceDeleteFile(fileName);
}

// Accepts all three line endings. "a\r\nb\r\n" becomes "a\nb\n", loses its last break and gives
// two lines.
QStringList textLines(const QByteArray &bytes)
{
    QString text = DecodeModuleText(bytes);
    // This pair must be replaced before the lone carriage return, or each Windows line end would
    // turn into two breaks and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty string would give one empty line, so an empty file is turned into no
    // lines here.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// On failure bytes stays as it was. The importers take false to mean that the module wrote no such
// answer, and return without a message.
bool readFile(const QString &fileName, QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

// Both the point and the comma count, so numbers with either decimal sign stay in one piece.
bool isNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
           c == QLatin1Char('.') || c == QLatin1Char('E');
}

// The numbers of a residual line: characters that cannot belong to a
// number are skipped, then the longest run of number characters is taken.
std::vector<double> lineNumbers(const QString &line)
{
    std::vector<double> values;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && !isNumberChar(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && isNumberChar(line[i]))
            ++i;
        // Start equals i only when the rest of the line held no number character, which also ends
        // the outer loop.
        if (i > start) {
            const double v = StrToValue(line.mid(start, i - start));
            if (v != SystemMissingValue)
                values.push_back(v);
        }
    }
    return values;
}

// Cuts at the first equals sign, so the value may contain more of them: "T=a=b" gives "a=b". A
// line without one is taken whole.
QString headerValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

// Expects the upper-case names that ParseSaveData makes; a small first letter fails. The later
// characters need no check here because ParseSaveData keeps only letters, digits and underscores.
// PlanSaveData applies this to existing variables as well as new ones.
bool validNewName(const QString &name)
{
    if (name.isEmpty() || name.size() > 10 || name[0] < QLatin1Char('A') || name[0] > QLatin1Char('Z'))
        return false;
    return !IsKeyFieldName(name);
}

bool isNumericType(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD: return true;
    default: return false;
    }
}

// Decimals of a value: characters after the decimal separator.
int decimalsOf(const QString &value, QChar separator)
{
    // "3.25" has size 4 and its separator at 1, so 4 - 1 - 1 = 2. A value without a separator has
    // 0 decimals.
    const qsizetype at = value.lastIndexOf(separator);
    return at < 0 ? 0 : static_cast<int>(value.size() - at - 1);
}

QChar localeDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    // The locale gives a string, which need not be a single character; the point stands in when it
    // is not.
    return point.size() == 1 ? point[0] : QLatin1Char('.');
}

// Strips spaces, quotes and other foreign characters: "1 234,5" becomes "1234,5". A cell with
// nothing numeric in it becomes empty, which ImportResFile writes as missing.
QString cleanValue(const QString &raw, QChar separator)
{
    QString v;
    for (QChar c : raw)
        if (isNumberChar(c) || c == separator)
            v += c;
    return v.trimmed();
}

} // namespace

bool WriteModuleInputFile(int XFirst, int XLast, int YFirst, int YLast, int RunNumber, const QString &Folder)
{
    ChooserModel &chooser = TheChooser();
    ModuleInputSpec spec;
    spec.folder = Folder;
    spec.runNumber = RunNumber;
    // A first position of 0 leaves the list empty, and a last position beyond the chooser's list
    // is cut to its length.
    if (XFirst > 0)
        for (int k = XFirst; k <= XLast && k <= chooser.PosListX.count(); ++k)
            spec.xFields.push_back(chooser.PosListX[k]);
    if (YFirst > 0)
        for (int k = YFirst; k <= YLast && k <= chooser.PosListY.count(); ++k)
            spec.yFields.push_back(chooser.PosListY[k]);
    spec.recordNum = CurrentAddon.RecordNum;
    spec.dictionary = CurrentAddon.Dictionnary;
    spec.removeMissing = CurrentAddon.RemoveMissing;
    spec.caseWeight = [] { return GetCaseWeight(); };
    std::vector<int> chosen = spec.xFields;
    chosen.insert(chosen.end(), spec.yFields.begin(), spec.yFields.end());
    // The list is captured by value, so the check owns its field numbers. Text and memo fields are
    // passed over; the first other field with an invalid value makes the case fail.
    spec.chosenValuesValid = [chosen] {
        for (int f : chosen) {
            if (IsTextType(VarInfoList[f].VarType) || VarInfoList[f].VarType == ftMemo)
                continue;
            if (!IsValidFieldCountMissing(f, 1, ReadCaseValue(f)))
                return false;
        }
        return true;
    };
    if (FullResamplingActive)
        spec.replicationCount = [](std::int64_t unit) { return CaseReplicationCount(unit); };
    const ModuleInputResult result = WriteModuleInput(RequireAnalysisTable(), VarInfoList, spec);
    // Set before the result is tested, so CaseCount changes even when writing failed.
    CaseCount = result.caseCount;
    if (!result.ok) {
        ShowErrorMessage(result.error);
        return false;
    }
    WarnReplacedCharacters(result.replaced, QStringLiteral("INPUT.TXT"));
    return true;
}

void DeleteModuleAnswerFiles(const QString &folder)
{
    // Deletes directly and not through deleteUnlessKept: even with the keep switch on, old answers
    // must go before a new run.
    for (const char *name : {"OUTPUT.TXT", "PLOTFILE.TXT", "RESPLOT.TXT", "SAVEDATA.TXT"})
        ForceDeleteFile(inFolder(folder, name));
}

std::vector<QStringList> SplitModuleOutput(const QByteArray &bytes)
{
    // Starting with one page keeps pages.back() valid for the first line. Even empty input
    // therefore yields one empty page.
    std::vector<QStringList> pages(1);
    for (const QString &line : textLines(bytes)) {
        if (line.startsWith(QLatin1Char('\f')))
            pages.emplace_back();
        else
            pages.back() << line;
    }
    return pages;
}

void ReadModuleOutputFile(const QString &fileName)
{
    QByteArray bytes;
    if (!readFile(fileName, bytes))
        return;
    for (const QStringList &page : SplitModuleOutput(bytes)) {
        // AddNewPage takes no arguments, so the text and title are put into shared variables
        // first. They are cleared after the loop so that nothing of the last page lingers.
        PageLines = page;
        TempTitle = page.value(0);
        AddNewPage();
    }
    PageLines.clear();
    TempTitle.clear();
    deleteUnlessKept(fileName);
}

bool BuildModuleChartPage(const QStringList &lines, GraphPage &page)
{
    if (lines.size() <= 16)
        return false;
    const auto number = [&lines](int i) { return StrToValue(headerValue(lines[i]).trimmed()); };
    page = GraphPage();
    page.GraphType = 20;
    page.GType = 8;
    page.Grid = 3;
    page.GXmin = number(0);
    page.GXMax = number(1);
    page.GXGap = number(2);
    page.GYmin = number(5);
    page.GYmax = number(6);
    page.GYgap = number(7);
    const double a = number(3), b = number(8);
    // Two header numbers are packed into one: 2 and 1 give 2 * 100 + 1 * 10 = 210. If either is
    // missing the result is 0.
    page.NbDecimals = (a == SystemMissingValue || b == SystemMissingValue)
                          ? 0
                          : static_cast<std::int32_t>(std::trunc(a * 100 + b * 10));
    page.GLabels = QStringList{headerValue(lines[12]), headerValue(lines[13]), headerValue(lines[11]),
                               headerValue(lines[14])};
    const int rows = static_cast<int>(lines.size()) - 16;
    page.GNbX = 6;
    page.GnbY = rows;
    page.DataNbX = 6;
    page.DataNbY = rows;
    NewMatrix(page.Gdata, rows, 6);
    for (int r = 0; r < rows; ++r) {
        // Splitting always gives at least one field, so the index below cannot be negative. "1\t2"
        // fills the six columns with 1, 2, 2, 2, 2, 2; fields after the sixth are ignored.
        const QStringList fields = lines[16 + r].split(QLatin1Char('\t'));
        for (int c = 0; c < 6; ++c) {
            // A short row repeats its last field.
            const QString text = fields.value(std::min<int>(c, static_cast<int>(fields.size()) - 1)).trimmed();
            double v = text.isEmpty() ? SystemMissingValue : StrToValue(text);
            // Empty and unreadable cells both end up as the chart's gap marker instead of the
            // missing value.
            if (v == SystemMissingValue)
                v = kGapMarker;
            page.Gdata->SetValue(r + 1, c + 1, v);
        }
    }
    page.StatNbX = 1;
    page.StatNbY = 1;
    NewMatrix(page.GStat, 1, 1, 0.0);
    return true;
}

void ImportModuleResults(const QString &path)
{
    QByteArray bytes;
    if (!readFile(path, bytes))
        return;
    GraphPage page;
    // A file too short for a chart adds no page, but is still deleted below.
    if (BuildModuleChartPage(textLines(bytes), page)) {
        ChartBook &book = TheChartBook();
        book.TempGPage = std::move(page);
        book.AddGpage();
    }
    deleteUnlessKept(path);
}

std::vector<ResidualRow> ReadResidualRows(const QByteArray &bytes, std::int64_t limit)
{
    std::vector<ResidualRow> rows;
    for (const QString &line : textLines(bytes)) {
        // Tested against the rows kept so far, so starred and short lines do not use up the limit.
        if (limit > 0 && static_cast<std::int64_t>(rows.size()) >= limit)
            break;
        if (line.startsWith(QLatin1Char('*')))
            continue;
        const std::vector<double> v = lineNumbers(line);
        // Three numbers are needed and are taken by position; further ones on the line are
        // ignored.
        if (v.size() < 3)
            continue;
        rows.push_back({v[0], v[1], v[2]});
    }
    return rows;
}

// Works in place, in two passes: the mean first, then the squares around it. For 1, 2, 3 the mean
// is 2, ss is 2 and s2 is 2 / 2 * 3 / 2 = 1.5, so the residuals become about -0.816, 0 and 0.816.
void StandardiseResiduals(std::vector<ResidualRow> &rows)
{
    const double n = static_cast<double>(rows.size());
    double mean = 0;
    for (const ResidualRow &r : rows)
        mean += r.residual;
    mean = n > 0 ? mean / n : 0;
    double ss = 0;
    for (const ResidualRow &r : rows)
        ss += (r.residual - mean) * (r.residual - mean);
    // The sample variance, widened once more by n / (n - 1) as the module
    // protocol has always done.
    const double s2 = n > 1 ? ss / (n - 1) * n / (n - 1) : 0;
    for (ResidualRow &r : rows)
        r.residual = s2 > 0 ? (r.residual - mean) / std::sqrt(s2) : 0;
}

void CreateGraphs(const QString &fileName, int NoV, std::int64_t caseLimit, bool residualPlot, bool casePlot,
                  bool normalPlot, double outlierLimit)
{
    (void)casePlot;
    (void)outlierLimit;
    QByteArray bytes;
    if (!readFile(fileName, bytes))
        return;
    std::vector<ResidualRow> rows = ReadResidualRows(bytes, caseLimit);
    if (!rows.empty() && (residualPlot || normalPlot)) {
        // Created only when none exists; a summary matrix already there is kept.
        if (!VarSummary)
            NewMatrix(VarSummary, 3, 8);
        // Changes the rows that both plots share. With both plots on, the normal plot also gets
        // standardised residuals; on its own it gets them as read.
        if (residualPlot)
            StandardiseResiduals(rows);
        const auto n = static_cast<std::int64_t>(rows.size());
        NewMatrix(CaseData, n, 3);
        for (std::int64_t i = 0; i < n; ++i) {
            const ResidualRow &r = rows[static_cast<std::size_t>(i)];
            CaseData->SetValue(i + 1, 1, r.predicted);
            CaseData->SetValue(i + 1, 2, r.residual);
            CaseData->SetValue(i + 1, 3, r.obtained);
        }
        // Replaces the count of written cases with the count of residual rows, which can be
        // smaller because of skipped lines.
        CaseCount = n;
        if (residualPlot)
            AddScatterplotPage(GetIntlString(291), GetIntlString(292), false);
        if (normalPlot) {
            // Moves the residuals into column 1 for the normal plot. The scatter page must be
            // added before this, while the predicted values are still there.
            CaseData->SwapColumns(1, 2);
            AddNormalProbabilityPlotPage(NoV, true);
        }
        CaseData.reset();
    }
    deleteUnlessKept(fileName);
}

SaveDataFile ParseSaveData(const QByteArray &bytes)
{
    SaveDataFile file;
    const QStringList lines = textLines(bytes);
    if (lines.isEmpty())
        return file;
    QString name;
    // Empty names are skipped, so several spaces or tabs in a row separate only once.
    const auto endName = [&] {
        if (!name.isEmpty())
            file.names << name.toUpper();
        name.clear();
    };
    // Characters that are neither separators nor part of a name are dropped: a header of "recno"
    // and "v-1" in quotes gives RECNO and V1.
    for (QChar c : lines[0]) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            endName();
        else if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            name += c;
    }
    // The last name has no separator behind it and would be lost without this call.
    endName();
    file.names = file.names.mid(0, kSaveDataColumns);
    // Rows are split at tabs only, so an empty cell keeps its column. An empty line inside the
    // file stays a row, and PlanSaveData then refuses its record number.
    for (qsizetype i = 1; i < lines.size(); ++i)
        file.rows.push_back(lines[i].split(QLatin1Char('\t')).mid(0, kSaveDataColumns));
    return file;
}

SaveDataPlan PlanSaveData(const SaveDataFile &file, const VariableInfoList &variables, std::uint32_t recordCount)
{
    SaveDataPlan plan;
    // An empty file has no names, so it too ends in this error.
    if (file.names.value(0) != QLatin1String("RECNO")) {
        plan.error = QStringLiteral("RECNO variable not found");
        return plan;
    }
    const auto fail = [&plan](qsizetype line, const QString &reason) {
        plan.error = QStringLiteral("SAVEDATA.TXT, line %1: %2").arg(line).arg(reason);
    };
    const QChar separator = localeDecimalPoint();
    std::set<QString> seen;
    for (qsizetype c = 1; c < file.names.size(); ++c) {
        const QString &name = file.names[c];
        // Column 0 was checked above, so a RECNO found here is a second one.
        if (!validNewName(name) || name == QLatin1String("RECNO")) {
            fail(1, QStringLiteral("\"%1\" is not a valid variable name").arg(name));
            return plan;
        }
        // The names are already in upper case, so "abc" and "ABC" count as the same name.
        if (!seen.insert(name).second) {
            fail(1, QStringLiteral("\"%1\" appears more than once").arg(name));
            return plan;
        }
        const int index = VariableIndexNoCase(variables, name);
        if (index < 0)
            plan.newNames << name;
        else if (!isNumericType(variables[index].VarType)) {
            fail(1, QStringLiteral("%1 is not a numeric variable").arg(variables[index].Name));
            return plan;
        }
    }
    if (variables.count() + plan.newNames.size() > kMaxVariables) {
        fail(1, GetIntlString(625));
        return plan;
    }
    plan.decimals.assign(static_cast<std::size_t>(file.names.size()), 0);
    for (std::size_t r = 0; r < file.rows.size(); ++r) {
        const QStringList &row = file.rows[r];
        const QString recno = cleanValue(row.value(0), separator);
        bool ok = false;
        const qlonglong number = recno.toLongLong(&ok);
        // Only whole numbers within the table pass; "12.0" is refused. ImportResFile relies on
        // this and converts the number again without a check.
        if (!ok || number < 1 || number > static_cast<qlonglong>(recordCount)) {
            fail(static_cast<qsizetype>(r) + 2,
                 QStringLiteral("\"%1\" is not a record number from 1 to %2").arg(recno).arg(recordCount));
            return plan;
        }
        // Short rows are allowed and cells beyond the header are ignored. Each column keeps its
        // largest count: 1.5 and 2.25 give 2 decimals.
        for (qsizetype c = 1; c < file.names.size() && c < row.size(); ++c) {
            const int d = decimalsOf(cleanValue(row[c], separator), separator);
            // Ten decimals or more are a module's noise, not a format.
            if (d < 10)
                plan.decimals[static_cast<std::size_t>(c)] = std::max(plan.decimals[static_cast<std::size_t>(c)], d);
        }
    }
    return plan;
}

void ImportResFile(const QString &fileName)
{
    QByteArray bytes;
    if (!readFile(fileName, bytes))
        return;
    const SaveDataFile file = ParseSaveData(bytes);
    SetProgressTask(QStringLiteral("First pass"));
    xbase::Table &table = RequireAnalysisTable();
    // The whole file is checked before the first write, so a bad last row still leaves the data
    // unchanged.
    const SaveDataPlan plan = PlanSaveData(file, VarInfoList, table.physicalCount());
    if (!plan.error.isEmpty()) {
        ShowErrorMessage(plan.error);
        deleteUnlessKept(fileName);
        return;
    }
    // The earlier setting is kept and put back after the try block, whether the import succeeded
    // or threw.
    const bool bulk = BulkUpdateActive;
    BulkUpdateActive = true;
    try {
        QStringList items;
        for (const QString &name : plan.newNames) {
            // Finds the name's header column, because decimals is indexed by column and not by
            // position among the new names. A new SCORE with two decimals gives "SCORE\tF\t8\t2".
            const int c = static_cast<int>(file.names.indexOf(name));
            items << name + QStringLiteral("\tF\t8\t") + QString::number(plan.decimals[static_cast<std::size_t>(c)]);
        }
        if (!items.isEmpty()) {
            CloseTableIndexes(table);
            AddVariableFields(DataFileName, items);
            // The restructure leaves the table closed.
            if (!TheDataSet().ReOpenDataFile())
                throw std::runtime_error(GetIntlString(6).toStdString());
        }
        xbase::Table &current = RequireAnalysisTable();
        std::vector<int> fields;
        // Looked up only after the restructure, when the new variables have an index. Entry 0
        // belongs to RECNO, may be negative and is never used for writing.
        for (const QString &name : file.names)
            fields.push_back(VariableIndexNoCase(VarInfoList, name));
        SetProgressTask(QStringLiteral("Second pass"));
        const QChar separator = localeDecimalPoint();
        for (const QStringList &row : file.rows) {
            current.goToRecno(static_cast<std::uint32_t>(cleanValue(row.value(0), separator).toLongLong()));
            // Runs over the header's columns, not the row's, so the cells a short row lacks are
            // written as missing values.
            for (qsizetype c = 1; c < file.names.size(); ++c) {
                const QString value = cleanValue(row.value(c), separator);
                WriteCaseValue(fields[static_cast<std::size_t>(c)],
                               value.isEmpty() ? SystemMissingValue : StrToValue(value));
            }
        }
        current.first();
    } catch (const std::exception &e) {
        // A failure during the restructure can leave the table closed; it is opened again before
        // the message is shown.
        if (!table.isOpen() && !DataFileName.isEmpty())
            TheDataSet().ReOpenDataFile();
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    BulkUpdateActive = bulk;
    deleteUnlessKept(fileName);
}

bool ExecAnalysisModule(int NoV)
{
    const QString program = CurrentAddon.AddonProgram;
    const QString folder = QFileInfo(program).absolutePath();
    // The program runs in its own folder, where RunAnalysisModule has had the input written and
    // where the answers are looked for.
    const process::RunOutcome outcome =
        RunProgramWaited(program, QProcess::splitCommand(CurrentAddon.AddonParam), folder);
    if (outcome.end == process::RunEnd::NotStarted) {
        ShowErrorMessage(GetIntlString(742));
        return false;
    }
    // A module that was stopped may have left half-written answers.
    if (!outcome.ended())
        return false;
    ReadModuleOutputFile(inFolder(folder, "OUTPUT.TXT"));
    ImportModuleResults(inFolder(folder, "PLOTFILE.TXT"));
    // Taken before CreateGraphs, which overwrites CaseCount. A count of 0 would mean no limit to
    // ReadResidualRows.
    const std::int64_t caseLimit = CaseCount;
    const QString section = QStringLiteral("Univariate Time Series");
    // A plot is drawn only when its setting is exactly 1; without an ini file or an entry it is
    // off.
    const bool residualPlot = MainIni && MainIni->readInteger(section, QStringLiteral("RESIDUALSCATTERGRAPH"), 0) == 1;
    const bool normalPlot = MainIni && MainIni->readInteger(section, QStringLiteral("RESIDUALPPLOT"), 0) == 1;
    CreateGraphs(inFolder(folder, "RESPLOT.TXT"), NoV, caseLimit, residualPlot, false, normalPlot, 0);
    // Comes last because it can add fields to the data file, closing and reopening the table.
    ImportResFile(inFolder(folder, "SAVEDATA.TXT"));
    return true;
}

bool RunAnalysisModule()
{
    UpdateSelectionCounts();
    ResolveChosenPositions();
    const int nx = NbVarX(), ny = NbVarY();
    if (!ModuleVariablesSuffice(CurrentAddon.TypeOfModule, nx, ny)) {
        ShowErrorMessage(GetIntlString(741));
        return false;
    }
    const QString folder = QFileInfo(CurrentAddon.AddonProgram).absolutePath();
    const ChooserModel &chooser = TheChooser();
    for (const ModuleRun &run : ModuleRunPlan(CurrentAddon.TypeOfModule, nx, ny)) {
        // Looked at between runs, so a stop request also keeps the next run's files from being
        // touched.
        if (StopRequested)
            break;
        DeleteModuleAnswerFiles(folder);
        if (!WriteModuleInputFile(run.firstX, run.lastX, run.firstY, run.lastY, run.runNumber, folder))
            break;
        // Charts belong to the run's first Y variable, or to its first X variable when the run has
        // no Y.
        const int NoV = run.firstY > 0 ? chooser.PosListY[run.firstY] : chooser.PosListX[run.firstX];
        if (!ExecAnalysisModule(NoV))
            break;
    }
    // Also reached after a stop or a failed run, which end the loop early. False is kept for too
    // few variables, so the caller does not show the chooser for other failures.
    return true;
}
