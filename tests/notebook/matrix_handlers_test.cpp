// The association matrix, correlation matrix and reliability handlers:
// one page per run with its title, from the dialog and from script
// statements, what they record, and what they leave behind.
#include "notebook/analysis_handlers.h"

#include "analysis/data_readers.h"
#include "chartbook/chart_book.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include "handler_test_support.h"
#include "recorded_lines.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

// V1 to V4: twelve cases, V2 missing in the tenth. I1 to I5: the items of
// a scale, I4 missing in the seventh case (and nothing in the twelfth).
class MatrixHandlerTest : public HandlerTest
{
protected:
    std::unique_ptr<RecordedLines> recorder;

    void SetUp() override
    {
        HandlerTest::SetUp();
        data = std::make_unique<TestDataTable>(
            "V1,DOUBLE,8,0,NULL;V2,DOUBLE,8,0,NULL;V3,DOUBLE,8,1,NULL;V4,DOUBLE,8,0,NULL;"
            "I1,DOUBLE,8,0,NULL;I2,DOUBLE,8,0,NULL;I3,DOUBLE,8,0,NULL;I4,DOUBLE,8,0,NULL;I5,DOUBLE,8,0,NULL;"
            "NAME,CHAR,8");
        const std::vector<std::vector<double>> columns = {
            {3, 3, 5, 5, 6, 5, 3, 6, 4, 1, 3, 2},
            {4, 4, 3, 5, 5, 6, 1, 6, 6, NAN, 4, 1},
            {7.4, 9.7, 8.4, 4.6, 7.2, 5.5, 6.8, 7.8, 7.2, 8.8, 6.6, 9.6},
            {1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2},
            {4, 3, 5, 2, 4, 3, 5, 4, 2, 3, 4, NAN},
            {3, 3, 4, 2, 5, 2, 4, 4, 1, 3, 5, NAN},
            {4, 2, 5, 3, 4, 3, 5, 3, 2, 2, 3, NAN},
            {5, 3, 4, 2, 4, 2, NAN, 5, 2, 3, 4, NAN},
            {3, 2, 5, 1, 5, 3, 4, 4, 2, 3, 4, NAN},
        };
        for (int r = 0; r < 12; ++r) {
            data->table.append();
            for (int c = 0; c < int(columns.size()); ++c)
                if (!std::isnan(columns[std::size_t(c)][std::size_t(r)]))
                    data->table.setValue(c, N(columns[std::size_t(c)][std::size_t(r)]));
            data->table.setValue(data->field("NAME"), T("x"));
            data->table.post();
        }
    }
    void TearDown() override
    {
        recorder.reset();
        PairListwise = false;
        HandlerTest::TearDown();
    }

    static QStringList linesOf(const QString &content) { return content.split(QStringLiteral("\r\n")); }
    // The recorded statement's options, as the interpreter hands them on.
    static QString optionsOf(const QStringList &recorded)
    {
        QString options = recorded.last().trimmed().mid(1);
        options.chop(1);
        return options;
    }
};

TEST_F(MatrixHandlerTest, AssociationMatrixPageRecordAndReplay)
{
    recorder = std::make_unique<RecordedLines>();
    TestDataTable::choose({"V1"}, {"V2", "V3", "V4"});
    dialogRun(Nparmatrix1Click, [](OptionSet &s) {
        s.setItem("TypeNpar", 1);
        s.setChecked("Test_TwoTail", true);
        s.setChecked("Prob_Pvalue", true);
    });
    ASSERT_EQ(pages(&NotebookItem::title).size(), 1);
    const QString page = pages().value(0);
    const QStringList lines = linesOf(page);
    EXPECT_TRUE(lines.contains("ASSOCIATION MATRIX: Kendall's tau-b")) << qPrintable(page);
    // R cor.test(V1, Vk, method = "kendall", exact = FALSE, continuity = FALSE)
    EXPECT_TRUE(lines.contains("V1              .5654     -.2818     -.2057   ")) << qPrintable(page);
    EXPECT_TRUE(lines.contains("              P= .030    P= .228    P= .447"));
    EXPECT_TRUE(lines.contains("(Coefficient / (no. cases) / 2-tails probability)"));
    EXPECT_FALSE(page.contains("NO VALID CASES"));
    EXPECT_EQ(recorder->Lines(), QStringList({"NPAR V2 V3 V4 by V1", "  /2TAIL TAU-B PAIRWISE PVALUE;"}));

    TheNotebook().reset();
    scriptRun(Nparmatrix1Click, optionsOf(recorder->Lines()));
    EXPECT_EQ(pages(), QStringList({page}));
    EXPECT_EQ(recorder->Lines().size(), 2);  // a script run records nothing
}

// The listwise choice is the pair readers' flag only while the matrix runs:
// a t-test page afterwards reads its pair pairwise, even when the matrix
// ended in an error.
TEST_F(MatrixHandlerTest, ListwiseEndsWithTheAssociationMatrix)
{
    TestDataTable::choose({"V1"}, {"V3", "V2"});
    scriptRun(Nparmatrix1Click, "LISTWISE PVALUE");
    EXPECT_FALSE(PairListwise);
    // a chosen variable the table does not have: the pass fails
    TheChooser().DepList = QStringList({"V3", "GONE"});
    scriptRun(Nparmatrix1Click, "LISTWISE PVALUE");
    EXPECT_FALSE(PairListwise);
    StopRequested = false;
    TestDataTable::choose({"V1"}, {"V3", "V2"});
    ReadVariablePairs(data->field("V1"), data->field("V3"));
    EXPECT_EQ(CaseCount, 12);
}

// In a script the tails default to one and the exclusion to pairwise; a
// cell without any case does not turn the page into "no valid cases".
TEST_F(MatrixHandlerTest, ScriptDefaultsAndAnEmptyLastCell)
{
    TestDataTable::choose({"V2"}, {"V1", "I1"});
    scriptRun(Nparmatrix1Click, "RHO PVALUE");
    const QString page = pages().value(0);
    const QStringList lines = linesOf(page);
    EXPECT_TRUE(lines.contains("ASSOCIATION MATRIX: Spearman's rho"));
    EXPECT_TRUE(lines.contains("(Coefficient / (no. cases) / 1-tail probability)")) << qPrintable(page);
    // V2 with I1: case 10 lacks V2, case 12 I1: 10 cases pairwise
    EXPECT_TRUE(lines.contains("              (   11)    (   10)")) << qPrintable(page);
    EXPECT_FALSE(page.contains("NO VALID CASES"));
}

TEST_F(MatrixHandlerTest, CorrelationPageRecordAndReplay)
{
    recorder = std::make_unique<RecordedLines>();
    TestDataTable::choose({"V1", "V2", "V3"}, {});
    dialogRun(Correlation1Click, [](OptionSet &s) {
        s.setChecked("TypeOfMatrix_Square", true);
        s.setChecked("Test_TwoTails", true);
        s.setChecked("PValue_Pvalue", true);
        s.setChecked("Confidence", true);
        s.setValue("ConfidenceWidth", 95);
        s.setChecked("CrossProduct", true);
    });
    ASSERT_EQ(pages().size(), 1);
    const QString page = pages().value(0);
    EXPECT_TRUE(linesOf(page).contains("CORRELATION MATRIX: Pearson"));
    // PSPP CORRELATIONS /PRINT=TWOTAIL /STATISTICS=XPROD /MISSING=PAIRWISE
    EXPECT_TRUE(linesOf(page).contains("  V1           1.0000      .6778     -.4748   ")) << qPrintable(page);
    EXPECT_TRUE(linesOf(page).contains("V1       V2              11          16.9091           1.6909"));
    EXPECT_FALSE(page.contains("NO VALID CASES"));
    EXPECT_EQ(recorder->Lines(), QStringList({"CORRELATION V1 V2 V3", "  /CSSP CI=95 2TAIL PAIRWISE SQUARE PVALUE;"}));

    TheNotebook().reset();
    TestDataTable::choose({"V1", "V2", "V3"}, {});
    scriptRun(Correlation1Click, optionsOf(recorder->Lines()));
    EXPECT_EQ(pages(), QStringList({page}));
}

// More than 500 variables from a script stop before anything runs, with
// the dialog's own message.
TEST_F(MatrixHandlerTest, CorrelationOfTooManyVariablesFromAScript)
{
    QStringList names;
    for (int i = 0; i < 501; ++i)
        names << "V1";
    TestDataTable::choose(names, {});
    scriptRun(Correlation1Click, "SQUARE");
    EXPECT_TRUE(pages().isEmpty());
    EXPECT_TRUE(StopRequested);
    bool shown = false;
    for (const BoxRecord &r : InteractionService::instance().shownBoxes())
        shown = shown || r.text.contains("Too many variables - Maximum 500");
    EXPECT_TRUE(shown);
}

TEST_F(MatrixHandlerTest, ReliabilityPageRecordAndReplay)
{
    recorder = std::make_unique<RecordedLines>();
    TestDataTable::choose({"I1", "I2", "I3"}, {"I4", "I5"});
    dialogRun(Reliability1Click, [](OptionSet &s) {
        for (const char *box : {"ItemStat", "ItemCorr", "VarCovar", "ItemTotal", "SplitHalf", "Cronbach"})
            s.setChecked(box, true);
    });
    ASSERT_EQ(pages().size(), 1);
    const QString page = pages().value(0);
    const QStringList lines = linesOf(page);
    EXPECT_TRUE(lines.contains("RELIABILITY ANALYSIS"));
    // PSPP RELIABILITY /VARIABLES=I1 TO I5 /MODEL=ALPHA: alpha .922016
    EXPECT_TRUE(lines.contains("              Cronbach's Alpha =   .9220")) << qPrintable(page);
    EXPECT_TRUE(lines.contains("VALID CASES: 10     MISSING CASES: 2")) << qPrintable(page);
    EXPECT_EQ(recorder->Lines(), QStringList({"RELIABILITY I4 I5 by I1 I2 I3", "  /ITEM CORR COVAR TOTAL SPLIT ALPHA;"}));

    TheNotebook().reset();
    scriptRun(Reliability1Click, optionsOf(recorder->Lines()));
    EXPECT_EQ(pages(), QStringList({page}));
}

// Non-numeric choices: the user is asked once; No computes nothing.
TEST_F(MatrixHandlerTest, NonNumericChoices)
{
    TestDataTable::choose({"V1", "NAME"}, {"V2"});
    InteractionService::instance().queueAnswer(mrNo);
    scriptRun(Correlation1Click, "");
    EXPECT_TRUE(StopRequested);
    for (const QString &page : pages())
        EXPECT_FALSE(page.contains("1.0000")) << qPrintable(page);
}

} // namespace
