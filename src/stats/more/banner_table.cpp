/*
 * Counts the values of one or more row variables (the stub) against the values of several column
 * variables (the banner) set side by side, and prints the table as text. BuildBannerTable collects
 * options and chosen variables, CountBannerTable makes one pass over the data and sorts the keys,
 * and BannerPrinter cuts the columns into blocks that fit the line. A column's variable number
 * ties these steps together: 1 to n for the banner variables, 0 or n + 1 for the total column. The
 * printer relies on the sorted order for its variable groups and its median.
 */
#include "stats/more/banner_table.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/text_format.h"
#include "data/value_label_text.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

// The text stored for the system-missing key. The label methods test the sysmis flag first, so it
// is not printed.
const QString kSysmisKey = QStringLiteral("9999999999");
const QChar kDash(0x2014);

// ---- Counting ---------------------------------------------------------------------

// The keys of one variable (or of the stub): a value seen before is found
// by its bits, a new one by its two-decimal text, so that values printing
// alike share a key and the text is made once per distinct value.
class KeyIndex
{
public:
    // The index of x's key in `keys`, added when new; -1 when it is new
    // and `keys` already holds `limit` entries (counted by `used`).
    template <typename Add>
    int find(double x, bool sysmis, int used, int limit, Add add)
    {
        // Whole codes, the usual banner values, are looked up directly.
        int *slot = nullptr;
        // The range is tested before the cast because converting a double outside the range of int
        // is undefined; a NaN fails the test as well. Code 5 uses slot 5 + 1024 = 1029, and -1024
        // uses slot 0.
        if (!sysmis && x >= -kDirect && x < kDirect) {
            const auto i = static_cast<int>(x);
            if (double(i) == x) {
                slot = &m_direct[std::size_t(i + kDirect)];
                if (*slot >= 0)
                    return *slot;
            }
        }
        // Fractions and codes outside the direct range are remembered by their exact bits.
        const std::uint64_t bits = sysmis ? kSysmisBits : std::bit_cast<std::uint64_t>(x);
        if (!slot) {
            const auto it = m_raw.find(bits);
            if (it != m_raw.end())
                return it->second;
        }
        // 1.231 and 1.234 both print as 1.23 and so share one key, whose stored value is the first
        // one seen.
        const QString text = sysmis ? kSysmisKey : FormatNumberKeepZero(10, 2, x);
        const auto known = m_text.constFind(text);
        int index;
        if (known != m_text.cend()) {
            index = known.value();
        } else {
            // Checked only for a new text, so values already known are still found when the table
            // is full. Nothing is recorded on this path.
            if (used >= limit)
                return -1;
            // The callback must append the key to the caller's list and return its position there;
            // that index is what later calls hand back.
            index = add(BannerKey{sysmis ? SystemMissingValue : x, sysmis, text});
            m_text.insert(text, index);
        }
        // Remembers the value itself, so its next occurrence needs no formatting.
        if (slot)
            *slot = index;
        else
            m_raw.emplace(bits, index);
        return index;
    }

private:
    static constexpr int kDirect = 1024;
    // -1 marks a code not met yet.
    std::vector<int> m_direct = std::vector<int>(2 * kDirect, -1);
    // No double has these bits as a value the table can give (a NaN).
    static constexpr std::uint64_t kSysmisBits = 0x7ff8dead0000beefULL;
    std::unordered_map<std::uint64_t, int> m_raw;
    QHash<QString, int> m_text;
};

// Tells whether a value of this kind is counted. Values that are not missing are always counted,
// the two kinds of missing only when their option is on.
bool accepted(MissingKind kind, const BannerLayout &layout)
{
    switch (kind) {
    case MissingKind::None:
        return true;
    case MissingKind::System:
        return layout.systemMissing;
    default:
        return layout.userMissing;
    }
}

} // namespace

BannerLayout ReadBannerLayout(const OptionSet &o)
{
    const auto on = [&o](const char *name) { return o.checked(QLatin1String(name)); };
    BannerLayout l;
    l.freq = on("Freq");
    l.colPct = on("ColPct");
    l.rowPct = on("RowPct");
    l.totalPct = on("TotalPct");
    // The clamps here and on the widths below bound what the option set can hand to the printer,
    // which does its column arithmetic without further checks.
    l.cellDecimal = std::clamp(int(o.value(QStringLiteral("CellDecimal"))), 0, 5);
    l.horizontal = on("Cell_Horizontal");
    l.pctSymbol = on("PctSymbol");
    l.mean = on("Mean");
    l.median = on("Median");
    l.variance = on("Variance");
    l.stdDev = on("StdDev");
    l.stdError = on("StdError");
    l.validN = on("NbCases");
    l.statDecimal = std::clamp(int(o.value(QStringLiteral("StatDecimal"))), 0, 5);
    l.rowTotal = on("RowTotal");
    l.columnTotal = on("ColumnTotal");
    // a group left without a checked button reads as its design default
    l.totalLeft = on("RTotal_Left") || !on("RTotal_Right");
    l.totalTop = on("Total_Top") || !on("Total_Bottom");
    l.cellWidth = std::clamp(int(o.value(QStringLiteral("WidthOfCell"))), 6, 15);
    // The lower bound of 12 keeps the label widths m_W - 2 and m_W - 4 of the printer positive.
    l.stubWidth = std::clamp(int(o.value(QStringLiteral("WidthOfStub"))), 12, 40);
    // The buttons are tested in order and the last style is the fallback, so a group with nothing
    // checked reads as Space here and as Variables for the cell separator.
    l.stubSeparator = on("Separator_None")   ? BannerLayout::StubSeparator::None
                      : on("Separator_Line") ? BannerLayout::StubSeparator::Line
                                             : BannerLayout::StubSeparator::Space;
    l.cellSeparator = on("Vline_none")    ? BannerLayout::CellSeparator::None
                      : on("Vline_Cells") ? BannerLayout::CellSeparator::Cells
                                          : BannerLayout::CellSeparator::Variables;
    l.userMissing = on("UserMissing");
    l.systemMissing = on("SystemMissing");
    l.multipleResponses = on("MultipleResponses");
    l.respondents = on("MR_Respondent");
    return l;
}

BannerResult CountBannerTable(const BannerInput &input)
{
    const BannerLayout &layout = input.layout;
    BannerResult result;
    result.layout = layout;
    result.stubName = input.stubNames.value(0);
    // Row labels are looked up through this one field, also when several stub variables are
    // counted together. -1 stands for no stub.
    result.stubField = input.stubFields.empty() ? -1 : input.stubFields.front();
    result.bannerNames = input.bannerNames;
    result.bannerFields = input.bannerFields;
    result.lineWidth = input.lineWidth;
    result.chosenY = input.chosenY;
    const int nBanner = int(input.bannerFields.size());
    const int nStub = int(input.stubFields.size());
    // Two slots more than banner variables: 0 for a total column on the left and nBanner + 1 for
    // one on the right.
    result.variableRespondents.assign(std::size_t(nBanner) + 2, 0);

    std::vector<BannerKey> rowKeys;
    // Parallel to rowKeys, while columns, caseStamp and moments are parallel to each other. Keys
    // stay in order of first appearance until the sort after the pass.
    std::vector<std::vector<std::int64_t>> counts;
    std::vector<BannerColumn> columns;
    std::vector<std::int64_t> caseStamp;  // the last case marked a respondent in each column
    struct Moments
    {
        // Weighted sums of the deviations from shift and of their squares.
        double shift = 0, sum = 0, squares = 0;
    };
    std::vector<Moments> moments;

    // Extends the three column vectors together and returns the new index. The stamp -1 can match
    // no record, since those are numbered from 1.
    const auto addColumn = [&](int variable, const BannerKey &key, bool isTotal) {
        BannerColumn c;
        c.key = key;
        c.variable = variable;
        c.isTotal = isTotal;
        columns.push_back(c);
        caseStamp.push_back(-1);
        moments.emplace_back();
        return int(columns.size()) - 1;
    };
    int totalColumn = -1;
    // Added before the pass, so it exists even if no record is counted. It takes up one of the
    // kMaxBannerKeys columns.
    if (layout.rowTotal)
        totalColumn = addColumn(layout.totalLeft ? 0 : nBanner + 1, BannerKey{0, false, QString()}, true);

    const bool ok = RunGuardedPass([&] {
        std::vector<PassVariable> stubs, banners;
        std::vector<char> stubNumeric;
        for (int f : input.stubFields) {
            stubs.push_back(PreparePassVariable(f));
            stubNumeric.push_back(IsNumericVar(f) ? 1 : 0);
        }
        for (int f : input.bannerFields)
            banners.push_back(PreparePassVariable(f));
        result.stubNumeric = !stubNumeric.empty() && stubNumeric.front();
        const PassWeight weight;
        KeyIndex stubIndex;
        const auto bannerCount = std::size_t(nBanner);
        std::vector<KeyIndex> bannerIndex(bannerCount);
        std::vector<double> x(bannerCount);
        std::vector<char> valid(bannerCount);
        std::vector<int> column(bannerCount);
        xbase::Table &table = RequireAnalysisTable();
        StartDataPass();
        DataPassProgress progress(987);
        // entered sums the weights for the progress display, whereas caseNumber numbers the
        // records and serves as the respondent stamp.
        std::int64_t entered = 0, caseNumber = 0;
        // valid[k]: 0 left out, 1 counted, 2 counted as system-missing
        const bool anyMissingCounted = layout.systemMissing || layout.userMissing;
        bool abort = false;
        // Called when a new key finds no room. Setting abort ends the stub loop and the record
        // loop, so the message appears once.
        const auto refuse = [&] {
            ShowErrorMessage(GetIntlString(986));
            result.tooManyValues = true;
            abort = true;
        };
        for (; !table.eof() && !StopRequested && !abort; table.next()) {
            ++caseNumber;
            const int w = weight.read(table);
            if (w <= 0) {
                progress.tick(entered);
                continue;
            }
            // The banner values are the same for every stub variable of a record, so they are read
            // once, ahead of the stub loop.
            for (int k = 0; k < nBanner; ++k) {
                const PassVariable &b = banners[std::size_t(k)];
                const double v = ReadPassValue(table, b);
                x[std::size_t(k)] = v;
                if (anyMissingCounted) {
                    const MissingKind kind = b.classify(v);
                    valid[std::size_t(k)] = accepted(kind, layout) ? (kind == MissingKind::System ? 2 : 1) : 0;
                } else {
                    valid[std::size_t(k)] = b.isValid(v) ? 1 : 0;
                }
                // The column is looked up only when a stub value is accepted; a record without one
                // therefore creates no empty banner columns.
                column[std::size_t(k)] = -1;
            }
            // One count, the case entered w times at once.
            const auto add = [&](int row, int c, double v, bool withStatistics) {
                // total grows with each stub value counted, respondents once per record. A record
                // of weight 2 with three accepted stub values in this column adds 6 to total and 2
                // to respondents.
                counts[std::size_t(row)][std::size_t(c)] += w;
                BannerColumn &col = columns[std::size_t(c)];
                col.total += w;
                if (caseStamp[std::size_t(c)] != caseNumber) {
                    caseStamp[std::size_t(c)] = caseNumber;
                    col.respondents += w;
                    // A record falls into one column of each banner variable, so the stamp of that
                    // column also keeps this sum to once per record.
                    result.variableRespondents[std::size_t(col.variable)] += w;
                }
                if (withStatistics) {
                    // sums of deviations from the column's first value: no
                    // division in the pass, and no loss of digits when the
                    // values lie far from zero
                    Moments &m = moments[std::size_t(c)];
                    if (col.n == 0)
                        m.shift = v;
                    const double d = v - m.shift;
                    col.n += w;
                    m.sum += w * d;
                    m.squares += w * d * d;
                }
            };
            for (int s = 0; s < nStub && !abort; ++s) {
                const PassVariable &stub = stubs[std::size_t(s)];
                const double v = ReadPassValue(table, stub);
                // When no missing values are counted the kind does not matter: an invalid value is
                // simply tagged System, which accepted() then turns down.
                const MissingKind kind =
                    anyMissingCounted ? stub.classify(v) : (stub.isValid(v) ? MissingKind::None : MissingKind::System);
                if (!accepted(kind, layout))
                    continue;
                const int row = stubIndex.find(v, kind == MissingKind::System, int(rowKeys.size()), kMaxBannerKeys,
                                               [&](const BannerKey &key) {
                                                   rowKeys.push_back(key);
                                                   // Each row gets its full width at once, so columns
                                                   // found later already have a zeroed counter and
                                                   // existing rows never need to grow.
                                                   counts.emplace_back(std::size_t(kMaxBannerKeys), 0);
                                                   return int(rowKeys.size()) - 1;
                                               });
                if (row < 0) {
                    refuse();
                    break;
                }
                // Missing values that are counted enter the frequencies but not the mean and the
                // spread.
                const bool withStatistics = stubNumeric[std::size_t(s)] && kind == MissingKind::None;
                for (int k = 0; k < nBanner; ++k) {
                    if (!valid[std::size_t(k)])
                        continue;
                    // A reference, so the column found for the first stub value is reused by the
                    // others of this record.
                    int &c = column[std::size_t(k)];
                    if (c < 0) {
                        const double xv = x[std::size_t(k)];
                        c = bannerIndex[std::size_t(k)].find(
                            xv, valid[std::size_t(k)] == 2, int(columns.size()),
                            kMaxBannerKeys, [&](const BannerKey &key) { return addColumn(k + 1, key, false); });
                        // This break leaves the banner loop only; abort set by refuse() does the
                        // rest.
                        if (c < 0) {
                            refuse();
                            break;
                        }
                    }
                    // The total column goes along with the first banner variable. Adding it for
                    // each of them would count a case several times; as it stands, a case whose
                    // first banner value is left out is not in the total.
                    if (k == 0 && totalColumn >= 0)
                        add(row, totalColumn, v, withStatistics);
                    add(row, c, v, withStatistics);
                }
            }
            entered += w;
            progress.tick(entered, 1 + std::int64_t(nStub) * (1 + nBanner));
        }
        progress.finish(entered);
    });
    result.stopped = !ok || StopRequested;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        BannerColumn &col = columns[c];
        if (col.n > 0) {
            const Moments &m = moments[c];
            // Undoes the shift. The values 1000001 and 1000003 give deviations 0 and 2, so sum = 2
            // and squares = 4: the mean is 1000001 + 2 / 2 = 1000002 and the corrected squares are
            // 4 - 4 / 2 = 2.
            col.mean = m.shift + m.sum / col.n;
            // Rounding can leave the difference slightly below zero, and a square root is taken of
            // it later.
            col.squares = std::max(0.0, m.squares - m.sum * m.sum / col.n);
        }
    }

    // Rows and columns in numeric order, system-missing last; the columns
    // of each banner variable together, in chooser order.
    std::vector<int> rowOrder(rowKeys.size()), columnOrder(columns.size());
    // Index lists are sorted in place of the keys, so the same order can be applied to the counts.
    std::iota(rowOrder.begin(), rowOrder.end(), 0);
    std::iota(columnOrder.begin(), columnOrder.end(), 0);
    const auto keyLess = [](const BannerKey &a, const BannerKey &b) {
        if (a.sysmis != b.sysmis)
            return b.sysmis;
        return !a.sysmis && a.value < b.value;
    };
    std::stable_sort(rowOrder.begin(), rowOrder.end(),
                     [&](int a, int b) { return keyLess(rowKeys[std::size_t(a)], rowKeys[std::size_t(b)]); });
    // The variable number comes first, which puts a left total (0) before the banner and a right
    // one (nBanner + 1) after it.
    std::stable_sort(columnOrder.begin(), columnOrder.end(), [&](int a, int b) {
        const BannerColumn &ca = columns[std::size_t(a)], &cb = columns[std::size_t(b)];
        if (ca.variable != cb.variable)
            return ca.variable < cb.variable;
        return keyLess(ca.key, cb.key);
    });
    // Copies only the columns in use, so the lines of the result are as long as result.columns and
    // no longer kMaxBannerKeys wide.
    for (int r : rowOrder) {
        result.rows.push_back(rowKeys[std::size_t(r)]);
        std::vector<std::int64_t> line;
        line.reserve(columnOrder.size());
        for (int c : columnOrder)
            line.push_back(counts[std::size_t(r)][std::size_t(c)]);
        result.counts.push_back(std::move(line));
    }
    for (int c : columnOrder)
        result.columns.push_back(columns[std::size_t(c)]);
    return result;
}

// ---- Printing ---------------------------------------------------------------------

namespace {

// A negative width gives an empty string, which spares callers a test when a text is already wide
// enough.
QString blanks(int n)
{
    return QString(std::max(n, 0), QChar(' '));
}

QString dashes(int n)
{
    return RepeatChar(kDash, n);
}

// Writes `text` into `line` from 0-based position `at`, padding as needed.
void putAt(QString &line, int at, const QString &text)
{
    // A position left of the line drops the text altogether.
    if (at < 0)
        return;
    if (line.size() < at + text.size())
        line += blanks(at + int(text.size()) - int(line.size()));
    line.replace(at, text.size(), text);
}

QString withoutTrailingBlanks(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1) == QChar(' '))
        --end;
    line.truncate(end);
    return line;
}

// Prints one result, block by block. print() sets m_first, m_count and m_rest for a block and the
// methods it calls read them, so none of those should run on its own. The result is held by
// reference and must outlive the printer.
class BannerPrinter
{
public:
    BannerPrinter(const BannerResult &r, QStringList &lines)
        : m_r(r), m_l(r.layout), m_lines(lines), m_W(m_l.stubWidth), m_WC(m_l.cellWidth),
          m_CW(m_l.columnWidth()), m_columns(int(r.columns.size()))
    {
        // Cases per variable number over all blocks, the denominator of percentages that are not
        // based on respondents. The two extra slots are those of the total column.
        m_varTotal.assign(r.bannerFields.size() + 2, 0);
        for (const BannerColumn &c : r.columns)
            m_varTotal[std::size_t(c.variable)] += c.total;
    }

    void print()
    {
        // at least one column per block: a column wider than the line runs past it
        const int P = std::max(1, (m_r.lineWidth - m_W - 1) / m_CW);
        // With line width 90, stub 20 and columns of 10, P = 69 / 10 = 6, and 14 columns need 13 /
        // 6 + 1 = 3 blocks. A table without columns still prints one block with its frame and row
        // labels.
        const int blockCount = m_columns == 0 ? 1 : (m_columns - 1) / P + 1;
        for (int b = 1; b <= blockCount; ++b) {
            m_first = (b - 1) * P;                         // 0-based
            m_count = std::max(0, std::min(P, m_columns - m_first));
            // Counts the columns of later blocks too. It is used for blank padding only, and add()
            // trims what is not filled.
            m_rest = m_columns - m_first;
            if (b > 1)
                m_lines << QString();
            if (blockCount > 1)
                m_lines << GetIntlString(136) + QString::number(b) + GetIntlString(137) + QString::number(blockCount)
                                   + QStringLiteral(")");
            block(b == 1);
        }
    }

private:
    const BannerColumn &column(int c) const { return m_r.columns[std::size_t(c)]; }
    // Whether global columns a and b (b may be outside) belong to one variable.
    bool sameVariable(int a, int b) const
    {
        // Column a must exist; b may lie one step outside the table and then belongs to no
        // variable.
        return b >= 0 && b < m_columns && column(a).variable == column(b).variable;
    }

    void add(const QString &line) { m_lines << withoutTrailingBlanks(line); }

    // The vertical lines of a text line; none with no cell separators.
    void addWithSeparators(QString line, bool bannerLine = false)
    {
        if (m_l.cellSeparator == BannerLayout::CellSeparator::None) {
            add(line);
            return;
        }
        const int end = m_W + m_count * m_CW;
        // Separators are written over existing characters, so the line must first reach the end of
        // the last column.
        if (line.size() < end)
            line += blanks(end - int(line.size()));
        line[m_W - 1] = QChar('|');
        for (int c = 1; c <= m_count; ++c) {
            const int g = m_first + c - 1;
            // A bar always closes the last column and each variable. Bars inside a variable are
            // kept off the banner line, where its name spans several columns.
            const bool bar = c == m_count || !sameVariable(g, g + 1)
                             || (m_l.cellSeparator == BannerLayout::CellSeparator::Cells && !bannerLine);
            // With stub 20 and columns of 10 the bars fall on positions 29, 39 and so on, counted
            // from 0: the last character of a column belongs to the bar.
            if (bar)
                line[m_W + c * m_CW - 1] = QChar('|');
        }
        line[0] = QChar('|');
        add(line);
    }

    void border(QChar c1 = QChar('+'))
    {
        if (m_l.cellSeparator == BannerLayout::CellSeparator::None) {
            add(dashes(m_W + m_count * m_CW));
            return;
        }
        // The stub part is m_W characters and each column adds m_CW - 1 dashes and a joint, so the
        // joints meet the bars of addWithSeparators.
        QString s = c1 + dashes(m_W - 2) + QChar('+');
        for (int c = 1; c <= m_count; ++c) {
            const int g = m_first + c - 1;
            s += dashes(m_CW - 1);
            // Inside a variable the joint is a plus only if cells have bars; otherwise the line
            // runs through.
            if (c < m_count && sameVariable(g, g + 1))
                s += m_l.cellSeparator == BannerLayout::CellSeparator::Cells ? QChar('+') : kDash;
            else
                s += QChar('+');
        }
        add(s);
    }

    // Between stub rows, and before the statistics.
    void separatorLine()
    {
        // Any style but Line gives an empty line that still carries the bars. stubRows does not
        // call this for None, but block() does, so the statistics are set off in that style too.
        if (m_l.stubSeparator == BannerLayout::StubSeparator::Line)
            border();
        else
            addWithSeparators(blanks(m_W + m_CW * m_rest));
    }

    QString totalText() const { return TrimBlanks(GetIntlString(250)); }

    void bannerLine(bool firstBlock)
    {
        QString s = blanks(m_W);
        const bool lastBlock = m_first + m_count == m_columns;
        // The total column has variable number 0 or n + 1 and is missed by the loop over the
        // banner variables, so its heading is placed here or after the loop, in the block that
        // holds it.
        if (m_l.rowTotal && m_l.totalLeft && firstBlock)
            s += PadCenter(totalText(), m_CW);
        for (int k = 1; k <= int(m_r.bannerFields.size()); ++k) {
            int i = 0;
            // Counts just the columns in this block. A variable split between blocks has its name
            // repeated, centred over the part shown.
            for (int c = 0; c < m_count; ++c)
                i += column(m_first + c).variable == k ? 1 : 0;
            if (i == 0)
                continue;
            const QString desc = IndentedVarDescription(0, m_r.bannerFields[std::size_t(k - 1)]);
            const int width = i * m_CW;
            // The longer description is used only if it leaves at least one character free: over
            // three columns of 10 it may have up to 29.
            s += PadCenter(!desc.isEmpty() && desc.size() < width ? desc : m_r.bannerNames.value(k - 1), width);
        }
        if (m_l.rowTotal && !m_l.totalLeft && lastBlock && m_columns > 0)
            s += PadCenter(totalText(), m_CW);
        addWithSeparators(s, true);
    }

    void ruleUnderBanner()
    {
        if (m_l.cellSeparator != BannerLayout::CellSeparator::None) {
            border();
            return;
        }
        QString s = blanks(m_W);
        for (int c = 0; c < m_count; ++c) {
            const int g = m_first + c;
            // Without bars a gap of one blank marks where a variable begins; the dashes under one
            // variable are joined.
            s += sameVariable(g, g - 1) ? dashes(m_CW) : QChar(' ') + dashes(m_CW - 1);
        }
        add(s);
    }

    QString columnLabel(const BannerColumn &c) const
    {
        // The total column is already named on the banner line.
        if (c.isTotal)
            return {};
        if (c.key.sysmis)
            return GetIntlString(985);
        QString label = FormatValueOrLabel(m_r.bannerFields[std::size_t(c.variable - 1)], c.key.value);
        if (label.isEmpty())
            label = TrimBlanks(c.key.text);
        return TrimBlanks(label);
    }

    // The last part of a label that goes on one header line; the rest
    // stays for the line above.
    QString takePart(QString &label) const
    {
        // A column of 10 leaves 8 characters. "Strongly agree" ends in "ly agree", which is cut
        // after its blank to "agree"; "Strongly " stays, is trimmed to 8 characters and comes out
        // whole on the next call.
        const int room = std::max(1, m_CW - 2);
        if (label.size() <= room) {
            QString part = label;
            label.clear();
            return part;
        }
        QString part = label.right(room);
        qsizetype cut = label.size() - room;
        // Cutting after the first blank keeps the word at the edge in one piece for the line
        // above. If there is no blank, the word is broken at the width.
        const qsizetype blank = part.indexOf(QChar(' '));
        if (blank >= 0) {
            part = part.mid(blank + 1);
            cut += blank + 1;
        }
        label = TrimBlanks(label.left(cut));
        return TrimBlanks(part);
    }

    void headerLines()
    {
        constexpr int kLines = 11;
        // Entry 0 stays unused, so the header has at most ten lines, numbered from 1.
        QStringList header(kLines);
        const int fullWidth = m_W + m_CW * m_rest;
        // With vertical cells the stub area lists what the lines of a cell contain. With
        // horizontal cells block() prints captions above the cells instead.
        if (!m_l.horizontal || m_l.contents() == 0) {
            const bool shown[] = {m_l.freq, m_l.colPct, m_l.rowPct, m_l.totalPct};
            for (int i = 0; i < 4; ++i)
                if (shown[i])
                    header[i + 1] = PadRightJustify(GetIntlString(989 + i), m_W) + blanks(m_CW * m_rest);
        }
        int line = 0;
        // Finds the lowest line in use: the labels are aligned at the bottom and grow upwards from
        // there.
        for (int i = kLines - 1; i >= 1 && line == 0; --i)
            if (!header[i].isEmpty())
                line = i;
        if (line == 0) {
            line = 1;
            header[1] = blanks(fullWidth);
        }
        std::vector<QString> rest;
        for (int c = 0; c < m_count; ++c)
            rest.push_back(columnLabel(column(m_first + c)));
        // Each round writes one line, taking the last remaining part of every label, and then
        // moves one line up.
        for (;;) {
            bool unfinished = false;
            for (int c = 1; c <= m_count; ++c) {
                QString &label = rest[std::size_t(c - 1)];
                if (label.isEmpty())
                    continue;
                const QString part = takePart(label);
                const int len = int(part.size());
                // start counts from 1. With vertical cells, stub 20 and columns of 10, "agree" in
                // column 1 gives start = 25 and fills positions 24 to 28 counted from 0, just
                // before the bar at 29.
                const int start = m_l.horizontal ? m_W + m_CW * (c - 1) + (m_CW - len + 2) / 2
                                                 : m_W + c * m_CW - len;  // ends one before the separator
                putAt(header[line], start - 1, part);
                unfinished = unfinished || !label.isEmpty();
            }
            if (!unfinished)
                break;
            if (line > 1) {
                --line;
            } else {
                // Lines 1 to 10 full: the beginnings of long labels are left out.
                if (!header[kLines - 1].isEmpty())
                    break;
                for (int i = kLines - 1; i >= 2; --i)
                    header[i] = header[i - 1];
                header[1].clear();
            }
            // The loop below skips empty entries, so a line in use is given its blanks first.
            if (header[line].isEmpty())
                header[line] = blanks(fullWidth);
        }
        for (const QString &h : header)
            if (!h.isEmpty())
                addWithSeparators(h);
    }

    // The four contents as they are checked, in their order.
    std::vector<int> checkedContents() const
    {
        // The numbers 0 to 3 select count, column, row and total percentage in cell(), totalCell()
        // and the captions.
        std::vector<int> v;
        const bool shown[] = {m_l.freq, m_l.colPct, m_l.rowPct, m_l.totalPct};
        for (int i = 0; i < 4; ++i)
            if (shown[i])
                v.push_back(i);
        return v;
    }

    QString countText(std::int64_t n) const
    {
        return n == 0 ? PadRightJustify(QStringLiteral("."), m_WC) : IntToStrWidth(n, m_WC);
    }
    QString percentText(double p) const
    {
        // The sign takes one character of the cell, so the number gets one less and the width
        // stays m_WC.
        if (m_l.pctSymbol)
            return FormatNumberColumn(m_WC - 1, m_l.cellDecimal, p) + QChar('%');
        return FormatNumberColumn(m_WC, m_l.cellDecimal, p);
    }
    double base(std::int64_t total, std::int64_t respondents) const
    {
        // Respondents are the base only if both options are on. A count of 5 in a column of 25
        // answers from 10 respondents is 20 % of the answers or 50 % of the respondents.
        return m_l.multipleResponses && m_l.respondents ? double(respondents) : double(total);
    }
    double columnBase(const BannerColumn &c) const { return base(c.total, c.respondents); }
    double variableBase(int variable) const
    {
        return base(m_varTotal[std::size_t(variable)], m_r.variableRespondents[std::size_t(variable)]);
    }

    QString cell(int row, int g, int content) const
    {
        const std::int64_t n = m_r.counts[std::size_t(row)][std::size_t(g)];
        if (content == 0)
            return countText(n);
        // An empty cell shows a dot for its count and leaves its percentages blank.
        if (n == 0)
            return blanks(m_WC);
        const BannerColumn &c = column(g);
        double den = 0;
        if (content == 1) {
            den = columnBase(c);
        } else if (content == 2) {
            // Runs over m_columns and not just the current block, because a variable may continue
            // in the next one. The total column is alone in its variable, so its row percentage is
            // 100.
            for (int h = 0; h < m_columns; ++h)
                if (column(h).variable == c.variable)
                    den += double(m_r.counts[std::size_t(row)][std::size_t(h)]);
        } else {
            den = variableBase(c.variable);
        }
        return percentText(den > 0 ? double(n) / den * 100 : SystemMissingValue);
    }

    QString totalCell(int g, int content) const
    {
        const BannerColumn &c = column(g);
        if (content == 0)
            return countText(c.total);
        double p;
        // Without respondents as the base the column percentage of the total is 100; with them it
        // may exceed that, as 25 answers from 10 respondents give 250 %.
        if (content == 1) {
            const double den = columnBase(c);
            p = den > 0 ? double(c.total) / den * 100 : SystemMissingValue;
        } else {
            // The row percentage uses the plain case total even when respondents are the base of
            // the other two, in line with cell().
            const double den = content == 2 ? double(m_varTotal[std::size_t(c.variable)]) : variableBase(c.variable);
            p = den > 0 ? double(c.total) / den * 100 : SystemMissingValue;
        }
        return percentText(p);
    }

    // Lines of cells after a prefix: one per content with vertical cells,
    // one with all of them side by side with horizontal cells.
    template <typename Cell>
    void cellLines(const QString &firstPrefix, Cell cellOf)
    {
        const std::vector<int> contents = checkedContents();
        // Prefixes are two characters short of the stub width, which moves the cells left: their
        // last digit stays clear of the bar, with a blank between them.
        const QString otherPrefix = blanks(m_W - 2);
        if (m_l.horizontal) {
            QString s = firstPrefix;
            for (int c = 0; c < m_count; ++c)
                for (int content : contents)
                    s += cellOf(m_first + c, content);
            // The cells are appended without padding to m_CW, so columns line up only if the cells
            // of one column together are that wide.
            addWithSeparators(s);
            return;
        }
        bool first = true;
        for (int content : contents) {
            // Only the first line of a row carries the label.
            QString s = first ? firstPrefix : otherPrefix;
            first = false;
            for (int c = 0; c < m_count; ++c)
                s += cellOf(m_first + c, content);
            addWithSeparators(s);
        }
    }

    bool totalsShown() const { return m_l.columnTotal && m_l.contents() > 0; }

    void totalsBlock(bool top)
    {
        if (!totalsShown())
            return;
        cellLines(PadLeftJustify(GetIntlString(250), m_W - 2), [this](int g, int content) { return totalCell(g, content); });
        // Totals at the top are always closed by a border. At the bottom one is drawn only if
        // statistics follow and counts or total percentages are shown.
        if (top)
            border();
        else if ((m_l.freq || m_l.totalPct) && m_l.statistics() > 0)
            border();
    }

    QString rowLabel(const BannerKey &key) const
    {
        if (key.sysmis)
            return GetIntlString(985);
        // A value without a label falls back on the two-decimal text that identified it during
        // counting.
        QString label = m_r.stubField >= 0 ? FormatValueOrLabel(m_r.stubField, key.value) : QString();
        return label.isEmpty() ? TrimBlanks(key.text) : label;
    }

    void stubRows()
    {
        const int n = int(m_r.rows.size());
        for (int r = 0; r < n; ++r) {
            // Two blanks and m_W - 4 characters make the m_W - 2 that cellLines expects of a
            // prefix.
            const QString prefix = QStringLiteral("  ") + PadLeftJustify(rowLabel(m_r.rows[std::size_t(r)]), m_W - 4);
            cellLines(prefix, [this, r](int g, int content) { return cell(r, g, content); });
            // Separators go between rows, not after the last one; there a border is drawn if the
            // totals follow below.
            if (r < n - 1) {
                if (m_l.stubSeparator != BannerLayout::StubSeparator::None)
                    separatorLine();
            } else if (!m_l.totalTop) {
                border();
            }
        }
    }

    // The median of a column: the stub rows walked in order until the
    // cumulative count reaches half the column's cases.
    double median(int g) const
    {
        if (!m_r.stubNumeric)
            return SystemMissingValue;
        // total includes the missing values that were accepted, so they take part in the median,
        // unlike in the mean. Halves of whole counts are exact in a double, which makes the
        // equality test below dependable.
        const double half = double(column(g).total) / 2;
        double cumulative = 0;
        const int n = int(m_r.rows.size());
        for (int r = 0; r < n; ++r) {
            const std::int64_t count = m_r.counts[std::size_t(r)][std::size_t(g)];
            if (count == 0)
                continue;
            cumulative += double(count);
            const BannerKey &key = m_r.rows[std::size_t(r)];
            if (cumulative > half)
                return key.sysmis ? SystemMissingValue : key.value;
            // Half the cases lie at or below this value, so it is averaged with the next one that
            // occurs. Counts 2, 1, 3 for the values 1, 2, 3 give half = 3, reached at value 2, and
            // the median is (2 + 3) / 2 = 2.5.
            if (cumulative == half) {
                for (int next = r + 1; next < n; ++next) {
                    if (m_r.counts[std::size_t(next)][std::size_t(g)] == 0)
                        continue;
                    const BannerKey &other = m_r.rows[std::size_t(next)];
                    // System-missing has no number to average with.
                    if (key.sysmis || other.sysmis)
                        return SystemMissingValue;
                    return (key.value + other.value) / 2;
                }
                return key.sysmis ? SystemMissingValue : key.value;
            }
        }
        return SystemMissingValue;
    }

    void statisticsLines()
    {
        // The order must match the message numbers from 997 on and the values of s tested below.
        const bool wanted[] = {m_l.mean, m_l.median, m_l.variance, m_l.stdDev, m_l.stdError, m_l.validN};
        for (int s = 0; s < 6; ++s) {
            if (!wanted[s])
                continue;
            QString line = PadLeftJustify(GetIntlString(997 + s), m_W - 2);
            for (int c = 0; c < m_count; ++c) {
                const BannerColumn &col = column(m_first + c);
                // A column with one case or with no variation shows blanks for variance, deviation
                // and error, not zeros.
                const bool spread = col.squares != 0 && std::isfinite(col.squares) && col.n > 1;
                double value = SystemMissingValue;
                // For a stub that is not numeric all six lines stay blank, the number of cases
                // included.
                if (!m_r.stubNumeric) {
                    value = SystemMissingValue;
                } else if (s == 0) {
                    value = col.n > 0 ? col.mean : SystemMissingValue;
                } else if (s == 1) {
                    value = median(m_first + c);
                } else if (s == 5) {
                    value = col.n;
                } else if (spread) {
                    // Four cases with squares = 12 give a variance of 12 / 3 = 4, a deviation of 2
                    // and a standard error of 2 / 2 = 1.
                    const double variance = col.squares / (col.n - 1);
                    value = s == 2 ? variance : s == 3 ? std::sqrt(variance) : std::sqrt(variance) / std::sqrt(col.n);
                }
                line += value == SystemMissingValue ? blanks(m_CW)
                                                    : PadCenter(FormatNumberColumn(m_WC, m_l.statDecimal, value), m_CW);
            }
            addWithSeparators(line);
        }
    }

    void block(bool firstBlock)
    {
        border();
        bannerLine(firstBlock);
        ruleUnderBanner();
        headerLines();
        border(m_l.horizontal ? QChar('|') : QChar('+'));
        // Horizontal cells need a caption over every number, so the checked contents are repeated
        // for each column at the cell width.
        if (m_l.horizontal && m_l.contents() > 0) {
            QString s = blanks(m_W - 2);
            const QString names[] = {GetIntlString(993), GetIntlString(994), GetIntlString(995), GetIntlString(996)};
            for (int c = 0; c < m_count; ++c)
                for (int content : checkedContents())
                    s += PadRightJustify(names[content], m_WC);
            addWithSeparators(s);
            border();
        }
        // The totals stand either right below the header or after the rows. In the first case the
        // statistics, if there are any, need a separator of their own.
        if (m_l.totalTop)
            totalsBlock(true);
        stubRows();
        if (!m_l.totalTop)
            totalsBlock(false);
        else if (m_l.statistics() > 0)
            separatorLine();
        statisticsLines();
        border();
        // The note on the percentage base matters only when several stub variables could be
        // counted together. It follows each block.
        if (m_l.multipleResponses && m_r.chosenY > 1)
            m_lines << GetIntlString(1003) + GetIntlString(m_l.respondents ? 1004 : 1005);
    }

    const BannerResult &m_r;
    // Must stay declared before the widths: members are initialised in declaration order and the
    // constructor reads the widths through this reference.
    const BannerLayout &m_l;
    QStringList &m_lines;
    const int m_W, m_WC, m_CW, m_columns;
    std::vector<std::int64_t> m_varTotal;
    int m_first = 0, m_count = 0, m_rest = 0;
};

} // namespace

void PrintBannerTable(const BannerResult &result, QStringList &lines)
{
    BannerPrinter(result, lines).print();
}

void BuildBannerTable()
{
    const OptionSet *options = OptionsOf(QStringLiteral("zkBannerOptions"));
    if (!options)
        return;
    ChooserModel &chooser = TheChooser();
    // Resolves the positions again when their number no longer agrees with the chosen variables;
    // the loops below take the field indexes from these lists.
    if (chooser.PosListY.count() != NbVarY() || chooser.PosListX.count() != NbVarX())
        ResolveChosenPositions();
    BannerInput input;
    input.layout = ReadBannerLayout(*options);
    const int ny = NbVarY();
    // With multiple responses the stub takes in every variable from the current one to the last,
    // otherwise the current one alone.
    const int last = input.layout.multipleResponses ? ny : CurrentYIndex;
    // The position lists count from 1 and the name lists from 0, hence j - 1 for the name of entry
    // j.
    for (int j = CurrentYIndex; j <= last && j <= chooser.PosListY.count(); ++j) {
        input.stubNames << chooser.DepList.value(j - 1);
        input.stubFields.push_back(chooser.PosListY[j]);
    }
    for (int k = 1; k <= chooser.PosListX.count(); ++k) {
        input.bannerNames << chooser.IndepList.value(k - 1);
        input.bannerFields.push_back(chooser.PosListX[k]);
    }
    input.lineWidth = OutputLineWidth();
    input.chosenY = ny;
    const BannerResult result = CountBannerTable(input);
    PrintBannerTable(result, PageLines);
    // the table covered every later Y variable: the loop ends after it
    if (input.layout.multipleResponses)
        CurrentYIndex = ny;
}
