// The crosstab page: the boxed contingency table (X categories across, Y
// categories down, in blocks as wide as the output line), then the
// chi-square, association or agreement blocks.
#include "stats/core/crosstab.h"

#include "analysis/analysis_data.h"
#include "analysis/option_set.h"
#include "core/message_table.h"
#include "core/report_columns.h"
#include "core/shared_state.h"
#include "core/text_format.h"
#include "math/math_library.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a finished CrosstabResult into lines of text appended to the caller's list. PrintCrosstab
// decides which blocks the page gets; TablePrinter draws the table and the print functions after
// it write the statistics. The statistics come ready in the result; cell values, percentage shares
// and chi-square probabilities are worked out here while printing. Captions are fetched by number
// through GetIntlString, and the option names checked decide which lines appear.
const QChar kDash(0x2014);

QString dashes(int n)
{
    return QString(n, kDash);
}

// A count right-aligned in `width`, always after at least one blank, so
// that a count wider than its column never runs into its neighbour.
QString countColumn(std::int64_t n, int width)
{
    // A count with exactly `width` digits takes the longer path too: 12345678 in 8 columns becomes
    // nine characters, which pushes the rest of its line one place right.
    QString text = QString::number(n);
    if (text.size() >= width)
        return u' ' + text;
    return IntToStrWidth(n, width);
}

// The cell-content kinds in the order their legend and lines follow.
enum Kind { RowPct = 1, ColPct, TotPct, ExpVal, Resid, StdRes, SubjRowPct, SubjColPct, SubjTotPct, AdjRes };

// Draws the table for one result. The constructor turns the checked options into the list of cell
// lines, and print() then cuts the X categories into blocks that all use that same list.
class TablePrinter
{
public:
    TablePrinter(const CrosstabResult &r, QStringList &lines) : r(r), t(r.table), lines(lines)
    {
        const OptionSet &opt = *r.options;
        // The same three percentage options serve two sets of kinds. With multiple responses
        // counted on cases, only the Subj kinds are listed; counted on cases without multiple
        // responses, both sets are.
        const bool percentages = !r.multipleResponse || !r.onCases;
        const auto on = [&](const char *name) { return opt.checked(QLatin1String(name)); };
        if (percentages && on("RowPercentage"))
            kinds.push_back(RowPct);
        if (percentages && on("ColumnPercentage"))
            kinds.push_back(ColPct);
        if (percentages && on("TotalPercentage"))
            kinds.push_back(TotPct);
        if (on("ExpectedFrequency"))
            kinds.push_back(ExpVal);
        if (on("ChiSquareResidual"))
            kinds.push_back(Resid);
        if (on("StandardizedResidual"))
            kinds.push_back(StdRes);
        // The order of these calls, not the enum's numbers, is the print order: AdjRes has the
        // highest number but comes before the Subj kinds.
        if (on("AdjustedResidual"))
            kinds.push_back(AdjRes);
        if (r.onCases) {
            if (on("RowPercentage"))
                kinds.push_back(SubjRowPct);
            if (on("ColumnPercentage"))
                kinds.push_back(SubjColPct);
            if (on("TotalPercentage"))
                kinds.push_back(SubjTotPct);
        }
    }

    void print()
    {
        const int R = t.TableRowCount();
        // Each X category takes 10 characters after the 19 of the left-hand part, and one column's
        // worth is held back for the totals. A line of 80 gives (80 - 19) / 10 - 1 = 5 categories.
        // A very narrow line still gets one per block, even if it overruns.
        const int perBlock = std::max(1, (r.lineWidth - 19) / 10 - 1);
        // Rounds up: 11 categories at 5 per block give 10 / 5 + 1 = 3 blocks, while 10 categories
        // give 9 / 5 + 1 = 2.
        const int blocks = (R - 1) / perBlock + 1;
        for (int b = 1; b <= blocks; ++b) {
            // Printed positions, with `last` excluded: the third block of 11 categories at 5 per
            // block covers only position 10.
            const int first = perBlock * (b - 1), last = std::min(perBlock * b, R);
            printBlock(b, blocks, first, last);
        }
    }

private:
    static int decimalsOf(int kind) { return kind == StdRes || kind == AdjRes ? 2 : 1; }
    static int legendText(int kind)
    {
        // Returns the message number of the legend; the default is the one for AdjRes.
        switch (kind) {
        case RowPct: return 110;
        case ColPct: return 111;
        case TotPct: return 112;
        case ExpVal: return 113;
        case Resid: return 114;
        case StdRes: return 115;
        case SubjRowPct: return 116;
        case SubjColPct: return 117;
        case SubjTotPct: return 118;
        default: return 1006;
        }
    }

    // The value of a kind in the cell of X category i (a table row) and Y
    // category j (a table column); a denominator that is not positive gives
    // a blank (the percentages of an empty margin give 0).
    double value(int kind, int i, int j) const
    {
        const double n = double(t.count(i, j));
        const double ri = double(t.rowTotals[std::size_t(i)]);
        const double cj = double(t.colTotals[std::size_t(j)]);
        const double N = double(t.N);
        // The count expected if X and Y were independent. With totals 20 and 30 in 100 cases e is
        // 6; a count of 9 then has a residual of 3 and a standardized residual of 3 / sqrt(6) =
        // 1.22. N is above zero here because PrintContingencyTable prints no empty table.
        const double e = ri * cj / N;
        const auto percentOf = [n](double base) { return base > 0 ? 100 * n / base : SystemMissingValue; };
        switch (kind) {
        // "Row" means the printed row, which is a Y category and so a table column: its base is
        // cj, and the column percentage uses ri. Swapping them would exchange the two percentages.
        case RowPct: return cj == 0 ? 0 : percentOf(cj);
        case ColPct: return ri == 0 ? 0 : percentOf(ri);
        case TotPct: return percentOf(N);
        case ExpVal: return e;
        case Resid: return n - e;
        case StdRes: return e > 0 ? (n - e) / std::sqrt(e) : SystemMissingValue;
        case SubjRowPct:
            // Without case totals the base is 0, so percentOf gives the missing value instead of
            // reading an empty vector.
            return cj == 0 ? 0 : percentOf(double(t.colCaseTotals.empty() ? 0 : t.colCaseTotals[std::size_t(j)]));
        case SubjColPct:
            return ri == 0 ? 0 : percentOf(double(t.rowCaseTotals.empty() ? 0 : t.rowCaseTotals[std::size_t(i)]));
        case SubjTotPct: return percentOf(double(r.respondingCases));
        default: {
            // The variance of the residual. Continuing the example, d = 6 * 0.8 * 0.7 = 3.36 and
            // the adjusted residual is 3 / sqrt(3.36) = 1.64. When one category holds all cases, d
            // is 0 and the value is missing.
            const double d = e * (1 - ri / N) * (1 - cj / N);
            return d > 0 ? (n - e) / std::sqrt(d) : SystemMissingValue;
        }
        }
    }

    // Printed positions go through these two orders to table indexes. Counts, totals and labels
    // are all looked up by the table index, never by the position.
    int rowAt(int p) const { return r.printedRowOrder[std::size_t(p)]; }
    int colAt(int q) const { return r.printedColOrder[std::size_t(q)]; }
    const QString &xLabel(int i) const { return r.rowLabels[std::size_t(i)]; }
    const QString &yLabel(int j) const { return r.colLabels[std::size_t(j)]; }

    // " " + characters from..from+7 of the label in 8, then "|";
    // "         |" without a label.
    static QString labelCell(const QString &label, int from)
    {
        if (label.isEmpty())
            return QStringLiteral("         |");
        // A label is printed in two calls, from 0 and from 8: "Agricultural" shows as "Agricult"
        // above "ural". Anything after 16 characters is lost, and a short label gives blanks in
        // the second call.
        return u' ' + PadLeftJustify(label.mid(from, 8), 8) + u'|';
    }

    // Prints one block as a complete table: each block repeats the headings, the Y categories and
    // the overall totals, and only the X categories differ.
    void printBlock(int b, int blocks, int first, int last)
    {
        if (blocks > 1)
            lines << QStringLiteral("\r\n") + GetIntlString(136) + u' ' + QString::number(b) + GetIntlString(137)
                         + QString::number(blocks) + QStringLiteral("\r\n");
        lines << QStringLiteral("\r\n  ") + r.xName + QStringLiteral("->");

        QString line = GetIntlString(138);
        for (int p = first; p < last; ++p)
            line += labelCell(xLabel(rowAt(p)), 0);
        bool firstLegend = true;
        for (int kind : kinds) {
            // Writes the line left pending by the step before, so the last legend line is still
            // unwritten when the loop ends and goes out just after it.
            lines << line;
            line = PadRightJustify(GetIntlString(legendText(kind)) + QStringLiteral(" |"), 20);
            // The second half of the X labels shares the first legend line; later legend lines
            // keep only the bars.
            for (int p = first; p < last; ++p)
                line += firstLegend ? labelCell(xLabel(rowAt(p)), 8) : QStringLiteral("         |");
            firstLegend = false;
        }
        lines << line;
        // With no legend line to share, the second half of the labels needs a line of its own.
        if (kinds.empty()) {
            line = QString(19, u' ') + u'|';
            for (int p = first; p < last; ++p)
                line += labelCell(xLabel(rowAt(p)), 8);
            lines << line;
        }

        line = QString(19, u' ') + u'|';
        for (int p = first; p < last; ++p)
            line += FormatNumberKeepZero(8, r.xDecimals, t.TableRowValue(rowAt(p))) + QStringLiteral(" |");
        lines << line + PadRightJustify(GetIntlString(206), 8);

        line = PadLeftJustify(r.yName, 10) + dashes(9);
        for (int p = first; p < last; ++p)
            line += u'+' + dashes(9);
        lines << line + u'+' + dashes(8);

        const int C = t.TableColCount();
        const double N = double(t.N);
        for (int q = 0; q < C; ++q) {
            const int j = colAt(q);
            line = QString(10, u' ') + FormatNumberKeepZero(8, r.yDecimals, t.TableColValue(j)) + QStringLiteral(" |");
            for (int p = first; p < last; ++p) {
                const std::int64_t n = t.count(rowAt(p), j);
                // An empty cell prints as blank, not as 0.
                line += n == 0 ? QStringLiteral("         |") : countColumn(n, 8) + QStringLiteral(" |");
            }
            lines << line + countColumn(t.colTotals[std::size_t(j)], 8);

            // Both forms are 20 characters wide up to and including the bar, so the cells after
            // them line up. Y labels are cut at 16 characters.
            const QString labelPart = yLabel(j).isEmpty()
                                          ? QString(19, u' ') + u'|'
                                          : QStringLiteral("  ") + PadLeftJustify(yLabel(j).left(16), 16)
                                                + QStringLiteral(" |");
            const double share = N > 0 ? 100 * double(t.colTotals[std::size_t(j)]) / N : SystemMissingValue;
            // Even without cell kinds a second line is needed, to carry the Y label and the row's
            // share of all cases.
            if (kinds.empty()) {
                line = labelPart;
                for (int p = first; p < last; ++p)
                    line += QStringLiteral("         |");
                lines << line + FormatNumberColumn(8, 1, share);
            }
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                // Only the first kind's line carries the Y label, and likewise the share at its
                // end.
                line = k == 0 ? labelPart : QString(19, u' ') + u'|';
                for (int p = first; p < last; ++p)
                    line += FormatNumberColumn(8, decimalsOf(kinds[k]), value(kinds[k], rowAt(p), j))
                            + QStringLiteral(" |");
                if (k == 0)
                    line += FormatNumberColumn(8, 1, share);
                lines << line;
            }

            // The closing rule also runs under the Y values; the rules between categories leave
            // that part blank.
            if (q == C - 1) {
                line = QString(10, u' ') + dashes(9);
                for (int p = first; p < last; ++p)
                    line += u'+' + dashes(9);
                lines << line + u'+';
            } else {
                line = QString(19, u' ');
                for (int p = first; p < last; ++p)
                    line += u'+' + dashes(9);
                lines << line + u'+';
            }
        }

        line = GetIntlString(139);
        for (int p = first; p < last; ++p)
            line += countColumn(t.rowTotals[std::size_t(rowAt(p))], 10);
        lines << line + countColumn(t.N, 10);
        // 18 wide rather than 20 because these columns are 10 wide without a bar: the first number
        // ends at 28, just where the 8-wide cell numbers above end.
        line = PadRightJustify(GetIntlString(206), 18);
        for (int p = first; p < last; ++p)
            if (N > 0)
                line += FormatNumberColumn(10, 1, 100 * double(t.rowTotals[std::size_t(rowAt(p))]) / N);
        // Shares are taken of the whole table, so in a table of several blocks those of one block
        // need not add up to this 100.
        lines << line + QStringLiteral("     100.0");
    }

    // The result and the list are borrowed and must outlive the printer, which
    // PrintContingencyTable uses only as a temporary.
    const CrosstabResult &r;
    const ContingencyTable &t;
    QStringList &lines;
    std::vector<int> kinds;
};

QString statisticLine(const QString &label, double value, const double *p = nullptr)
{
    QString line = PadLeftJustify(label, 33) + FormatNumberColumn(7, 5, value);
    // A null `p` leaves the probability column out, for statistics printed without a test.
    if (p)
        line += FormatNumberColumn(20, 4, *p);
    return line;
}

void printChiSquare(const CrosstabResult &r, QStringList &lines)
{
    const OptionSet &opt = *r.options;
    // The headings are written unconditionally; PrintCrosstab calls this only when at least one of
    // the two tests is checked.
    lines << GetIntlString(88) << GetIntlString(89);
    const double df = r.chi.df;
    if (opt.checked(QStringLiteral("ChiSquare")))
        lines << GetIntlString(90) + FormatNumberColumn(20, 4, r.chi.chiSquare) + IntToStrWidth(r.chi.df, 8)
                     + FormatNumberColumn(15, 4, ChiSquareProb(df, r.chi.chiSquare));
    if (opt.checked(QStringLiteral("LikelihoodRatio")))
        lines << GetIntlString(140) + FormatNumberColumn(9, 4, r.chi.likelihoodRatio) + IntToStrWidth(r.chi.df, 8)
                     + FormatNumberColumn(15, 4, ChiSquareProb(df, r.chi.likelihoodRatio));
    // Needs both tails and depends on no option here. The widths 24 and 23 offset labels of 27 and
    // 28 characters, so both values end at column 51.
    if (r.fisherOne && r.fisherTwo) {
        lines << QString();
        lines << QStringLiteral(" Fisher exact test (1 tail)") + FormatNumberColumn(24, 4, *r.fisherOne);
        lines << QStringLiteral("                   (2 tails)") + FormatNumberColumn(23, 4, *r.fisherTwo);
    }
    lines << QStringLiteral("\r\n") + GetIntlString(141) + FormatNumberColumn(7, 3, r.chi.minExpected).trimmed();
    // Starting with 100.0 keeps the division in floating point: 2 small cells of 6 give 33.3.
    const double share = r.chi.cells > 0 ? 100.0 * r.chi.smallCells / r.chi.cells : 0.0;
    lines << GetIntlString(142) + IntToStrWidth(r.chi.smallCells, 3) + GetIntlString(137)
                 + QString::number(r.chi.cells) + QStringLiteral(" (") + FormatNumberColumn(5, 1, share).trimmed()
                 + QStringLiteral("%)");
    lines << QString();
}

void printAssociation(const CrosstabResult &r, QStringList &lines)
{
    const OptionSet &opt = *r.options;
    const auto on = [&](const char *name) { return opt.checked(QLatin1String(name)); };
    // Leaves before the headings when nothing below would print. A statistic added below must be
    // added to this test too, or it will not appear when checked alone.
    if (!(on("Contingency") || on("Rho") || on("Taua") || on("Taub") || on("TauC") || on("Gamma") || on("SomersD")
          || on("Pearson") || on("Phi")))
        return;
    const CrosstabResults &s = r.stats;
    lines << GetIntlString(94) << GetIntlString(95);
    if (on("Phi")) {
        // One option covers both coefficients: Phi for a 2 by 2 table, Cramer's V for any other
        // size.
        if (r.table.TableRowCount() == 2 && r.table.TableColCount() == 2)
            lines << statisticLine(GetIntlString(96), s.Phi);
        else
            lines << statisticLine(GetIntlString(97), s.CramerV);
    }
    if (on("Contingency"))
        lines << statisticLine(GetIntlString(98), s.ContingencyCoef);
    if (on("Pearson"))
        lines << statisticLine(GetIntlString(130), s.PearsonR, &s.pearsonP);
    if (on("Rho"))
        lines << statisticLine(GetIntlString(131), s.Rho, &s.rhoP);
    // The three tau variants show the same probability, tauP.
    if (on("Taua"))
        lines << statisticLine(GetIntlString(99), s.TauA, &s.tauP);
    if (on("Taub"))
        lines << statisticLine(GetIntlString(100), s.TauB, &s.tauP);
    if (on("TauC"))
        lines << statisticLine(GetIntlString(101), s.TauC, &s.tauP);
    if (on("Gamma"))
        lines << statisticLine(GetIntlString(102), s.Gamma);
    if (on("SomersD")) {
        lines << GetIntlString(93);
        lines << statisticLine(GetIntlString(143), s.SomersSymmetric);
        lines << statisticLine(GetIntlString(144) + PadLeftJustify(r.xName + GetIntlString(145), 20),
                               s.SomersXDependent);
        lines << statisticLine(GetIntlString(144) + PadLeftJustify(r.yName + GetIntlString(145), 20),
                               s.SomersYDependent);
    }
    lines << QString();
}

void printAgreement(const CrosstabResult &r, QStringList &lines)
{
    const AgreementMeasures &a = *r.agreementMeasures;
    // With nothing on the diagonal a single message replaces all the measures.
    if (a.diagonal == 0) {
        lines << GetIntlString(149);
        return;
    }
    const OptionSet &opt = *r.options;
    const auto on = [&](const char *name) { return opt.checked(QLatin1String(name)); };
    lines << GetIntlString(104);
    // Each group's subheading appears only if one of its measures is checked.
    if (on("PctAgree") || on("Kappa") || on("ScottPi") || on("NominalFree")) {
        lines << GetIntlString(125);
        if (on("PctAgree"))
            lines << GetIntlString(105) + FormatNumberColumn(5, 1, a.percent) + QStringLiteral("%\r\n");
        if (on("Kappa"))
            lines << GetIntlString(106) + FormatNumberColumn(5, 3, a.kappa);
        if (on("ScottPi"))
            lines << GetIntlString(123) + FormatNumberColumn(5, 3, a.scottPi);
        if (on("NominalFree"))
            lines << GetIntlString(124) + FormatNumberColumn(5, 3, a.nominalFree);
    }
    if (on("Krippendorf1") || on("Krippendorf2") || on("OrdinalFree")) {
        lines << GetIntlString(126);
        // The numbers cross over here: option 1 prints the R-bar value with message 128, option 2
        // the R value with message 127.
        if (on("Krippendorf1"))
            lines << GetIntlString(128) + FormatNumberColumn(5, 3, a.krippendorffRBar);
        if (on("Krippendorf2"))
            lines << GetIntlString(127) + FormatNumberColumn(5, 3, a.krippendorffR);
        // Uses the same caption as NominalFree above, so only the group subheading tells the two
        // lines apart.
        if (on("OrdinalFree"))
            lines << GetIntlString(124) + FormatNumberColumn(5, 3, a.ordinalFree);
    }
}

} // namespace

void PrintContingencyTable(const CrosstabResult &result, QStringList &lines)
{
    // The test on N protects the cell arithmetic, which divides by it.
    if (result.table.N > 0 && result.printTable)
        TablePrinter(result, lines).print();
}

void PrintCrosstab(const CrosstabResult &r, std::int64_t missingCases, QStringList &lines)
{
    const ContingencyTable &t = r.table;
    if (t.N == 0) {
        lines << GetIntlString(107);
    } else {
        PrintContingencyTable(r, lines);
        if (t.pairsLeftOut) {
            // Pairs beyond the category limit are not in the table: no
            // statistic would be one of the data.
            lines << GetIntlString(14) + GetIntlString(21);
        } else if (!r.agreement) {
            // A single category on either side leaves no association to measure, so two messages
            // stand in for the statistics.
            if (t.TableRowCount() == 1 || t.TableColCount() == 1) {
                lines << GetIntlString(109) << GetIntlString(103);
            } else {
                const OptionSet &opt = *r.options;
                if (opt.checked(QStringLiteral("ChiSquare")) || opt.checked(QStringLiteral("LikelihoodRatio")))
                    printChiSquare(r, lines);
                printAssociation(r, lines);
            }
        } else if (r.agreementMeasures) {
            printAgreement(r, lines);
        }
    }
    // The case count also follows an empty table, but not a run that was stopped.
    if (!r.stopped)
        AddCaseCountLine(lines, t.N, missingCases);
}
