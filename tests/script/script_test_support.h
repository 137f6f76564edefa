#pragma once
// A fixture for script runs: the start-up state in a temporary home, a
// small data table open as the data file (A, B, C, D numbers, G groups,
// SIGNAL), boxes answered without a screen, and a script in memory.
#include "started_state_fixture.h"

#include "core/script_options.h"
#include "analysis/chooser_model.h"
#include "script/script_interpreter.h"
#include "test_data_table.h"

#include <QStringList>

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
