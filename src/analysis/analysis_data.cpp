/*
 * Delivers the values of the current case to the analyses as doubles, with SystemMissingValue
 * standing for no value, and decides which values count as missing. A pass starts with
 * StartDataPass, which rewinds the table and clears the counters; RunGuardedPass runs a body,
 * reports its errors and rewinds again. The single-value functions share CurVarInfo and
 * CurMissing1 to CurMissing3, so LoadMissingDefinition must come before IsMissingValue. Long
 * passes use PreparePassVariable and PassWeight instead, which carry their own resolved
 * definition. The remaining functions serve names, labels, display texts, progress and report
 * lines.
 */
#include "analysis/analysis_data.h"

#include "data/case_editing.h"
#include "data/data_operation.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/value_label_text.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "analysis/chooser_model.h"
#include "core/shell_services.h"
#include "analysis/page_buffer.h"
#include "platform/xbase/table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QLocale>

#include <chrono>
#include <climits>
#include <cmath>
#include <vector>

// Keeps the QString next to the what() text, so RunGuardedPass can show it without converting it
// back.
AnalysisError::AnalysisError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

DataAccessServices DataAccessHooks;

// The missing values of the definition loaded last. Until one is loaded, only the system-missing
// code is set; kNoMissing2 and kNoMissing3 fill the slots that have no value.
double CurMissing1 = SystemMissingValue;
double CurMissing2 = kNoMissing2;
double CurMissing3 = kNoMissing3;
// How ReadFieldValue turns texts into numbers. Categories win if both flags are set; with neither,
// each text reads as missing. A category's value is its position in StringCategoryList, so
// reordering or clearing the list changes what values read earlier mean.
bool StringsAsCategories = false;
QStringList StringCategoryList;
bool StringsAsNumbers = false;
// The four counters by kind are sums of weights. CountMissing rewrites MissingCaseCount as their
// total, while the case tests below add 1 to it directly, so a pass that mixes both ways loses the
// direct counts.
std::int64_t SysMisCount = 0;
std::int64_t Missing1Count = 0;
std::int64_t Missing2Count = 0;
std::int64_t Missing3Count = 0;
std::int64_t MissingCaseCount = 0;
std::int64_t RespondingCaseCount = 0;
int GroupsFound = 0;
bool TooManyValues = false;

namespace {

// Null means the open data set's own table. The pointer is only borrowed: nothing here deletes the
// table.
xbase::Table *s_table = nullptr;

const QString kHiddenKeyField = QStringLiteral("R3C_N0");

// The range flags that go with CurMissing1..3: IsMissingValue uses those of
// the variable whose values were loaded, whatever CurVarInfo became since.
bool s_curRange2 = true;
bool s_curRange3 = true;

// Parsed missing values per field index. An entry counts only while its
// record and texts are those of the variable, so an edited definition is
// read again at once; long passes over one variable parse nothing.
struct CachedDefinition
{
    // Doubles as the mark of a valid entry: null until all three texts have been parsed.
    const VariableInfo *info = nullptr;
    QString text1, text2, text3;
    double missing1 = SystemMissingValue;
    double missing2 = kNoMissing2;
    double missing3 = kNoMissing3;
};
std::vector<CachedDefinition> s_definitions;

QString notFoundText(const QString &what)
{
    return GetIntlString(744) + QStringLiteral(": ") + what;
}

// Blank text means that the slot is not used and yields `emptyValue`, which differs by slot. Any
// other text must be a number, or the pass ends with an error naming the variable.
double missingTextValue(const VariableInfo &info, const QString &text, double emptyValue)
{
    const QString trimmed = TrimBlanks(text);
    if (trimmed.isEmpty())
        return emptyValue;
    double value = 0;
    if (!ReadDecimal(trimmed, value) || std::isnan(value))
        throw AnalysisError(QStringLiteral("The missing value \"%1\" of variable %2 is not a number")
                                .arg(text, info.Name));
    return value;
}

// Returns the parsed missing values of a variable and parses again only if the record or one of
// its texts has changed. The reference points into s_definitions, which a later call may enlarge
// and move, so callers copy the values at once.
const CachedDefinition &definitionOf(int index)
{
    if (index < 0 || index >= VarInfoList.count())
        throw AnalysisError(notFoundText(QString::number(index)));
    const VariableInfo &info = VarInfoList.at(index);
    if (s_definitions.size() < std::size_t(VarInfoList.count()))
        s_definitions.resize(std::size_t(VarInfoList.count()));
    CachedDefinition &d = s_definitions[std::size_t(index)];
    // Comparing the texts as well as the address also covers another variable that has come to lie
    // at the same address: the parsed values depend on the texts alone.
    if (d.info != &info || d.text1 != info.Missing1 || d.text2 != info.Missing2 || d.text3 != info.Missing3) {
        d.info = nullptr;  // stays invalid when a text is refused
        d.missing1 = missingTextValue(info, info.Missing1, SystemMissingValue);
        d.missing2 = missingTextValue(info, info.Missing2, kNoMissing2);
        d.missing3 = missingTextValue(info, info.Missing3, kNoMissing3);
        d.text1 = info.Missing1;
        d.text2 = info.Missing2;
        d.text3 = info.Missing3;
        d.info = &info;
    }
    return d;
}

bool isTextKind(TFieldType type)
{
    return type == ftString || type == ftWideString;
}

// Finds the text regardless of case or adds it at the end: "Yes", "no", "YES" give 0, 1, 0.
// Reading a value can therefore enlarge StringCategoryList.
double categoryOf(const QString &text)
{
    for (qsizetype i = 0; i < StringCategoryList.size(); ++i)
        if (QString::compare(StringCategoryList.at(i), text, Qt::CaseInsensitive) == 0)
            return double(i);
    StringCategoryList.append(text);
    return double(StringCategoryList.size() - 1);
}

} // namespace

// Reads one field of the current record as a double. Absent and non-finite numbers become
// SystemMissingValue, so callers have a single code to test. The variable's own missing values are
// not looked at here; that is left to IsMissingValue or PassVariable.
double ReadFieldValue(const xbase::Table &table, int field, TFieldType type)
{
    double v = 0;
    switch (type) {
    case ftFloat:
        if (!table.getNumber(field, v) || !std::isfinite(v))
            return SystemMissingValue;
        return v;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftCurrency:
    case ftBCD:
        // The integer missing code is turned into the system code for these types, so later tests
        // need not know the field type. The value is rounded to a whole number.
        if (!table.getNumber(field, v) || !std::isfinite(v) || v == IntegerMissingValue)
            return SystemMissingValue;
        return std::nearbyint(v);
    case ftBoolean: {
        const std::optional<bool> b = table.getLogical(field);
        // A NULL logical reads as 0, the same as false, so this type yields no missing value.
        return b && *b ? 1.0 : 0.0;
    }
    case ftDate:
    case ftTime:
        if (!table.getNumber(field, v) || !std::isfinite(v))
            return SystemMissingValue;
        return v;
    case ftString:
    case ftWideString: {
        const QString text = TrimBlanks(QString::fromStdString(table.getText(field)));
        // The blank test comes before the category lookup, so blank cells do not become a category
        // of their own.
        if (text.isEmpty())
            return SystemMissingValue;
        if (StringsAsCategories)
            return categoryOf(text);
        if (StringsAsNumbers)
            return StrToValue(text);
        return SystemMissingValue;
    }
    default:
        return SystemMissingValue;
    }
}

namespace {

// The chooser's positions, resolved when they are not (yet) those of the lists.
const PositionList &chosenPositions(PositionList ChooserModel::*list)
{
    // The count of PosListXY shows whether the positions are current, whichever of the lists is
    // asked for. The result refers to the chooser's own list and changes with it.
    ChooserModel &c = TheChooser();
    if (c.PosListXY.count() != NbVarXY())
        ResolveChosenPositions();
    return c.*list;
}

// Name of the k-th chosen variable for error messages, counted from 1 through the independent and
// then the dependent ones. With 3 independent variables, k = 5 is the second dependent one. Past
// both lists, the remaining number serves as the text.
QString chosenName(int k)
{
    const ChooserModel &c = TheChooser();
    if (k >= 1 && k <= c.IndepList.size())
        return c.IndepList.at(k - 1);
    k -= int(c.IndepList.size());
    if (k >= 1 && k <= c.DepList.size())
        return c.DepList.at(k - 1);
    return QString::number(k);
}

// Whether the variable at `position` (a field index) is valid in the current record.
bool validAt(int position, const QString &name)
{
    if (position < 0 || position >= VarInfoList.count())
        throw AnalysisError(notFoundText(name));
    // The value is read first and its definition loaded next, because IsMissingValue judges by
    // whatever was loaded last.
    const double x = ReadCaseValue(position);
    LoadMissingDefinition(position);
    return !IsMissingValue(x);
}

// A steady clock, so a change of the system time cannot stall or hurry the progress display.
std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- The table ------------------------------------------------------------------

void SetAnalysisTable(xbase::Table *table)
{
    s_table = table;
}

// Returns null for a closed table, even one that was set explicitly. Callers that can do without a
// table test for that; the others go through RequireAnalysisTable, which throws.
xbase::Table *AnalysisTable()
{
    xbase::Table *table = s_table ? s_table : &TheDataSet().Table1;
    return table->isOpen() ? table : nullptr;
}

xbase::Table &RequireAnalysisTable()
{
    xbase::Table *t = AnalysisTable();
    if (!t)
        throw AnalysisError(GetIntlString(6));
    return *t;
}

// ---- Variables ----------------------------------------------------------------------

bool IsNumericVarName(const QString &name)
{
    return IsNumericVar(FieldIndexOf(name));
}

// For a blob field the type alone does not decide: with a table its content is asked, so the
// answer for the same variable may depend on whether a table is open.
bool IsTextVarName(const QString &name)
{
    const int i = FieldIndexOf(name);
    if (i < 0)
        return false;
    const VariableInfo &info = VarInfoList.at(i);
    if (info.VarType == ftBlob) {
        const xbase::Table *table = AnalysisTable();
        // without a table only the content mark tells (10: pictures)
        return table ? IsNotImageField(*table, name) : info.Decimal != 10;
    }
    return info.VarType == ftString || info.VarType == ftMemo || info.VarType == ftWideString;
}

VariableInfo *FindVarInfo(const QString &name)
{
    return VarInfoList.find(name);
}

int VarIndexOf(const QString &name)
{
    return VarInfoList.indexOf(name);
}

// A variable that takes its labels from another one counts as labelled too, whether or not it has
// labels of its own.
bool VarHasValueLabels(int index)
{
    if (index < 0 || index >= VarInfoList.count())
        return false;
    const VariableInfo &info = VarInfoList.at(index);
    return info.LinkToVar >= 0 || !info.ValueLabel.isEmpty();
}

// Also makes the variable the current one in CurVarInfo, without loading its missing values. This
// is why the range flags in use are kept apart from CurVarInfo.
QString GetVarCaption(int index)
{
    if (index < 0 || index >= VarInfoList.count())
        return QString();
    CurVarInfo = &VarInfoList.at(index);
    return CurVarInfo->Description.isEmpty() ? CurVarInfo->Name : CurVarInfo->Description;
}

// Leaves out the hidden key field, so a position in this list need not equal the field index in
// the table.
QStringList GetDataFieldNames(const xbase::Table &table)
{
    QStringList names;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const QString name = QString::fromStdString(table.field(i).name);
        if (QString::compare(name, kHiddenKeyField, Qt::CaseInsensitive) != 0)
            names << name;
    }
    return names;
}

// The label comes from the record the table stands on; `caseNumber` is only the text to fall back
// on. The caller must have moved to that case first. Any failure gives the number, so a label
// problem does not stop an output.
QString GetCaseLabel(std::int64_t caseNumber)
{
    const QString number = QString::number(caseNumber);
    const xbase::Table *table = AnalysisTable();
    if (CaseLabelVar.isEmpty() || !table)
        return number;
    try {
        const int field = table->fieldIndex(CaseLabelVar.toStdString());
        if (field < 0)
            return number;
        return QString::fromStdString(table->getText(field));
    } catch (const std::exception &) {
        return number;
    }
}

// ---- The data pass ------------------------------------------------------------------

void StartDataPass()
{
    // Throws without an open table before any counter is touched. GroupsFound, TooManyValues and
    // the text categories are not reset here.
    xbase::Table &table = RequireAnalysisTable();
    table.first();
    CaseCount = 0;
    RespondingCaseCount = 0;
    SysMisCount = 0;
    Missing1Count = 0;
    Missing2Count = 0;
    Missing3Count = 0;
    MissingCaseCount = 0;
}

// Rewinds the analysis table and then calls RewindDataTable, since the table set for the analysis
// may be another one than the data set's.
void EndDataPass()
{
    if (xbase::Table *table = AnalysisTable())
        table->first();
    RewindDataTable();
}

double ReadCaseValue(int index)
{
    const xbase::Table &table = RequireAnalysisTable();
    // One index serves both the table's fields and VarInfoList, so it has to lie within both.
    if (index < 0 || index >= table.fieldCount() || index >= VarInfoList.count())
        throw AnalysisError(notFoundText(QString::number(index)));
    CurVarInfo = &VarInfoList.at(index);
    return ReadFieldValue(table, index, CurVarInfo->VarType);
}

// Stores a value in the current record. False means the value could not be stored and the edit was
// cancelled; other failures cancel too and are thrown on. The right to modify is checked before
// the record is opened for editing.
bool WriteCaseValue(int index, double value)
{
    xbase::Table &table = RequireAnalysisTable();
    if (index < 0 || index >= table.fieldCount())
        throw AnalysisError(notFoundText(QString::number(index)));
    requireRight(DataRight::ModifyData);
    table.edit();
    try {
        if (!StoreNumber(table, index, value)) {
            table.cancel();
            return false;
        }
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
    return true;
}

// ---- Weights --------------------------------------------------------------------------

PassWeight::PassWeight() : PassWeight(WeightVarIndex, TheChooser().WeightVarName) {}

// A negative field with an empty name means an unweighted pass, in which each case weighs 1.
PassWeight::PassWeight(int field, const QString &name)
{
    // a weight variable deleted since it was chosen must not leave the cases unweighted
    if (field < 0 && !name.isEmpty() && FieldIndexOf(name) < 0)
        throw AnalysisError(notFoundText(name));
    if (field >= 0) {
        // Prepared without the variable's own missing values, so a damaged definition cannot stop
        // the pass here; fromValue tests the system code alone.
        m_variable = PreparePassVariable(field, false);
        m_weighted = true;
    }
}

int PassWeight::read(const xbase::Table &table) const
{
    if (!m_weighted)
        return 1;
    return fromValue(ReadPassValue(table, m_variable), table.recno());
}

// Turns a weight value into a whole number of cases: 2.5 gives 2, 3.5 gives 4, 0.4 gives 0. A
// missing weight gives 0, so the case drops out without an error. The record number is needed only
// for the message.
int PassWeight::fromValue(double value, std::uint32_t recno) const
{
    if (!m_weighted)
        return 1;
    if (value == SystemMissingValue)
        return 0;
    const double rounded = std::nearbyint(value);  // halves to the even neighbour
    // Must come before the cast, whose result is undefined outside the range of int. Written as a
    // negated range test, it also refuses NaN, for which both comparisons are false.
    if (!(rounded >= double(INT_MIN) && rounded <= double(INT_MAX)))
        throw AnalysisError(QStringLiteral("The weight %1 of record %2 in the weight variable %3 is too large "
                                           "(the limit is 2147483647)")
                                .arg(QString::number(value, 'g', 15))
                                .arg(recno)
                                .arg(m_variable.info->Name));
    return int(rounded);
}

// Resolves the weight variable anew on each call. A long pass should hold one PassWeight and call
// read() for each case.
int GetCaseWeight()
{
    return PassWeight().read(RequireAnalysisTable());
}

// ---- Missing values -----------------------------------------------------------------

void LoadMissingDefinition(int index)
{
    // Comes first because it throws on a bad index or text, which leaves the definition loaded
    // before in place as a whole.
    const CachedDefinition &d = definitionOf(index);
    CurVarInfo = &VarInfoList.at(index);
    CurMissing1 = d.missing1;
    CurMissing2 = d.missing2;
    CurMissing3 = d.missing3;
    s_curRange2 = CurVarInfo->Range2;
    s_curRange3 = CurVarInfo->Range3;
}

namespace {

// The loaded definition as a pass variable, to classify with.
PassVariable currentDefinition()
{
    PassVariable current;
    current.missing1 = CurMissing1;
    current.missing2 = CurMissing2;
    current.missing3 = CurMissing3;
    current.range2 = s_curRange2;
    current.range3 = s_curRange3;
    return current;
}

} // namespace

// Judges by the definition loaded last, so a call of LoadMissingDefinition for the value's
// variable has to precede it.
bool IsMissingValue(double x)
{
    return currentDefinition().isMissing(x);
}

// Adds the weight to the counter of the given kind. A case with weight 0 or below is not counted,
// just as it adds nothing to the analysis.
void CountMissing(MissingKind kind, std::int64_t weight)
{
    if (kind == MissingKind::None || weight <= 0)
        return;
    switch (kind) {
    case MissingKind::System: SysMisCount += weight; break;
    case MissingKind::First: Missing1Count += weight; break;
    case MissingKind::Second: Missing2Count += weight; break;
    case MissingKind::Third: Missing3Count += weight; break;
    case MissingKind::None: break;
    }
    MissingCaseCount = SysMisCount + Missing1Count + Missing2Count + Missing3Count;
}

// Loads the definition, classifies and counts in one step. Afterwards this variable is the current
// one, so a following IsMissingValue refers to it.
bool IsValidCountMissing(int index, std::int64_t weight, double x)
{
    LoadMissingDefinition(index);
    const MissingKind kind = currentDefinition().classify(x);
    CountMissing(kind, weight);
    return kind == MissingKind::None;
}

// Text variables pass as valid without being counted, whatever x is. An index out of range is not
// handled here but goes on to the call below, which throws.
bool IsValidFieldCountMissing(int index, std::int64_t weight, double x)
{
    if (index >= 0 && index < VarInfoList.count()) {
        const TFieldType type = VarInfoList.at(index).VarType;
        if (type == ftString || type == ftMemo || type == ftWideString)
            return true;
    }
    return IsValidCountMissing(index, weight, x);
}

// ---- Case tests ---------------------------------------------------------------------

bool IsCaseValidListwise()
{
    // Tests the current case on all chosen variables and stops at the first missing one, so a case
    // adds 1 to MissingCaseCount however many values it lacks. The positions are counted from 1.
    const PositionList &positions = chosenPositions(&ChooserModel::PosListXY);
    const int n = std::min(NbVarXY(), positions.count());
    for (int k = 1; k <= n; ++k)
        if (!validAt(positions[k], chosenName(k))) {
            ++MissingCaseCount;
            return false;
        }
    return true;
}

bool IsCaseValidOnX()
{
    const PositionList &positions = chosenPositions(&ChooserModel::PosListX);
    // the slot behind the X variables holds an engine's dependent variable
    const int n = std::min(NbVarX() + 1, positions.count());
    // The extra slot is named by its position number, since chosenName would give the first
    // dependent variable there, which need not be the one in the slot.
    for (int k = 1; k <= n; ++k)
        if (!validAt(positions[k], k <= NbVarX() ? chosenName(k) : QString::number(positions[k]))) {
            ++MissingCaseCount;
            return false;
        }
    return true;
}

// Pairwise, only the two given values are judged, without reading the table. Otherwise the
// arguments a, b and the values are ignored and the whole case is tested.
bool IsCaseValidPairOrAll(int a, int b, bool pair, double valueA, double valueB)
{
    if (!pair)
        return IsCaseValidListwise();
    LoadMissingDefinition(a);
    bool valid = !IsMissingValue(valueA);
    // Loading replaces the definition of `a`, so valueA has to be judged before this line. The
    // definition of `b` remains loaded afterwards.
    LoadMissingDefinition(b);
    valid = !IsMissingValue(valueB) && valid;
    if (!valid)
        ++MissingCaseCount;
    return valid;
}

// True if at least one independent and at least one dependent variable is valid in the current
// case. Unlike the tests above, it leaves the missing counter alone.
bool HasValidXAndY()
{
    const PositionList &positions = chosenPositions(&ChooserModel::PosListXY);
    const int nx = std::min(NbVarX(), positions.count());
    const int nxy = std::min(NbVarXY(), positions.count());
    bool validX = false;
    for (int k = 1; k <= nx && !validX; ++k)
        validX = validAt(positions[k], chosenName(k));
    if (!validX)
        return false;
    for (int k = nx + 1; k <= nxy; ++k)
        if (validAt(positions[k], chosenName(k)))
            return true;
    return false;
}

// ---- Resolved variables for long passes -----------------------------------------------

PassVariable PreparePassVariable(int index, bool withMissing)
{
    // Collects once what reading and classifying a value needs, so that a pass does no lookup or
    // parsing per case. `info` points into VarInfoList, so the result serves only while that list
    // stays unchanged.
    const xbase::Table &table = RequireAnalysisTable();
    if (index < 0 || index >= table.fieldCount() || index >= VarInfoList.count())
        throw AnalysisError(notFoundText(QString::number(index)));
    PassVariable v;
    v.index = index;
    v.info = &VarInfoList.at(index);
    v.type = v.info->VarType;
    v.range2 = v.info->Range2;
    v.range3 = v.info->Range3;
    if (withMissing) {
        const CachedDefinition &d = definitionOf(index);
        v.missing1 = d.missing1;
        v.missing2 = d.missing2;
        v.missing3 = d.missing3;
    } else {
        // Without the definition only the system code is set; the other two missing values keep
        // the defaults of PassVariable, and the texts are not parsed at all.
        v.missing1 = SystemMissingValue;
    }
    return v;
}

int RequireFieldIndex(const QString &name)
{
    const int i = FieldIndexOf(name);
    const xbase::Table *table = AnalysisTable();
    // Without an open table the variable list alone decides; with one, the index must also be a
    // field of that table.
    if (i < 0 || (table && i >= table->fieldCount()))
        throw AnalysisError(notFoundText(name));
    return i;
}

// Besides showing the text it sets StopRequested, which tells the code around the pass that it was
// broken off.
void ReportPassError(const QString &text)
{
    ShowErrorMessage(text);
    StopRequested = true;
}

// Returns true only if the body ran to its end. AnalysisError and table errors are reported here
// and not passed on; other exception types go on to the caller.
bool RunGuardedPass(const std::function<void()> &body)
{
    bool ok = false;
    try {
        body();
        ok = true;
    } catch (const AnalysisError &e) {
        ReportPassError(e.text());
    } catch (const xbase::Error &e) {
        ReportPassError(QString::fromStdString(e.what()));
    }
    try {
        // Runs after success and after a reported error alike. A failure to rewind does not change
        // the result.
        EndDataPass();
    } catch (const std::exception &) {
        // the pass is over; a table that cannot go back keeps its place
    }
    return ok;
}

// ---- Progress -------------------------------------------------------------------------

namespace {
// Records between two looks at the clock.
constexpr std::int64_t kClockPeriod = 64;
// Least time between two displays of the case count, in milliseconds.
constexpr std::int64_t kRefreshMs = 500;
} // namespace

DataPassProgress::DataPassProgress(int taskText)
{
    SetProgressTask(GetIntlString(taskText));
    m_last = now();
    m_countdown = kClockPeriod;
}

// A clock set in DataAccessHooks takes the place of the steady clock, which lets time be
// controlled from outside.
std::int64_t DataPassProgress::now() const
{
    return DataAccessHooks.clockMs ? DataAccessHooks.clockMs() : steadyMs();
}

// Looks at the clock and shows the count if enough time has gone by. With the last display at 1000
// ms, a poll at 1400 shows nothing and one at 1500 does.
void DataPassProgress::poll(std::int64_t count)
{
    m_countdown = kClockPeriod;
    const std::int64_t t = now();
    if (t - m_last >= kRefreshMs) {
        m_last = t;
        ++m_refreshes;
        ShowCaseCount(count);
    }
}

// Shows the count whatever the clock says, because the last poll may have been too early to
// display the final cases.
void DataPassProgress::finish(std::int64_t count)
{
    ++m_refreshes;
    ShowCaseCount(count);
}

// ---- MISSING() in table expressions ----------------------------------------------------

QString ExpandMissingTests(const QString &expression)
{
    return ExpandMissingTests(expression, RequireAnalysisTable());
}

// Rewrites each MISSING test to the form "MISSING(name)", without blanks around the parenthesis or
// the name: "MISSING ( AGE )" becomes "MISSING(AGE)". The word is found in capitals only.
QString ExpandMissingTests(const QString &expression, const xbase::Table &table)
{
    // The engine's own MISSING() tests a field by its type: NULL, the
    // system-missing code of doubles (-1.66e308) and the integer missing
    // code, an empty text. Comparing with a number instead would miss the
    // NULL cells every new case starts with.
    (void)table;
    static const QString word = QStringLiteral("MISSING");
    QString text = expression;
    qsizetype from = 0;
    qsizetype at;
    while ((at = text.indexOf(word, from)) >= 0) {
        qsizetype end = at + word.size();
        while (end < text.size() && text.at(end) == u' ')
            ++end;
        // Takes out the word and the blanks after it, so that `at` now stands where the
        // parenthesis should be. If none is there, the user gets a message, the word stays
        // removed, and the search goes on from that place.
        text.remove(at, end - at);
        if (at >= text.size() || text.at(at) != u'(') {
            ShowMessageText(QStringLiteral("'('Expected"));
            from = at;
            continue;
        }
        // An unclosed parenthesis takes the rest of the text as the name, so "MISSING(AGE" becomes
        // "MISSING(AGE)". The std::min below keeps the removal within the text in that case.
        qsizetype close = text.indexOf(u')', at);
        if (close < 0)
            close = text.size();
        const QString name = TrimBlanks(text.mid(at + 1, close - at - 1));
        text.remove(at, std::min(close + 1, text.size()) - at);
        const QString test = QStringLiteral("MISSING(") + name + u')';
        text.insert(at, test);
        // Continues behind the inserted text. From `at` the search would find the same word again
        // and not end.
        from = at + test.size();
    }
    return text;
}

double StrToValue(const QString &text)
{
    // A text with a slash, such as "12/05", is refused before parsing, so no part of it can pass
    // for a number.
    const QString trimmed = TrimBlanks(text);
    if (trimmed.isEmpty() || trimmed.contains(u'/'))
        return SystemMissingValue;
    return ParseNumberOrMissing(trimmed);
}

// ---- Texts of values ------------------------------------------------------------------

void GetValueLabel(int index, QString &text, double x)
{
    // Emptied first, so an index out of range or a value without a label leaves no earlier text
    // behind.
    text.clear();
    if (index < 0 || index >= VarInfoList.count())
        return;
    if (!isTextKind(VarInfoList.at(index).VarType)) {
        text = GetValueLabel(index, x);
        return;
    }
    if (StringsAsCategories && std::isfinite(x)) {
        // The way back from the numbers categoryOf gave out: 2 returns the third text in
        // StringCategoryList. The value is checked against the list before it becomes an index.
        const double i = std::trunc(x);
        if (i >= 0 && i < double(StringCategoryList.size()))
            text = StringCategoryList.at(qsizetype(i));
    }
}

void FieldValueDisplayText(const QString &fieldName, const QString &valueText, QString &text)
{
    // The text as given is the answer for an unknown field, for other field types and after any
    // exception, so a cell shows its raw value at worst.
    text = valueText;
    try {
        const xbase::Table *table = AnalysisTable();
        const int field = table ? table->fieldIndex(fieldName.toStdString()) : -1;
        if (field < 0)
            return;
        const TFieldType type = FieldTypeOf(table->field(field));
        if (type != ftSmallint && type != ftInteger && type != ftFloat)
            return;
        double value = StrToValue(valueText);
        if (value == SystemMissingValue && !TrimBlanks(valueText).isEmpty())
            return;  // not a number: shown as it is
        // Missing values, and -9999 itself, show as an empty cell.
        const int index = VarIndexOf(fieldName);
        // A field without an entry in VarInfoList also shows as empty, since it has neither labels
        // nor a number of decimals to format with.
        if (value == IntegerMissingValue || value == SystemMissingValue || value == -9999 || index < 0) {
            text.clear();
            return;
        }
        const QString label = GetValueLabel(index, value);
        if (!label.isEmpty()) {
            text = label;
            return;
        }
        const int decimals = VarInfoList.at(index).Decimal;
        // Very large numbers switch to exponent form with 9 decimals. Others get the variable's
        // decimals in the user's locale without group separators, so 1234.5 with 2 decimals
        // appears as 1234.50 where the point is the decimal sign.
        if (std::fabs(value) >= 1e10)
            text = QLocale().toString(value, 'E', 9);
        else
            text = QLocale().toString(value, 'f', decimals).remove(QLocale().groupSeparator());
    } catch (const std::exception &) {
        text = valueText;
    }
}

// ---- Report guards ----------------------------------------------------------------------

bool CheckComputable(double value)
{
    // A missing result adds a message to the page and returns false, so the caller can leave out
    // the figure itself.
    if (value != SystemMissingValue)
        return true;
    PageLines << GetIntlString(19);
    return false;
}

bool CheckGroupStatistic(double value)
{
    // The number of groups is tested first, then the limit on values, then the result, so only the
    // first reason that applies is written to the page.
    if (GroupsFound <= 1) {
        PageLines << GetIntlString(14) + GetIntlString(20);
        return false;
    }
    if (TooManyValues) {
        PageLines << GetIntlString(14) + GetIntlString(21);
        return false;
    }
    return CheckComputable(value);
}

void AddCaseCountLine(std::int64_t validCount)
{
    // Uses the missing count of the pass just made, so it has to be called before the next
    // StartDataPass clears it.
    AddCaseCountLine(PageLines, validCount, MissingCaseCount);
}

void AddCaseCountLine(QStringList &lines, std::int64_t validCount, std::int64_t missingCount)
{
    // An empty line first, to set the counts apart from the results above.
    lines << QString();
    lines << GetIntlString(812) + QString::number(validCount) + GetIntlString(813) + QString::number(missingCount);
}
