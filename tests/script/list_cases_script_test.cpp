// LIST from the menu and from a script: the page, the recorded line and
// its replay.
#include "script_test_support.h"

#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "core/script_options.h"
#include "core/shell_services.h"
#include "notebook/command_table.h"
#include "notebook/list_cases_handler.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "script/script_interpreter.h"
#include "recorded_lines.h"
#include "test_data_table.h"

namespace {

// Lists three rows through the menu handler and through scripts. The editor member collects
// recorded lines for the whole length of a test.
class ListCasesScriptTest : public ReplayTest
{
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        openData("AGE,DOUBLE,8,1,NULL;NAME,CHAR,10");
        const double ages[] = {34.5, 61, 27};
        const char *names[] = {"Ann", "Bob", "Cid"};
        for (int i = 0; i < 3; ++i)
            data->append({{"AGE", N(ages[i])}, {"NAME", T(names[i])}});
        editor = std::make_unique<RecordedLines>();
    }
    void TearDown() override
    {
        // The recorder was created after the base set-up, so it is released before the base tears
        // down.
        editor.reset();
        ReplayTest::TearDown();
    }
    static QStringList run(const QStringList &script) { return runScript(script); }

    std::unique_ptr<RecordedLines> editor;
};

TEST_F(ListCasesScriptTest, DialogRunIsRecordedAndReplaysToTheSamePage)
{
    TestDataTable::choose({"AGE", "NAME"});
    // Answers the dialog in place of a user: two cases, then true to accept.
    OptionApplication.showDialog = [](OptionSet &s) {
        s.setValue("NbCases", 2);
        return true;
    };
    List2Click();
    // The hook is global. It is cleared before the first ASSERT, which could leave the test early
    // and let the hook reach later tests.
    OptionApplication.showDialog = nullptr;
    const QStringList recorded = editor->Lines();
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_TRUE(recorded.join(' ').startsWith("LIST AGE NAME")) << qPrintable(recorded.join('|'));
    const QStringList dialogPages = pages();
    ASSERT_EQ(dialogPages.size(), 1);
    EXPECT_TRUE(dialogPages[0].contains("LISTING OF DATA")) << qPrintable(dialogPages[0]);
    EXPECT_TRUE(dialogPages[0].contains("   2       61.0        Bob"));
    // Cid is the third row, just past the limit of two.
    EXPECT_FALSE(dialogPages[0].contains("Cid"));

    // Without a choice of variables, the replay depends on the names in the recorded line.
    TestDataTable::choose({});
    editor->setLines({});
    EXPECT_EQ(run(recorded), dialogPages);
    EXPECT_TRUE(ShownErrors().isEmpty()) << qPrintable(ShownErrors().join('|'));
}

TEST_F(ListCasesScriptTest, ScriptOptionsGiveTheNumberOrAllCases)
{
    const QStringList twenty = run({"LIST AGE NAME /N=20;"});
    ASSERT_EQ(twenty.size(), 1);
    // A number above the row count is no error: 20 asked for, all three rows listed.
    EXPECT_TRUE(twenty[0].contains("   3       27.0        Cid"));
    const QStringList one = run({"LIST AGE /N=1;"});
    ASSERT_EQ(one.size(), 1);
    // A row number 2 followed by a space would mean that a second row was printed.
    EXPECT_FALSE(one[0].contains("   2 "));
    const QStringList all = run({"LIST AGE /ALL;"});
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].contains("   3       27.0"));
    EXPECT_TRUE(ShownErrors().isEmpty()) << qPrintable(ShownErrors().join('|'));
}

} // namespace
