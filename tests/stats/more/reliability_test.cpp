// Reliability analysis on fixture S (items I1 I2 I3 in the X list, I4 I5
// in the Y list; I4 missing in case 7, so 10 cases): every section of the
// page, and the scales whose figures cannot all be computed.
#include "stats/more/reliability.h"

#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "stats/core/resampling_state.h"
#include "matrix_fixtures.h"

#include <gtest/gtest.h>

namespace {

class ReliabilityTest : public ::testing::Test
{
protected:
    OptionSet opt{*FindDialogTable(QStringLiteral("opReliability"))};
    std::unique_ptr<TestDataTable> data = fixtureS();

    void SetUp() override
    {
        for (const char *box : {"ItemStat", "ItemCorr", "VarCovar", "ItemTotal", "SplitHalf", "Cronbach"})
            opt.setChecked(box, true);
    }
    void TearDown() override
    {
        FullResamplingActive = false;
        ClearCaseReplicationCounts();
    }

    ReliabilityResult run(const QStringList &names, int xCount, int width = 90, bool resampling = false)
    {
        ReliabilityInput in;
        in.options = &opt;
        in.names = names;
        for (const QString &n : names)
            in.fields.push_back(data->field(n.toLatin1().constData()));
        in.xCount = xCount;
        in.lineWidth = width;
        in.resampling = resampling;
        return RunReliability(in);
    }
    static QStringList printed(const ReliabilityResult &r)
    {
        QStringList lines;
        PrintReliability(r, lines);
        return lines;
    }
    // The lines of a page split at its line breaks.
    static QStringList page(const ReliabilityResult &r)
    {
        return printed(r).join("\r\n").split("\r\n");
    }
};

QString n(int width, const char *text)
{
    return QString(text).rightJustified(width);
}

// Item statistics: R colMeans, sd, and the mean of each item's
// correlations with the other items and with its rest score (the total:
// the mean corrected item-total correlation). Summary: R mean, min, max
// and var of the item means, item variances, and of the 10 inter-item
// correlations and covariances. Item-total and split half: PSPP
// RELIABILITY /VARIABLES=I1 TO I5 /MODEL=ALPHA /SUMMARY=TOTAL and
// /MODEL=SPLIT(3) (means, variances, r); Spearman-Brown and Guttman from
// them in R. Alpha: PSPP .922016; mean r and the standardized alpha in R.
TEST_F(ReliabilityTest, EverySectionOfFixtureS)
{
    const QStringList lines = page(run({"I1", "I2", "I3", "I4", "I5"}, 3));
    const QStringList expected = {
        // item statistics
        n(12, "I1") + n(14, "3.4000") + n(12, ".9661") + n(12, ".8470") + n(6, "10"),
        n(12, "I2") + n(14, "3.2000") + n(12, "1.3166") + n(12, ".7286") + n(6, "10"),
        n(12, "I3") + n(14, "3.1000") + n(12, ".9944") + n(12, ".6222") + n(6, "10"),
        n(12, "I4") + n(14, "3.4000") + n(12, "1.1738") + n(12, ".7036") + n(6, "10"),
        n(12, "I5") + n(14, "3.2000") + n(12, "1.3166") + n(12, ".7767") + n(6, "10"),
        n(12, "Total") + n(14, "16.3000") + n(12, "5.0783") + n(12, ".8097") + n(6, "10"),
        n(20, "Item mean ") + n(12, "3.2600") + n(12, "3.1000") + n(12, "3.4000") + n(12, ".0180"),
        n(20, "Item variance ") + n(12, "1.3533") + n(12, ".9333") + n(12, "1.7333") + n(12, ".1497"),
        n(20, "Inter-item corr.") + n(12, ".7171") + n(12, ".4922") + n(12, ".8910") + n(12, ".0167"),
        n(20, "Inter-item covar.") + n(12, ".9511") + n(12, ".6222") + n(12, "1.4000") + n(12, ".0595"),
        // item-total statistics
        n(12, "I1") + n(13, "12.9000") + n(13, "17.2111") + n(13, ".9537") + n(13, ".8814"),
        n(12, "I2") + n(13, "13.1000") + n(13, "15.6556") + n(13, ".8063") + n(13, ".9047"),
        n(12, "I3") + n(13, "13.2000") + n(13, "19.0667") + n(13, ".6602") + n(13, ".9293"),
        n(12, "I4") + n(13, "12.9000") + n(13, "16.9889") + n(13, ".7671") + n(13, ".9104"),
        n(12, "I5") + n(13, "13.1000") + n(13, "15.2111") + n(13, ".8612") + n(13, ".8921"),
        // split half
        "    Part 1" + n(14, "9.7000") + n(14, "8.4556") + n(14, "2.9078") + n(14, "3"),
        "    Part 2" + n(14, "6.6000") + n(14, "5.1556") + n(14, "2.2706") + n(14, "2"),
        "    Scale" + n(15, "16.3000") + n(14, "25.7889") + n(14, "5.0783") + n(14, "5"),
        "    Split-half correlation =   .9222",
        "            Spearman-Brown =   .9595",
        "        Guttman split-half =   .9444",
        // reliability statistics
        "   Mean inter-item correlation =   .7171",
        "              Cronbach's Alpha =   .9220",
        "       Standardized Item Alpha =   .9269",
    };
    for (const QString &line : expected)
        EXPECT_TRUE(lines.contains(line)) << qPrintable(line);
    // the two matrices, I1's row: R cor() and cov() of the 10 cases
    EXPECT_TRUE(lines.contains(n(11, "I1") + "    1.0000      .8037      .7633      .8231      .8910   "));
    EXPECT_TRUE(lines.contains(n(11, "I1") + "     .9333     1.0222      .7333      .9333     1.1333   "));
    int valid = 0;
    for (const QString &line : lines)
        if (line.contains("VALID CASES"))
            ++valid;
    EXPECT_EQ(valid, 1);
    const QString last = lines.last();
    EXPECT_TRUE(last.contains("VALID CASES:") && last.contains(" 10") && last.contains("MISSING CASES:")
                && last.endsWith(" 1"))
        << qPrintable(last);
}

TEST_F(ReliabilityTest, SplitHalfNeedsBothLists)
{
    const QStringList lines = page(run({"I1", "I2", "I3"}, 3));
    EXPECT_TRUE(lines.contains("    *** Unable to compute split half reliability with one scale ***"));
}

// Two items: alpha if deleted needs three. Identical items: r = 1, alpha 1.
TEST_F(ReliabilityTest, TwoItemsAndIdenticalItems)
{
    const QStringList two = page(run({"I1", "I2"}, 1));
    // all 11 cases; the rest score of I1 is I2: R mean(I2) 3.2727,
    // var(I2) 1.6182, cor(I1, I2) .7866
    EXPECT_TRUE(two.contains(n(12, "I1") + n(13, "3.2727") + n(13, "1.6182") + n(13, ".7866") + QString(13, u' ')));

    data.reset();
    data = makeColumns({"A", "B"}, {{1, 2, 4, 3}, {1, 2, 4, 3}});
    const QStringList same = page(run({"A", "B"}, 1));
    EXPECT_TRUE(same.contains(n(11, "A") + "    1.0000     1.0000   "));
    EXPECT_TRUE(same.contains("   Mean inter-item correlation =  1.0000"));
    EXPECT_TRUE(same.contains("              Cronbach's Alpha =  1.0000"));
    EXPECT_TRUE(same.contains("       Standardized Item Alpha =  1.0000"));
}

// Width 80 holds 6 columns: the 7th item goes to a second page of each
// matrix.
TEST_F(ReliabilityTest, SevenItemsMakeTwoMatrixPages)
{
    data.reset();
    data = makeColumns({"A1", "A2", "A3", "A4", "A5", "A6", "A7"},
                       {{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 3, 2, 4}, {4, 1, 2, 3}, {1, 2, 4, 3}, {3, 1, 2, 4}, {2, 3, 1, 4}});
    opt.setChecked("VarCovar", false);
    const QStringList lines = page(run({"A1", "A2", "A3", "A4", "A5", "A6", "A7"}, 7, 80));
    const QString first = QString(11, u' ') + n(11, "A1") + n(11, "A2") + n(11, "A3") + n(11, "A4") + n(11, "A5")
                          + n(11, "A6");
    const QString second = QString(11, u' ') + n(11, "A7");
    EXPECT_EQ(lines.count(first), 1);
    ASSERT_EQ(lines.count(second), 1);
    const qsizetype at = lines.indexOf(second);
    // R: cor(1:4, c(2, 3, 1, 4)) = .4
    EXPECT_EQ(lines.value(at + 2), n(11, "A1") + "     .4000   ");
    EXPECT_EQ(lines.value(at + 8), n(11, "A7") + "    1.0000   ");
}

// One item, an item without variance, a total without variance (I2 = 10 -
// I1), and more items than the tables take.
TEST_F(ReliabilityTest, ScalesThatCannotBeComputedInFull)
{
    const QStringList one = page(run({"I1"}, 1));
    const qsizetype heading = one.indexOf(" Reliability statistics");
    ASSERT_GE(heading, 0);
    EXPECT_EQ(one.value(heading + 2), "*** Tolvara cannot calculate this statistic");
    EXPECT_EQ(one.value(heading + 3), "    because there is only one selected variable ***");

    data.reset();
    data = makeColumns({"A", "B", "K"}, {{1, 2, 4, 3}, {9, 8, 6, 7}, {5, 5, 5, 5}});
    const QStringList constant = printed(run({"A", "K"}, 1));
    EXPECT_EQ(constant.value(0), "");
    EXPECT_EQ(constant.value(1), "  *** K HAS NO VARIANCE ***");
    EXPECT_EQ(constant.size(), 4);  // and the case-count line after its empty line

    // B = 10 - A: the total never varies, nor do the rest scores' sums
    const QStringList mirror = page(run({"A", "B"}, 1));
    EXPECT_TRUE(mirror.contains("              Cronbach's Alpha =        "));
    EXPECT_TRUE(mirror.contains("    Split-half correlation =  -1.000"));
    EXPECT_TRUE(mirror.contains("            Spearman-Brown =        "));
    EXPECT_TRUE(mirror.contains("        Guttman split-half =        "));
    EXPECT_TRUE(mirror.contains("       Standardized Item Alpha =        "));
    for (const QString &line : mirror) {
        EXPECT_FALSE(line.contains("nan", Qt::CaseInsensitive)) << qPrintable(line);
        EXPECT_FALSE(line.contains("inf", Qt::CaseInsensitive)) << qPrintable(line);
    }
}

TEST_F(ReliabilityTest, ManyItems)
{
    // 88 items (the total and the halves beyond them) are computed; 91
    // are refused.
    std::vector<const char *> names;
    std::vector<std::string> storage;
    std::vector<std::vector<double>> columns;
    for (int i = 0; i < 91; ++i) {
        storage.push_back("Q" + std::to_string(i + 1));
        columns.push_back({double(i % 5), double((i * 7) % 5), double((i * 3) % 4 + 1), double(i % 3)});
    }
    for (const std::string &s : storage)
        names.push_back(s.c_str());
    data.reset();
    data = makeColumns(names, columns);
    QStringList all;
    for (const std::string &s : storage)
        all << QString::fromStdString(s);
    const ReliabilityResult many = run(all.mid(0, 88), 44);
    EXPECT_FALSE(many.tooManyItems);
    EXPECT_EQ(many.sums.processed, 4);
    const ReliabilityResult tooMany = run(all, 44);
    EXPECT_TRUE(tooMany.tooManyItems);
    EXPECT_EQ(printed(tooMany), QStringList({"\r\n*** User interrupted ***"}));
}

// A weight of 2 counts the case twice, a replication count of 3 thrice.
TEST_F(ReliabilityTest, WeightsAndReplicationsRepeatCases)
{
    const auto figures = [](const ReliabilityResult &r) {
        std::vector<double> f = r.sums.itemCross;
        f.push_back(r.sums.n);
        f.push_back(r.sums.totalSquares);
        f.insert(f.end(), r.sums.restSquares.begin(), r.sums.restSquares.end());
        f.push_back(r.sums.halfCross);
        return f;
    };
    const auto compare = [](const std::vector<double> &a, const std::vector<double> &b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-12) << i;
    };
    data.reset();
    data = makeColumns({"A", "B", "C", "W"}, {{1, 2, 4, 3}, {2, 1, 4, 4}, {1, 3, 3, 2}, {1, 2, 1, 1}});
    TestDataTable::choose({}, {}, "W");
    const std::vector<double> weighted = figures(run({"A", "B", "C"}, 2));
    TestDataTable::choose({}, {}, {});
    data.reset();
    data = makeColumns({"A", "B", "C"}, {{1, 2, 2, 4, 3}, {2, 1, 1, 4, 4}, {1, 3, 3, 3, 2}});
    compare(weighted, figures(run({"A", "B", "C"}, 2)));

    data.reset();
    data = makeColumns({"A", "B", "C"}, {{1, 2, 4, 3}, {2, 1, 4, 4}, {1, 3, 3, 2}});
    FullResamplingActive = true;
    for (int unit = 1; unit <= 4; ++unit)
        SetCaseReplicationCount(unit, unit == 3 ? 3 : 1);
    const std::vector<double> replicated = figures(run({"A", "B", "C"}, 2, 90, true));
    FullResamplingActive = false;
    data.reset();
    data = makeColumns({"A", "B", "C"}, {{1, 2, 4, 4, 4, 3}, {2, 1, 4, 4, 4, 4}, {1, 3, 3, 3, 3, 2}});
    compare(replicated, figures(run({"A", "B", "C"}, 2)));
}

} // namespace
