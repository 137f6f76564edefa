#pragma once
// A fixture for the option dialogs: the start-up state in a temporary home
// (so there is a settings file), the interaction service answering without
// a screen, an empty chooser, no script running, no dialog shown (unless a
// test installs its own answer) and no option set left registered.
#include "started_state_fixture.h"

#include "core/script_options.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"

#include "qstring_print.h"

// A control's value as text: "on"/"off", an item index, a value or a text.
inline QString valueOf(const SettingsEntry &e)
{
    switch (e.kind()) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return e.checked() ? "on" : "off";
    case ControlKind::RadioGroup:
    case ControlKind::DropDownList: return QString::number(e.itemIndex());
    case ControlKind::SpinEdit: return QString::number(e.value());
    default: return e.text();
    }
}

class OptionTest : public StartedStateTest
{
protected:
    void SetUp() override
    {
        StartedStateTest::SetUp();
        resetState();
    }
    void TearDown() override
    {
        resetState();
        StartedStateTest::TearDown();
    }
    static void resetState()
    {
        StopRequested = false;
        ScriptRunning = false;
        ScriptShowPanel = false;
        ScriptOptions.clear();
        TheChooser() = ChooserModel();
        OptionApplication = OptionApplicationHooks();
        OptionSetServices = OptionSetHooks();
        for (const DialogTable *table : AllDialogTables())
            FreeOptions(table->instance);
    }
    static QStringList boxTexts()
    {
        QStringList texts;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            texts << r.text;
        return texts;
    }
    static void choose(int x, int y)
    {
        ChooserModel &c = TheChooser();
        c.IndepList.clear();
        c.DepList.clear();
        for (int i = 0; i < x; ++i)
            c.IndepList << QStringLiteral("X%1").arg(i + 1);
        for (int i = 0; i < y; ++i)
            c.DepList << QStringLiteral("Y%1").arg(i + 1);
    }
    // Runs a command's options through the handler's steps (an analysis
    // code, or -1 and an own dialog's instance): the set, and whether the
    // analysis would run.
    static std::pair<OptionSet *, bool> runScript(int code, const QString &instance, const QStringList &lines)
    {
        ScriptRunning = true;
        StopRequested = false;
        ScriptShowPanel = false;
        ScriptOptions = lines;
        InteractionService::instance().clearShownBoxes();
        if (code >= 0)
            ApplyScriptOptions(code);
        else
            ApplyOwnDialogOptions(instance);
        const bool runs = ScriptRunsWithoutDialog();
        return {code >= 0 ? AnalysisOptions(code) : OptionsOf(instance), runs};
    }
    // The options of a set as a recorded command carries them (markers dropped).
    static QString recordedLine(int analysisType, const OptionSet &set, QStringList *participants = nullptr)
    {
        QStringList items;
        ExtractAnalysisOptions(analysisType, set, items, participants);
        QStringList words;
        for (const QString &item : items)
            if (!item.startsWith('&') && !item.isEmpty())
                words << item;
        return words.join(' ');
    }
};
