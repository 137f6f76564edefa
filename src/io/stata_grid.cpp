// A table of cell texts written as a Stata file: each column's storage is
// inferred from its texts, and text columns of few, repeated values become
// labelled integers.
#include "io/stata_writer.h"

#include "core/interaction.h"
#include "core/message_boxes.h"

#include <QLocale>
#include <QSaveFile>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A text column becomes labelled when each of its fewer than
// MaxLabelCount distinct texts appears MinLabelRepeat times on average.
constexpr double MinLabelRepeat = 3;
constexpr int MaxLabelCount = 30;
// Widest text kept in a fixed-width column from release 13 on; a wider one goes to a long string,
// whatever MaxStrLen allows.
constexpr int kMaxTaggedString = 2045;
constexpr std::size_t kMaxVariables = 32767;

// A cell as a number: every "%" removed, then read in the locale's format.
std::optional<double> ParseCellNumber(const QString &text)
{
    // A percent sign is dropped without dividing, so "12.5%" gives 12.5. The text is trimmed
    // afterwards because "12 %" leaves a space behind.
    QString t = text;
    t.remove(QLatin1Char('%'));
    bool ok = false;
    const double x = QLocale().toDouble(t.trimmed(), &ok);
    // QLocale also reads "inf" and "nan" as numbers. Stata has no such values, so these cells
    // count as text.
    if (!ok || !std::isfinite(x))
        return std::nullopt;
    return x;
}

enum class CellKind { Date, DateTime, Other };

// A time of day in the locale's forms, or the 24-hour forms.
std::optional<QTime> parseTime(const QString &text)
{
    const QLocale locale;
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime t = locale.toTime(text, f);
        if (t.isValid())
            return t;
    }
    // Tried only after the locale's own forms; "H" also takes one-digit hours such as "9:05".
    for (const char *f : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

// A cell as a date (days since 30 December 1899, with the time as a
// fraction) in the program's date format, the form the reads give.
struct CellDate
{
    CellKind kind = CellKind::Other;
    double value = 0;
};

// The whole text is tried as a date first, then split at its first space into date and time. A
// time of 06:00 adds 21600000 / 86400000 = 0.25 to the day. Inference and writing both call this,
// so a cell is stored as the kind it was inferred to be.
CellDate ClassifyTextCell(const QString &text)
{
    const xbase::DateFormat format = StataDateFormat();
    if (const auto day = format.parse(text.toStdString()))
        return {CellKind::Date, double(*day)};
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space > 0) {
        const auto day = format.parse(text.left(space).toStdString());
        const auto time = parseTime(text.mid(space + 1).trimmed());
        if (day && time)
            return {CellKind::DateTime, double(*day) + time->msecsSinceStartOfDay() / stata::kMillisecondsPerDay};
    }
    return {};
}

// Inferred storage, widest last within each family: numbers, dates, texts.
enum class Inferred { Byte, Int, Long, Double, Date, DateTime, String };

// What the cells of one column have shown so far. The kind only widens as rows are read, and the
// two saw flags keep numbers and dates from sharing a column.
struct Column
{
    // Kept because columns without name and text are dropped, after which the index in the list no
    // longer equals the grid column.
    int gridColumn = 0;
    QString name;
    // Starts at the narrowest kind, so a named column with no text at all becomes a byte column of
    // missing values.
    Inferred kind = Inferred::Byte;
    bool sawNumber = false;
    bool sawDate = false;
    int decimals = -1;  // of the fractional numbers; -1: none seen
    // Widest text in the units the file stores: UTF-8 bytes from release 14 on, one per character
    // before.
    qsizetype bytes = 0;
    bool labelled = false;
    QStringList labels;  // sorted, distinct without regard to case
};

QString cellText(const std::vector<QStringList> &grid, std::size_t row, int column)
{
    // Rows may differ in length; a cell past the end of its row reads as empty. The row itself
    // must exist.
    const QStringList &cells = grid[row];
    return column < cells.size() ? cells.at(column) : QString();
}

// The characters after the decimal separator of a number's text.
int decimalsOf(const QString &text)
{
    // Counting stops at the first character that is no digit: with a point as separator, "12.50%"
    // gives 2 and "1.5E-3" gives 1.
    const QString point = QLocale().decimalPoint();
    const qsizetype at = text.indexOf(point);
    if (at < 0)
        return 0;
    int n = 0;
    for (qsizetype i = at + point.size(); i < text.size() && text.at(i).isDigit(); ++i)
        ++n;
    return n;
}

// Widens the column just enough for x and never narrows it: 50, 200, 40000 and 0.5 in turn give
// Byte, Int, Long and Double. The limits stop short of each type's full range because the codes
// above them mean missing; 101 therefore needs an Int.
void inferFromNumber(Column &c, const QString &text, double x)
{
    c.sawNumber = true;
    if (c.sawDate) {
        // Numbers and dates in one column: only a text column keeps both.
        c.kind = Inferred::String;
        return;
    }
    if (x != std::trunc(x)) {
        c.kind = Inferred::Double;
        c.decimals = std::max(c.decimals, decimalsOf(text));
        return;
    }
    // A Double column already holds any whole number, and a value in byte range fits whatever kind
    // was reached before.
    if (c.kind == Inferred::Double || (x >= -127 && x <= 100))
        return;
    if (x < -32767 || x > 32740) {
        // Whole numbers beyond a long are kept as doubles.
        c.kind = x >= -2147483647.0 && x <= 2147483620.0 ? Inferred::Long : Inferred::Double;
        return;
    }
    // A small value after a large one must not shrink a Long column to Int.
    if (c.kind != Inferred::Long)
        c.kind = Inferred::Int;
}

// Reached for texts that are no number. A date after a number gives String, just as
// inferFromNumber does for a number after a date, so the row order does not matter.
void inferFromText(Column &c, const QString &text)
{
    const CellDate date = ClassifyTextCell(text);
    if (date.kind == CellKind::Other || c.sawNumber) {
        c.kind = Inferred::String;
        return;
    }
    c.sawDate = true;
    // Dates and date-times together: date-times, which hold both.
    if (date.kind == CellKind::DateTime || c.kind == Inferred::DateTime)
        c.kind = Inferred::DateTime;
    else
        c.kind = Inferred::Date;
}

} // namespace

// Row 0 holds the names and the later rows the cells. The cells are read twice: once to choose
// each column's storage, since the header needs it before any record, and once to write them with
// the same parsing functions.
bool TStataObj::GridToStataFile(const std::vector<QStringList> &AGrid, const QString &saveFileName,
                                std::uint8_t VersionNo, std::int32_t MaxStrLen)
{
    // Also empties varList and AllLabelLists, which are filled from nothing below.
    CloseStataFile();
    StataVersion = VersionNo;
    const bool utf8 = VersionNo >= 14;
    const std::size_t rows = AGrid.empty() ? 0 : AGrid.size() - 1;
    int columns = 0;
    for (const QStringList &row : AGrid)
        columns = std::max(columns, static_cast<int>(row.size()));

    // 1. Each column's storage from its texts.
    std::vector<Column> found;
    for (int col = 0; col < columns; ++col) {
        Column c;
        c.gridColumn = col;
        c.name = AGrid.empty() ? QString() : cellText(AGrid, 0, col);
        FixStataName(c.name);
        QStringList distinct;
        qsizetype nonEmpty = 0;
        for (std::size_t r = 1; r <= rows; ++r) {
            const QString text = cellText(AGrid, r, col).trimmed();
            if (text.isEmpty())
                continue;
            ++nonEmpty;
            c.bytes = std::max(c.bytes, utf8 ? text.toUtf8().size() : static_cast<qsizetype>(text.toUcs4().size()));
            // Collected even for columns that look numeric, since a later cell can still turn the
            // column into text. The first spelling met is kept: "Yes" then "yes" gives the one
            // label "Yes".
            if (!distinct.contains(text, Qt::CaseInsensitive))
                distinct << text;
            // The kind is settled, but the count, width and distinct texts above must still cover
            // the remaining rows.
            if (c.kind == Inferred::String)
                continue;
            if (const auto x = ParseCellNumber(text))
                inferFromNumber(c, text, *x);
            else
                inferFromText(c, text);
        }
        if (c.kind == Inferred::String) {
            std::sort(distinct.begin(), distinct.end(),
                      [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            const auto f = static_cast<double>(distinct.size());
            // With 4 distinct texts, 12 filled cells average 3 and are labelled; 11 average 2.75
            // and stay strings. Empty cells do not count.
            if (f > 0 && nonEmpty / f >= MinLabelRepeat && f < MaxLabelCount && !c.name.isEmpty()) {
                c.labelled = true;
                c.labels = distinct;
            }
        }
        // A column without a name or any text is left out.
        if (!c.name.isEmpty() || nonEmpty > 0)
            found.push_back(std::move(c));
    }

    if (found.size() > kMaxVariables) {
        ShowErrorMessage(QStringLiteral("Too many variables for a Stata file"));
        return false;
    }

    // 2. Unique names, then the label lists under the final names.
    for (const Column &c : found) {
        // varList[i] describes found[i] from here on; the label lists, the declarations and the
        // record loop all rely on this pairing.
        TVarInfo var;
        var.vname = c.name;
        varList.push_back(std::move(var));
    }
    FixVariableNames();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Column &c = found[i];
        TVarInfo &var = varList[i];
        if (c.labelled) {
            QString listName = var.vname;
            // On a clash a number is put after the variable's name, which is cut so that the
            // result stays within 32 characters: 31 plus "2", or 30 plus "10".
            for (int n = 2; AllLabelLists.count(listName); ++n)
                listName = var.vname.left(32 - QString::number(n).size()) + QString::number(n);
            TLabelList list;
            // Codes run from 1 in sorted order, so the texts "No" and "Yes" become 1 and 2.
            for (qsizetype k = 0; k < c.labels.size(); ++k)
                list.push_back({static_cast<std::int32_t>(k + 1), c.labels[k]});
            AllLabelLists.emplace(listName, std::move(list));
            var.valueLabelName = listName;
        }

        // 3. The declaration.
        switch (c.labelled ? Inferred::Long : c.kind) {
        case Inferred::String:
            if (VersionNo >= 13 && (c.bytes > MaxStrLen || c.bytes > kMaxTaggedString)) {
                declare(var, vtStringL, 0, false);
            } else {
                int size = static_cast<int>(std::max<qsizetype>(c.bytes, 1));
                if (VersionNo < 13 && size > 244) {
                    ShowInfoMessage(QStringLiteral("size reduced to 244 characters"));
                    size = 244;
                }
                var.VarType = vtString;
                var.vsize = size;
                var.vtypew = static_cast<std::uint16_t>(size);
                // Held at 244 so that a string's width can never equal one of the numeric storage
                // codes 251 to 255, by which the record loop chooses a missing value.
                var.vtypew8 = static_cast<std::uint8_t>(std::min(size, 244));
                // Only "%1" is a place marker here; the first percent sign stays, so size 12 gives
                // "%12s".
                var.vformat = QStringLiteral("%%1s").arg(size);
            }
            break;
        case Inferred::Byte: declare(var, vtbyte, 0, false); break;
        case Inferred::Int: declare(var, vtSmallInt, 0, false); break;
        case Inferred::Long: declare(var, vtLongInt, 0, false); break;
        case Inferred::Double:
            declare(var, vtDouble, 0, false);
            // Qt fills the lowest-numbered marker, which is %1, and leaves "%10" as it stands: two
            // decimals give "%10.2g". A second arg call would replace the "%10" too.
            var.vformat = QStringLiteral("%10.%1g").arg(std::max(c.decimals, 0));
            break;
        case Inferred::Date: declare(var, vtDate, 0, false); break;
        case Inferred::DateTime: declare(var, vtDateTime, 0, false); break;
        }
    }

    // 4. The file.
    if (!CreateStataFile(saveFileName, VersionNo))
        return false;
    StoreHeader(static_cast<std::int64_t>(rows));
    std::vector<unsigned char> record(static_cast<std::size_t>(recordSize));
    bufByteArray.assign(static_cast<std::size_t>(recordSize), 0);
    for (std::size_t r = 1; r <= rows; ++r) {
        recordNum = static_cast<std::int64_t>(r);
        // Zeros pad short strings and make an empty long-string cell the reference (0, 0), which
        // reads back as no text.
        std::fill(bufByteArray.begin(), bufByteArray.end(), 0);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const TVarInfo &var = varList[i];
            unsigned char *p = bufByteArray.data() + var.vPosition;
            const int v = static_cast<int>(i);
            QString text = cellText(AGrid, r, found[i].gridColumn).trimmed();
            // Missing unless a value is stored below.
            switch (var.vtypew8) {
            case 251: store(p, stata::kByteMissing); break;
            case 252: store(p, stata::kIntMissing); break;
            case 253: store(p, stata::kLongMissing); break;
            case 255: store(p, 0x1p1023); break;
            default: break;
            }
            if (text.isEmpty())
                continue;
            switch (var.VarType) {
            case vtString: {
                // Both sequences are two characters long, so the width measured during inference
                // still holds.
                if (!utf8)
                    text.replace(QStringLiteral("\r\n"), QStringLiteral("; "));
                // The copy relies on encodeText to return at most vsize bytes; more would run into
                // the next variable.
                const QByteArray bytes = encodeText(text, var.vsize);
                std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
                break;
            }
            case vtStringL:
                // Variables count from 1 in a reference, hence v + 1. The record holds just this
                // reference; the text is handed over separately.
                storeReference(p, static_cast<std::uint64_t>(v) + 1, r);
                WriteStrLValue(v, text, static_cast<std::int64_t>(r));
                break;
            case vtLongInt:
                // Labelled texts and plain whole numbers share this storage; the list name tells
                // them apart.
                if (!var.valueLabelName.isEmpty()) {
                    // The label of the text, found without regard to case.
                    const TLabelList &list = AllLabelLists.at(var.valueLabelName);
                    for (const VLabels &label : list)
                        if (label.vlName.compare(text, Qt::CaseInsensitive) == 0) {
                            store(p, label.vlNum);
                            break;
                        }
                    // Leaves before the number parsing: a labelled text "5" must be stored as its
                    // code, not as 5.
                    break;
                }
                [[fallthrough]];
            case vtbyte:
            case vtSmallInt:
            case vtDouble:
                if (const auto x = ParseCellNumber(text)) {
                    // Whole numbers are stored as they are; a double keeps
                    // its fraction.
                    const double value = var.VarType == vtDouble ? *x : std::trunc(*x);
                    storeNumber(v, value);
                }
                break;
            case vtDate:
            case vtDateTime: {
                const CellDate date = ClassifyTextCell(text);
                if (date.kind == CellKind::Other)
                    break;
                // Moves the day count from the program's day 0 to Stata's, 1 January 1960. For 2
                // January 1960 at 06:00 this gives 1.25, stored as 108000000 milliseconds. Those
                // are rounded because a fraction of a day is seldom exact in binary.
                const double sinceEpoch = date.value - stata::epochDay();
                if (var.VarType == vtDate)
                    storeNumber(v, std::floor(sinceEpoch));
                else
                    storeNumber(v, std::round(sinceEpoch * stata::kMillisecondsPerDay));
                break;
            }
            case vtFloat:
                break;
            }
        }
        StataOutput(*stataFileWrite, m_writeError)
            .bytes(reinterpret_cast<const char *>(bufByteArray.data()), static_cast<qint64>(bufByteArray.size()));
        ++m_recordsWritten;
    }
    // Until this succeeds the file is not complete, so its result is the result of the whole call.
    const bool ok = FinalizeStataFile(true);
    editMode = false;
    return ok;
}
