// The banner handler: one page per Y variable titled "BANNER: " with the
// name and description, one page for every remaining Y variable with
// multiple responses, what a dialog run records, and script runs (radio
// groups a script leaves without a button take their design default).
// The numbers of the example: GNU PSPP CROSSTABS s BY b1 (weighted), by hand.
#include "notebook/analysis_handlers.h"

#include "core/shared_flags.h"
#include "notebook/notebook_model.h"

#include "handler_test_support.h"
#include "recorded_lines.h"

#include <memory>

namespace {

QString sp(int n)
{
    return QString(n, QChar(' '));
}

// S, T: stubs; B1: banner; W: weight (the example's first four columns).
class BannerHandlerTest : public HandlerTest
{
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>(
            "S,DOUBLE,8,0,NULL;T,DOUBLE,8,0,NULL;B1,DOUBLE,8,0,NULL;W,DOUBLE,8,0,NULL;NAME,CHAR,8");
        const double rows[][4] = {{1, 2, 1, 1}, {2, 2, 1, 3}, {3, 1, 2, 1}, {1, 1, 2, 2}, {2, 3, 1, 1}, {3, 3, 2, 1}};
        for (const auto &r : rows)
            data->append({{"S", N(r[0])}, {"T", N(r[1])}, {"B1", N(r[2])}, {"W", N(r[3])}, {"NAME", T("x")}});
        data->var("S").Description = "Satisfaction";
    }

    static bool holds(const QStringList &lines, const QString &line) { return lines.contains(line); }
    static QString optionsOf(const QStringList &recorded)
    {
        QString options = recorded.mid(1).join(' ').trimmed().mid(1);
        options.chop(1);
        return options;
    }
};

const QString kFreqRow2 = "| 2" + sp(21) + "|     4       . |";  // 3 + 1 cases, none in b1 = 2

TEST_F(BannerHandlerTest, PagePerStubRecordedAndReplayed)
{
    RecordedLines recorder;
    TestDataTable::choose({"B1"}, {"S", "T", "NAME"}, "W");
    dialogRun(Banner1Click, [](OptionSet &) {});
    // a text stub stays chosen: its cells read as missing
    EXPECT_EQ(pageTitles(), QStringList({"BANNER: S   Satisfaction", "BANNER: T   ", "BANNER: NAME   "}));
    const QStringList pages = pageContents();
    ASSERT_EQ(pages.size(), 3);
    const QStringList s = linesOf(pages[0]);
    EXPECT_TRUE(holds(s, kFreqRow2)) << qPrintable(pages[0]);
    EXPECT_TRUE(holds(s, "| Mean" + sp(18) + "| 1.800   2.000 |"));
    EXPECT_TRUE(holds(s, "| Std Dev" + sp(15) + "|  .447   1.155 |"));
    EXPECT_FALSE(pages[0].contains("NO VALID CASES"));
    // T by b1: 0, 3 / 4, 0 / 1, 1 cases
    EXPECT_TRUE(holds(linesOf(pages[1]), "| 1" + sp(21) + "|     .       3 |")) << qPrintable(pages[1]);
    EXPECT_FALSE(pages[2].contains("| 1 "));
    const QStringList recorded = recorder.Lines();
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_TRUE(recorded.first().startsWith("BANNER S T NAME by B1")) << qPrintable(recorded.join('\n'));

    // the recorded options give the same pages; the script's own words too
    for (const QString &options : {optionsOf(recorded), QString("FREQ COL MEAN STDDEV VALIDN")}) {
        SCOPED_TRACE(options.toStdString());
        TheNotebook().reset();
        TestDataTable::choose({"B1"}, {"S", "T", "NAME"}, "W");
        scriptRun(Banner1Click, options);
        EXPECT_EQ(pageContents(), pages);
    }
    EXPECT_EQ(recorder.Lines(), recorded);  // a script run records nothing
}

// With multiple responses the first table covers S and T, and the loop ends.
TEST_F(BannerHandlerTest, MultipleResponsesMakeOnePage)
{
    TestDataTable::choose({"B1"}, {"S", "T"}, "W");
    scriptRun(Banner1Click, "FREQ MULTY MRESPONDENT");
    EXPECT_EQ(pageTitles(), QStringList({"BANNER: S   Satisfaction"}));
    const QStringList lines = linesOf(pageContents().value(0));
    // value 1: S in cases 1 and 4, T in cases 3 and 4 (weights 1, 2, 1, 2)
    EXPECT_TRUE(holds(lines, "| 1" + sp(21) + "|     1       5 |")) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(holds(lines, "NOTE: Percentage based on the number of respondents"));
}

// A script naming no button of a group: totals on top, vertical cells,
// lines between variables.
TEST_F(BannerHandlerTest, ScriptWithoutPositionButtons)
{
    TestDataTable::choose({"B1"}, {"S"}, "W");
    scriptRun(Banner1Click, "FREQ CTOTAL");
    const QStringList lines = linesOf(pageContents().value(0));
    const QString border = "+" + QString(23, QChar(0x2014)) + "+" + QString(15, QChar(0x2014)) + "+";
    const qsizetype total = lines.indexOf("| Total" + sp(17) + "|     5       4 |");
    ASSERT_GE(total, 1) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.value(total - 1), border);
    EXPECT_EQ(lines.value(total + 1), border);
    EXPECT_TRUE(holds(lines, kFreqRow2));
}

} // namespace
