/*
 * Groups the cases of the open table by their break values and turns each group into one record of
 * a new packed project. RunAggregate validates the request, then walks the table once: readKey
 * turns break values into comparable keys, and a Summary per group and variable takes the valid
 * values. Group numbers are handed out in the order the groups are met, and the keys, first record
 * numbers and summaries are all indexed by them. After the walk the groups are sorted by key,
 * written to a temporary table and packed into the archive. The field names, the field definitions
 * and the stored values must all run variable by variable, with the statistics inside in enum
 * order.
 */
#include "analysis/aggregate.h"

#include "analysis/analysis_data.h"
#include "analysis/recodings.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/packed_project.h"
#include "data/side_file_text.h"
#include "data/variable_info.h"
#include "platform/codepage.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

// Indexed by AggregateStat, so the order here and in kSuffixes must follow the enum. A statistic
// added before AggStatCount needs an entry in both arrays.
const char *const kWords[AggStatCount] = {"SUM", "MEAN", "STDDEV", "COUNT", "MIN", "MAX", "FIRST", "LAST"};
const char *const kSuffixes[AggStatCount] = {"SUM", "MEA", "SD", "N", "MIN", "MAX", "1ST", "LST"};

// Gives -1 when no data file is open, so a closed file looks like an unknown variable to the
// callers, which test for a negative index.
int fieldOf(const QString &name)
{
    const DataSet &data = TheDataSet();
    return data.isOpen() ? data.Table1.fieldIndex(name.toStdString()) : -1;
}

int statCount(const AggregateRequest &r)
{
    return int(std::count(r.stats.begin(), r.stats.end(), true));
}

// One break value: missing (NULL or a missing code), a number (numbers,
// day numbers of dates, logical 1/0) or a text.
struct KeyPart
{
    // Starts as missing, so each early return in readKey that leaves the part untouched reports a
    // missing value.
    bool missing = true;
    double number = 0;
    std::string text;
};

// Reads one break field of the current record. Number fields are handled ahead of the NULL test
// because getNumber reports an absent value through its result. Which member is filled, `number`
// or `text`, depends on the field kind, and RunAggregate's `textual` flags must name the same
// kinds.
KeyPart readKey(const xbase::Table &table, int field)
{
    KeyPart k;
    const xbase::Field &f = table.field(field);
    if (f.kind == xbase::FieldKind::Integer || f.kind == xbase::FieldKind::Float) {
        double x;
        // Both missing codes are tested for both number kinds, so either code in an integer or a
        // float field lands in the missing group.
        if (table.getNumber(field, x) && std::isfinite(x) && x != SystemMissingValue && x != IntegerMissingValue) {
            k.number = x;
            k.missing = false;
        }
        return k;
    }
    if (table.isNull(field))
        return k;
    switch (f.kind) {
    case xbase::FieldKind::Text:
    case xbase::FieldKind::WideText:
    case xbase::FieldKind::Memo: {
        // Only trailing blanks go: "AB" and "AB  " share a group while " AB" has its own. A text
        // of blanks alone ends up empty and counts as missing.
        std::string text = table.getText(field);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.empty())
            return k;
        k.text = std::move(text);
        k.missing = false;
        return k;
    }
    case xbase::FieldKind::Date: {
        const auto day = table.getDate(field);
        if (!day)
            return k;
        // Drops any fraction of a day, so 45000.75 and 45000 fall into the same group.
        k.number = std::floor(*day);
        k.missing = false;
        return k;
    }
    case xbase::FieldKind::Logical: {
        const auto b = table.getLogical(field);
        if (!b)
            return k;
        k.number = *b ? 1 : 0;
        k.missing = false;
        return k;
    }
    // The bytes are compared as they are, with no trimming of blanks; only an empty value is
    // missing.
    case xbase::FieldKind::Blob:
        k.text = table.getBytes(field);
        k.missing = k.text.empty();
        return k;
    default: {
        // A DateTime keeps its fraction here, unlike a Date, so two times on one day make two
        // groups. An absent value becomes SystemMissingValue and is caught by the test below
        // together with the codes.
        const std::optional<double> value =
            f.kind == xbase::FieldKind::DateTime ? table.getDate(field) : table.getNumber(field);
        const double x = value.value_or(SystemMissingValue);
        if (!std::isfinite(x) || x == SystemMissingValue || x == IntegerMissingValue)
            return k;
        k.number = x;
        k.missing = false;
        return k;
    }
    }
}

// Running statistics of one variable in one group. The values themselves are not kept, so memory
// grows with the number of groups and not with the number of cases.
struct Summary
{
    std::int64_t n = 0;
    double sum = 0, mean = 0, m2 = 0, min = 0, max = 0, first = 0, last = 0;
    // The records of the first and the last value: the walk may follow a
    // sort, FIRST and LAST follow the record order.
    std::uint32_t firstRecno = 0, lastRecno = 0;
    // Updates the mean and the sum of squared deviations m2 without a second walk. For 2, 4, 9 the
    // mean goes 2, 3, 5 and m2 goes 0, 2, 26; value() then gives the deviation sqrt(26 / 2), about
    // 3.61. The second factor must use the mean after its update, or m2 comes out wrong.
    void add(double x, std::uint32_t recno)
    {
        ++n;
        sum += x;
        const double delta = x - mean;
        mean += delta / double(n);
        m2 += delta * (x - mean);
        // The first value has to set the extremes itself: compared with the initial zeros, a group
        // of only positive values would report a minimum of 0.
        if (n == 1) {
            min = max = first = last = x;
            firstRecno = lastRecno = recno;
            return;
        }
        min = std::min(min, x);
        max = std::max(max, x);
        // Compares record numbers, not arrival. If record 7 is met before record 3, `first` moves
        // to the value of record 3 and `last` stays with record 7.
        if (recno < firstRecno) {
            first = x;
            firstRecno = recno;
        }
        if (recno > lastRecno) {
            last = x;
            lastRecno = recno;
        }
    }
    // The statistic's value; SystemMissingValue for what a group without
    // a valid value does not have.
    double value(int stat) const
    {
        // Sum and count are answered ahead of the empty test, so a group without a valid value has
        // sum 0 and count 0, while its other statistics are missing.
        if (stat == AggSum)
            return sum;
        if (stat == AggCount)
            return double(n);
        if (n == 0)
            return SystemMissingValue;
        switch (stat) {
        case AggMean:
            return sum / double(n);
        case AggSD:
            // Sample deviation, dividing by n - 1. One value, or values that are all equal, give 0
            // and not a missing value, and the n > 1 test keeps the division away from zero.
            return n > 1 && m2 > 0 ? std::sqrt(m2 / double(n - 1)) : 0.0;
        case AggMin:
            return min;
        case AggMax:
            return max;
        case AggFirst:
            return first;
        case AggLast:
            return last;
        default:
            return SystemMissingValue;
        }
    }
};

// Compares two paths as texts after making them absolute and folding "." and "..", so
// "a/../b.kprj" matches "b.kprj" and neither file has to exist. An empty path matches nothing,
// which covers a project or data file name that is not set.
bool samePath(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

// An index outside the enum gives an empty text, not a null pointer, so the result can be used as
// a string without a test.
const char *AggregateStatWord(int stat)
{
    return stat >= 0 && stat < AggStatCount ? kWords[stat] : "";
}

const char *AggregateStatSuffix(int stat)
{
    return stat >= 0 && stat < AggStatCount ? kSuffixes[stat] : "";
}

// The checks need no data until the names are looked up, so an incomplete request is reported
// first. RunAggregate relies on an empty result to mean that every name resolves to a field and
// that the variables to aggregate are numeric.
QString AggregateValidation(const AggregateRequest &request)
{
    if (request.breaks.isEmpty())
        return QStringLiteral("At least one break variable is required");
    if (request.variables.isEmpty())
        return QStringLiteral("At least one new variable is required");
    const int s = statCount(request);
    if (s == 0)
        return QStringLiteral("No statistics selected");
    // Counts the fields of the new table: 124 variables with 8 statistics and 8 breaks make
    // exactly 1000 and pass, a ninth break is refused.
    if (request.variables.size() * s + request.breaks.size() > 1000)
        return QStringLiteral("Too many variables");
    const DataSet &data = TheDataSet();
    for (const QString &name : request.breaks)
        if (fieldOf(name) < 0)
            return GetIntlString(659) + name;
    for (const QString &name : request.variables) {
        const int f = fieldOf(name);
        if (f < 0)
            return GetIntlString(659) + name;
        // Only the variables to aggregate must be numeric; a break variable may be of any kind, as
        // readKey handles them all.
        const xbase::FieldKind kind = data.Table1.field(f).kind;
        if (kind != xbase::FieldKind::Integer && kind != xbase::FieldKind::Float)
            return name + QStringLiteral(" is not a numeric variable");
    }
    return {};
}

// Shortens each variable name to at most 6 characters, so that with "_" and a suffix of up to 3
// the result has at most 10. The bases are made distinct first, then combined with the chosen
// statistics.
QStringList AggregateFieldNames(const AggregateRequest &request)
{
    QStringList bases;
    for (const QString &name : request.variables) {
        QString base = name.size() >= 7 ? name.left(6) : name;
        if (bases.contains(base)) {
            for (int j = 2;; ++j) {
                const QString digits = QString::number(j);
                // The number replaces the end of the base so the length stays within 6: INCOME1
                // gives INCOME, then INCOME2 finds that taken and becomes INCOM2. A candidate
                // already in use moves on to the next number.
                const QString candidate = base.left(6 - digits.size()) + digits;
                if (!bases.contains(candidate)) {
                    base = candidate;
                    break;
                }
            }
        }
        bases << base;
    }
    QStringList names;
    // RunAggregate takes these names one after another while it builds the field definitions in
    // the same nesting; changing the loops here alone would put names on the wrong statistics.
    for (const QString &base : bases)
        for (int s = 0; s < AggStatCount; ++s)
            if (request.stats[std::size_t(s)])
                names << base + QLatin1Char('_') + QLatin1String(kSuffixes[s]);
    return names;
}

QString AggregateArchiveName(const AggregateRequest &request)
{
    return WithExtension(request.fileName, request.legacy ? QStringLiteral(".kpj") : QStringLiteral(".kprj"));
}

QStringList AggregateRecordedLines(const AggregateRequest &request)
{
    QStringList lines;
    QString line = QStringLiteral("AGGREGATE");
    for (const QString &name : request.variables) {
        // The 1 is the blank before the name. A line of 75 characters still takes a name of 3,
        // reaching 79, but a name of 4 starts a new line. Continuation lines begin with a blank,
        // since it is added along with the name.
        if (line.size() + 1 + name.size() > 79) {
            lines << line;
            line.clear();
        }
        line += QLatin1Char(' ') + name;
    }
    lines << line;
    lines << QStringLiteral("  /FILE=\"") + request.fileName + QLatin1Char('"');
    lines << QStringLiteral("  /BREAK=\"") + request.breaks.join(QLatin1Char(' ')) + QLatin1Char('"');
    QString stats = QStringLiteral("  /");
    for (int s = 0; s < AggStatCount; ++s)
        if (request.stats[std::size_t(s)])
            stats += QLatin1Char(' ') + QLatin1String(kWords[s]);
    lines << stats + QLatin1Char(';');
    return lines;
}

// Each check runs only while `error` is still empty, so the first failure is the one reported and
// nothing is written before all have passed. From then on failures travel as exceptions into
// `failure`, which also decides whether the packing is tried.
bool RunAggregate(const AggregateRequest &request, QString &error)
{
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    error = data.isOpen() ? AccessRightRefusal(DataRight::ExportData) : GetIntlString(26);
    if (error.isEmpty())
        error = AggregateValidation(request);
    const QString archive = AggregateArchiveName(request);
    // The archive must not replace the project or data file that is being read.
    if (error.isEmpty() && (samePath(archive, ProjectFileName) || samePath(archive, DataFileName)))
        error = QFileInfo(archive).fileName() + QStringLiteral(" is the open data file");
    if (error.isEmpty() && TempFolder.isEmpty())
        error = GetIntlString(6);
    if (!error.isEmpty())
        return false;

    // These lookups cannot give -1, because AggregateValidation has just resolved the same names.
    std::vector<int> breakFields, varFields;
    for (const QString &name : request.breaks)
        breakFields.push_back(fieldOf(name));
    for (const QString &name : request.variables)
        varFields.push_back(fieldOf(name));

    // The new table's fields: the breaks as they are (texts in the kind's
    // text type, with their length in characters), then the statistics.
    std::vector<xbase::FieldDef> defs;
    for (int f : breakFields) {
        xbase::FieldDef d = table.field(f).definition();
        if (table.field(f).isText()) {
            d.type = 'V';
            d.unicode = !request.legacy;
        }
        // A group with a missing break value is written with setNull, so break fields are made
        // nullable even if their source is not. Types W, G and Q keep the flag of the source
        // field.
        if (d.type != 'W' && d.type != 'G' && d.type != 'Q')
            d.nullable = true;
        defs.push_back(d);
    }
    const QStringList statNames = AggregateFieldNames(request);
    {
        // Runs through statNames across both loops, which therefore have to match the nesting in
        // AggregateFieldNames.
        int k = 0;
        for (int f : varFields)
            for (int s = 0; s < AggStatCount; ++s) {
                if (!request.stats[std::size_t(s)])
                    continue;
                xbase::FieldDef d;
                d.name = statNames[k++].toStdString();
                d.nullable = true;
                // A sum can outgrow the source field and a mean or deviation has a fraction even
                // for integers, so these get an 8-byte field whatever the source is.
                if (s == AggSum || s == AggMean || s == AggSD) {
                    d.type = 'B';
                    d.length = 8;
                } else if (s == AggCount) {
                    d.type = 'I';
                    d.length = 4;
                } else {
                    // Minimum, maximum, first and last are values that occur in the source, so its
                    // own type and size can hold them.
                    const xbase::Field &src = table.field(f);
                    d.type = src.type;
                    d.length = src.length;
                    d.decimals = src.decimals;
                }
                defs.push_back(d);
            }
    }

    // Clears the temporary folder before the new table goes in; the same call after the packing
    // runs on success and failure alike.
    DeleteNpkTemp(false);
    const QString path = QDir(TempFolder).filePath(QStringLiteral("NtrProj.dbf"));
    QString failure;
    {
        // The enclosing block closes this scope, and destroys `out`, before the packing starts.
        // `out` stands outside the try so that the handler can still close it.
        DataOperationScope scope{QString()};
        xbase::Table out;
        try {
            // One walk over the cases in force: each case's typed break
            // values make its group's key (texts by their number among the
            // distinct texts, missing values -infinity), and its valid
            // values go into the group's summaries.
            std::vector<PassVariable> vars;
            // Done inside the try because a missing value text that is no number throws, and that
            // should end as `failure` like any other error.
            for (int f : varFields)
                vars.push_back(PreparePassVariable(f));
            const std::size_t nb = breakFields.size(), nv = vars.size();
            std::vector<char> textual(nb);
            for (std::size_t k = 0; k < nb; ++k) {
                const xbase::FieldKind kind = table.field(breakFields[k]).kind;
                textual[k] = kind == xbase::FieldKind::Text || kind == xbase::FieldKind::WideText
                             || kind == xbase::FieldKind::Memo || kind == xbase::FieldKind::Blob;
            }
            // Per break variable, a map from text to number and the reverse list. Numbering the
            // texts lets every key be a plain double, whatever the field kind.
            std::vector<std::unordered_map<std::string, std::uint32_t>> interned(nb);
            std::vector<std::vector<std::string>> textsOf(nb);
            std::unordered_map<double, std::uint32_t> singleKeys;   // one break variable
            std::unordered_map<std::string, std::uint32_t> keyBytes;  // several
            std::vector<double> groupKeys;           // nb per group
            std::vector<std::uint32_t> groupRecno;   // the group's first case
            std::vector<Summary> sums;               // nv per group
            std::vector<double> key(nb);
            std::string bytes(nb * sizeof(double), '\0');
            // Smaller than any finite key, so the group of missing values sorts to the front
            // without a special case.
            constexpr double kMissingKey = -std::numeric_limits<double>::infinity();
            const auto count = static_cast<std::int64_t>(table.recordCount());
            std::int64_t done = 0;
            for (table.first(); !table.eof(); table.next()) {
                const std::uint32_t recno = table.recno();
                for (std::size_t k = 0; k < nb; ++k) {
                    KeyPart part = readKey(table, breakFields[k]);
                    if (part.missing) {
                        key[k] = kMissingKey;
                    } else if (textual[k]) {
                        // The next free number is the count of texts so far: the first distinct
                        // text gets 0, the second 1. A text seen before keeps its number and
                        // nothing is added.
                        const auto [it, added] =
                            interned[k].try_emplace(std::move(part.text), std::uint32_t(textsOf[k].size()));
                        if (added)
                            textsOf[k].push_back(it->first);
                        key[k] = double(it->second);
                    } else {
                        // Keys of several breaks are compared byte by byte, where -0 and 0 differ
                        // although they are equal as numbers.
                        key[k] = part.number == 0 ? 0.0 : part.number;  // -0 is 0
                    }
                }
                // The number a new group would get. try_emplace stores it only if the key is new
                // and otherwise returns the older group's number, so g == newGroup tells that a
                // group has just begun.
                const auto newGroup = std::uint32_t(groupRecno.size());
                std::uint32_t g;
                if (nb == 1) {
                    g = singleKeys.try_emplace(key[0], newGroup).first->second;
                } else {
                    // Each key takes the same 8 bytes per break, so joined keys need no separator
                    // to stay distinct.
                    std::memcpy(bytes.data(), key.data(), bytes.size());
                    g = keyBytes.try_emplace(bytes, newGroup).first->second;
                }
                if (g == newGroup) {
                    // The three containers grow together; group g owns nb keys from g * nb and nv
                    // summaries from g * nv.
                    groupKeys.insert(groupKeys.end(), key.begin(), key.end());
                    groupRecno.push_back(recno);
                    sums.resize(sums.size() + nv);
                } else if (recno < groupRecno[g]) {
                    // Keeps the lowest record number even if the walk follows a sort, since the
                    // break fields are copied from that record.
                    groupRecno[g] = recno;
                }
                // Taken only after the resize above, which may move the summaries to new memory.
                Summary *row = sums.data() + std::size_t(g) * nv;
                for (std::size_t v = 0; v < nv; ++v) {
                    const double x = ReadPassValue(table, vars[v]);
                    // A case without any valid value still creates its group, which then appears
                    // with a count of 0.
                    if (vars[v].isValid(x))
                        row[v].add(x, recno);
                }
                ++done;
                // A positive RecodeFaultAfterRecords makes the walk fail after that many cases. It
                // is reset before the throw, so it acts on one run only.
                if (RecodeFaultAfterRecords > 0 && done >= RecodeFaultAfterRecords) {
                    RecodeFaultAfterRecords = 0;
                    throw xbase::Error("Injected failure");
                }
                scope.step(done, count);
            }
            // Texts sort by their bytes; then the groups by their keys.
            const std::size_t groups = groupRecno.size();
            for (std::size_t k = 0; k < nb; ++k) {
                if (!textual[k])
                    continue;
                std::vector<std::uint32_t> byText(textsOf[k].size());
                std::iota(byText.begin(), byText.end(), 0u);
                std::sort(byText.begin(), byText.end(),
                          [&](std::uint32_t a, std::uint32_t b) { return textsOf[k][a] < textsOf[k][b]; });
                std::vector<double> rank(byText.size());
                // Replaces the numbers given by arrival with ranks in sorted order. If "M" was met
                // before "F", they have numbers 0 and 1, byText becomes {1, 0}, and the ranks are
                // 1 for "M" and 0 for "F".
                for (std::size_t r = 0; r < byText.size(); ++r)
                    rank[byText[r]] = double(r);
                for (std::size_t r = 0; r < groups; ++r) {
                    double &value = groupKeys[r * nb + k];
                    // The missing key is no index into `rank` and must be left as it is.
                    if (value != kMissingKey)
                        value = rank[std::size_t(value)];
                }
            }
            std::vector<std::uint32_t> order(groups);
            std::iota(order.begin(), order.end(), 0u);
            // Sorts group numbers, so keys, record numbers and summaries stay in place. Two groups
            // differ in at least one key, so the order does not depend on how the sort treats
            // ties.
            std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return std::lexicographical_compare(groupKeys.begin() + std::ptrdiff_t(a * nb),
                                                    groupKeys.begin() + std::ptrdiff_t((a + 1) * nb),
                                                    groupKeys.begin() + std::ptrdiff_t(b * nb),
                                                    groupKeys.begin() + std::ptrdiff_t((b + 1) * nb));
            });

            xbase::Table::create(path.toStdString(), defs);
            out.open(path.toStdString());
            for (const std::uint32_t g : order) {
                const Summary *row = sums.data() + std::size_t(g) * nv;
                // Puts the source table on the group's first case, from which copyField and
                // getText below read the break values.
                table.goToRecno(groupRecno[g]);
                out.append();
                for (std::size_t k = 0; k < nb; ++k) {
                    const int target = int(k);
                    if (groupKeys[std::size_t(g) * nb + k] == kMissingKey) {
                        out.setNull(target);
                        continue;
                    }
                    std::string why;
                    if (xbase::Table::copyField(table, breakFields[k], out, target, &why))
                        continue;
                    // Only texts have a second way to be stored. For another kind a failed copy
                    // ends the whole run with its reason.
                    if (!out.field(target).isText())
                        throw xbase::Error(why);
                    // A legacy project's text field holds what its code page
                    // has; the rest becomes "?", as converting a project does.
                    out.setText(target, codepage::decode(codepage::encode(table.getText(breakFields[k])).bytes));
                }
                // The statistic fields follow the breaks, and `target` moves on only for chosen
                // statistics, as it did when the fields were defined.
                int target = int(breakFields.size());
                for (std::size_t v = 0; v < nv; ++v)
                    for (int s = 0; s < AggStatCount; ++s) {
                        if (!request.stats[std::size_t(s)])
                            continue;
                        if (!StoreNumber(out, target, row[v].value(s)))
                            throw xbase::Error("Cannot store " + statNames[target - int(breakFields.size())].toStdString());
                        ++target;
                    }
                out.post();
            }
            out.close();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            try {
                if (out.isOpen()) {
                    // Drops a record still being appended before closing. An error during this
                    // clean-up is swallowed so that `failure` keeps the original cause.
                    out.cancel();
                    out.close();
                }
            } catch (const std::exception &) {
            }
        }
    }
    // The packing shows its own error.
    const bool packed = failure.isEmpty() && SaveNewNpkFile(TempFolder, archive, request.legacy);
    DeleteNpkTemp(false);
    error = failure;
    return packed;
}
