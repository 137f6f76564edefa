#pragma once
// Fixtures for script runs. ScriptTest: the start-up state in a temporary
// home, a small data table open as the data file (A, B, C, D numbers, G
// groups, SIGNAL), boxes answered without a screen, and a script in
// memory. ReplayTest: analyses run from their dialog and the replay of what
// they recorded.
#include "handler_test_support.h"
#include "recorded_lines.h"
#include "started_state_fixture.h"

#include "core/script_options.h"
#include "analysis/chooser_model.h"
#include "script/script_interpreter.h"
#include "test_data_table.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>

// The texts of the error boxes shown since the service's list was cleared.
inline QStringList ShownErrors()
{
    QStringList texts;
    for (const BoxRecord &r : InteractionService::instance().shownBoxes())
        if (r.kind == BoxKind::Error)
            texts << r.text;
    return texts;
}

class ScriptTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        StartedStateTest::SetUp();
        data = std::make_unique<TestDataTable>(
            "A,DOUBLE,8,2,NULL;B,DOUBLE,8,2,NULL;C,DOUBLE,8,2,NULL;D,DOUBLE,8,2,NULL;G,DOUBLE,8,0,NULL;"
            "SIGNAL,DOUBLE,8,0,NULL");
        DataFileName = QString::fromStdString(data->table.path());
        TheChooser() = ChooserModel();
        ScriptOptions.clear();
    }
    void TearDown() override
    {
        ScriptOptions.clear();
        TheChooser() = ChooserModel();
        data.reset();
        StartedStateTest::TearDown();
    }

    // Runs the lines in a mode; the texts of the error boxes shown.
    QStringList run(const QStringList &lines, int mode = kRunAll)
    {
        text = ScriptText(lines);
        InteractionService::instance().clearShownBoxes();
        result = RunScriptSource(text, mode, QString());
        return errors();
    }
    static QStringList errors() { return ShownErrors(); }

    std::unique_ptr<TestDataTable> data;
    ScriptText text;
    ScriptRunResult result;
};

// A fixture for runs of analyses from their dialog and the replay of what
// they recorded: the start-up state in a temporary home, an empty notebook
// and chart book, the shell services, the dialog answers, the recorder's
// options and the script's options reset. The test makes `data` (see
// openData) and fills it.
class ReplayTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        StartedStateTest::SetUp();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        ShellHooks = ShellServices();
        OptionApplication = OptionApplicationHooks();
        RecordedOptions.clear();
        ScriptOptions.clear();
    }
    void TearDown() override
    {
        OptionApplication = OptionApplicationHooks();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        data.reset();
        StartedStateTest::TearDown();
    }

    // A table of the fields of `definitions` (test_data_table.h), open as
    // the data file.
    void openData(const std::string &definitions)
    {
        data = std::make_unique<TestDataTable>(definitions);
        DataFileName = QString::fromStdString(data->table.path());
    }

    static void dialogRun(void (*handler)(), const std::function<void(OptionSet &)> &settings)
    {
        RunFromDialog(handler, settings);
    }
    // Every page of a notebook as its title, a line break and its content.
    static QStringList pages(const NotebookModel &m = TheNotebook())
    {
        QStringList p;
        for (int i = 0; i < m.count(); ++i)
            if (!m.item(i).isTab)
                p << m.item(i).title + "\n" + m.item(i).content;
        return p;
    }

    // Runs the lines as a script in a notebook emptied first; its pages.
    static QStringList runScript(const QStringList &lines)
    {
        TheNotebook().reset();
        InteractionService::instance().clearShownBoxes();
        ScriptText source(lines);
        RunScriptSource(source, kRunAll, QString());
        return pages();
    }

    // A dialog run of `handler` with Record on, on the X and Y variables
    // given, and the replay of the lines it recorded (nothing chosen): the
    // same pages and as many chart pages, no error, nothing recorded.
    static void expectRecordedRunReplays(void (*handler)(), const std::function<void(OptionSet &)> &settings,
                                         const QStringList &x, const QStringList &y)
    {
        RecordedLines recorder;
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        TestDataTable::choose(x, y);
        dialogRun(handler, settings);
        const QStringList recorded = recorder.Lines();
        const QStringList dialogPages = pages();
        const int charts = TheChartBook().NbGPages();
        ASSERT_FALSE(dialogPages.isEmpty());
        ASSERT_FALSE(recorded.isEmpty());

        TheChartBook().DeleteAllCharts();
        TestDataTable::choose({}, {});
        const QStringList replayed = runScript(recorded);
        EXPECT_TRUE(ShownErrors().isEmpty()) << qPrintable(ShownErrors().join('|'));
        EXPECT_EQ(replayed, dialogPages) << qPrintable(recorded.join('\n'));
        EXPECT_EQ(TheChartBook().NbGPages(), charts);
        EXPECT_EQ(recorder.Lines(), recorded);  // a script run records nothing
    }

    std::unique_ptr<TestDataTable> data;
};
