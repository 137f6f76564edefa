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
#include <optional>
#include <string>
#include <vector>

namespace {

const char *const kWords[AggStatCount] = {"SUM", "MEAN", "STDDEV", "COUNT", "MIN", "MAX", "FIRST", "LAST"};
const char *const kSuffixes[AggStatCount] = {"SUM", "MEA", "SD", "N", "MIN", "MAX", "1ST", "LST"};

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
    bool missing = true;
    double number = 0;
    std::string text;

    int compare(const KeyPart &o) const
    {
        if (missing != o.missing)
            return missing ? -1 : 1;
        if (missing)
            return 0;
        if (number != o.number)
            return number < o.number ? -1 : 1;
        return text.compare(o.text) < 0 ? -1 : text == o.text ? 0 : 1;
    }
};

KeyPart readKey(const xbase::Table &table, int field)
{
    KeyPart k;
    if (table.isNull(field))
        return k;
    const xbase::Field &f = table.field(field);
    switch (f.kind) {
    case xbase::FieldKind::Text:
    case xbase::FieldKind::WideText:
    case xbase::FieldKind::Memo: {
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
    case xbase::FieldKind::Blob:
        k.text = table.getBytes(field);
        k.missing = k.text.empty();
        return k;
    default: {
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

struct WalkRow
{
    std::vector<KeyPart> key;
    std::uint32_t recno = 0;
};

int compareKeys(const std::vector<KeyPart> &a, const std::vector<KeyPart> &b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const int c = a[i].compare(b[i]))
            return c;
    return 0;
}

struct Summary
{
    std::int64_t n = 0;
    double sum = 0, mean = 0, m2 = 0, min = 0, max = 0, first = 0, last = 0;
    void add(double x)
    {
        ++n;
        sum += x;
        const double delta = x - mean;
        mean += delta / double(n);
        m2 += delta * (x - mean);
        if (n == 1) {
            min = max = first = x;
        } else {
            min = std::min(min, x);
            max = std::max(max, x);
        }
        last = x;
    }
    // The statistic's value; SystemMissingValue for what a group without
    // a valid value does not have.
    double value(int stat) const
    {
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

bool samePath(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

const char *AggregateStatWord(int stat)
{
    return stat >= 0 && stat < AggStatCount ? kWords[stat] : "";
}

const char *AggregateStatSuffix(int stat)
{
    return stat >= 0 && stat < AggStatCount ? kSuffixes[stat] : "";
}

QString AggregateValidation(const AggregateRequest &request)
{
    if (request.breaks.isEmpty())
        return QStringLiteral("At least one break variable is required");
    if (request.variables.isEmpty())
        return QStringLiteral("At least one new variable is required");
    const int s = statCount(request);
    if (s == 0)
        return QStringLiteral("No statistics selected");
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
        const xbase::FieldKind kind = data.Table1.field(f).kind;
        if (kind != xbase::FieldKind::Integer && kind != xbase::FieldKind::Float)
            return name + QStringLiteral(" is not a numeric variable");
    }
    return {};
}

QStringList AggregateFieldNames(const AggregateRequest &request)
{
    QStringList bases;
    for (const QString &name : request.variables) {
        QString base = name.size() >= 7 ? name.left(6) : name;
        if (bases.contains(base)) {
            for (int j = 2;; ++j) {
                const QString digits = QString::number(j);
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

bool RunAggregate(const AggregateRequest &request, QString &error)
{
    DataSet &data = TheDataSet();
    xbase::Table &table = data.Table1;
    error = data.isOpen() ? AccessRightRefusal(DataRight::ExportData) : GetIntlString(26);
    if (error.isEmpty())
        error = AggregateValidation(request);
    const QString archive = AggregateArchiveName(request);
    if (error.isEmpty() && (samePath(archive, ProjectFileName) || samePath(archive, DataFileName)))
        error = QFileInfo(archive).fileName() + QStringLiteral(" is the open data file");
    if (error.isEmpty() && TempFolder.isEmpty())
        error = GetIntlString(6);
    if (!error.isEmpty())
        return false;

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
        if (d.type != 'W' && d.type != 'G' && d.type != 'Q')
            d.nullable = true;
        defs.push_back(d);
    }
    const QStringList statNames = AggregateFieldNames(request);
    {
        int k = 0;
        for (int f : varFields)
            for (int s = 0; s < AggStatCount; ++s) {
                if (!request.stats[std::size_t(s)])
                    continue;
                xbase::FieldDef d;
                d.name = statNames[k++].toStdString();
                d.nullable = true;
                if (s == AggSum || s == AggMean || s == AggSD) {
                    d.type = 'B';
                    d.length = 8;
                } else if (s == AggCount) {
                    d.type = 'I';
                    d.length = 4;
                } else {
                    const xbase::Field &src = table.field(f);
                    d.type = src.type;
                    d.length = src.length;
                    d.decimals = src.decimals;
                }
                defs.push_back(d);
            }
    }

    DeleteNpkTemp(false);
    const QString path = QDir(TempFolder).filePath(QStringLiteral("NtrProj.dbf"));
    QString failure;
    {
        DataOperationScope scope{QString()};
        xbase::Table out;
        try {
            // The walk: typed break values and record numbers of the cases
            // in force, sorted by both.
            std::vector<WalkRow> rows;
            rows.reserve(table.recordCount());
            for (table.first(); !table.eof(); table.next()) {
                WalkRow row;
                row.recno = table.recno();
                row.key.reserve(breakFields.size());
                for (int f : breakFields)
                    row.key.push_back(readKey(table, f));
                rows.push_back(std::move(row));
            }
            std::sort(rows.begin(), rows.end(), [](const WalkRow &a, const WalkRow &b) {
                const int c = compareKeys(a.key, b.key);
                return c != 0 ? c < 0 : a.recno < b.recno;
            });

            std::vector<PassVariable> vars;
            for (int f : varFields)
                vars.push_back(PreparePassVariable(f));
            xbase::Table::create(path.toStdString(), defs);
            out.open(path.toStdString());
            const auto count = static_cast<std::int64_t>(rows.size());
            std::size_t b = 0;
            std::int64_t done = 0;
            while (b < rows.size()) {
                std::size_t e = b + 1;
                while (e < rows.size() && compareKeys(rows[e].key, rows[b].key) == 0)
                    ++e;
                std::vector<Summary> sums(vars.size());
                for (std::size_t r = b; r < e; ++r) {
                    table.goToRecno(rows[r].recno);
                    for (std::size_t v = 0; v < vars.size(); ++v) {
                        const double x = ReadPassValue(table, vars[v]);
                        if (vars[v].isValid(x))
                            sums[v].add(x);
                    }
                    ++done;
                    if (RecodeFaultAfterRecords > 0 && done >= RecodeFaultAfterRecords) {
                        RecodeFaultAfterRecords = 0;
                        throw xbase::Error("Injected failure");
                    }
                    scope.step(done, count);
                }
                table.goToRecno(rows[b].recno);
                out.append();
                for (std::size_t k = 0; k < breakFields.size(); ++k) {
                    const int target = int(k);
                    if (rows[b].key[k].missing) {
                        out.setNull(target);
                        continue;
                    }
                    std::string why;
                    if (xbase::Table::copyField(table, breakFields[k], out, target, &why))
                        continue;
                    if (!out.field(target).isText())
                        throw xbase::Error(why);
                    // A legacy project's text field holds what its code page
                    // has; the rest becomes "?", as converting a project does.
                    out.setText(target, codepage::decode(codepage::encode(table.getText(breakFields[k])).bytes));
                }
                int target = int(breakFields.size());
                for (std::size_t v = 0; v < vars.size(); ++v)
                    for (int s = 0; s < AggStatCount; ++s) {
                        if (!request.stats[std::size_t(s)])
                            continue;
                        if (!StoreNumber(out, target, sums[v].value(s)))
                            throw xbase::Error("Cannot store " + statNames[target - int(breakFields.size())].toStdString());
                        ++target;
                    }
                out.post();
                b = e;
            }
            out.close();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            try {
                if (out.isOpen()) {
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
