/*
 * Starts the program for a frame test and undoes its global state afterwards. SetUp runs
 * startWithSurvey, which builds the windows around a copied survey project, then sets a command
 * line and pumps events so that the first activation runs. A derived fixture can call
 * startWithSurvey itself and stop between the two. The helpers activate a child through the MDI
 * area and sort the recorded boxes by kind.
 */
#pragma once
// The main block started in a temporary home, with the survey project copied
// into a folder of its own and the boxes answered without a screen.
#include "app/main_block.h"
#include "app/main_window.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "data/data_set.h"
#include "data/grid_display.h"
#include "data/project_archive.h"
#include "data/structure_file.h"
#include "analysis/apply_script_options.h"
#include "ui/data/data_form.h"
#include "ui/notebook/edit_form.h"

#include "started_state_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

class MainFrameTest : public StartedStateTest
{
protected:
    QString folder;
    QString survey;

    void SetUp() override
    {
        startWithSurvey();
        Main->setCommandLine({"tolvara"});
        processEvents();  // the first activation
    }
    // The started state, the survey project copied into `folder` and the
    // main block started, before its command line.
    void startWithSurvey()
    {
        StartedStateTest::SetUp();
        folder = home.root() + "files/";
        QDir().mkpath(folder);
        survey = folder + "survey.kprj";
        // Tests save over this copy and leave a .bak beside it, so the shared fixture file must
        // not be opened directly.
        QFile::copy(QStringLiteral(TOLVARA_FIXTURES) + "/data/opening/survey.kprj", survey);
        StartMainBlock();
    }
    void TearDown() override
    {
        // Clearing the flag first drops a test's unsaved edits. The data set is closed before the
        // windows go.
        DataModified = false;
        TheDataSet().CloseDataFile();
        FreeLongLivedWindows();
        ShellHooks = ShellServices{};
        OptionApplication = OptionApplicationHooks{};
        ShowValueLabels = false;
        DataAccessRights = AccessRights{};
        ResetProjectState();
        SiblingProjectOpen = false;
        MenuUpdatesSuspended = true;
        StartedStateTest::TearDown();
    }

    static void processEvents()
    {
        // Handling one event may post another, so a single pass need not reach the end of a chain.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void openSurvey() { ASSERT_TRUE(DataForm->OpenDataFile(survey)); }
    void activate(QWidget *child)
    {
        // A child form is the widget inside its QMdiSubWindow, so its parent is what the area
        // activates.
        Main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(child->parentWidget()));
        Main->UpdateMenusButtons();
    }
    QStringList questions() const
    {
        QStringList texts;
        for (const BoxRecord &b : shownBoxes())
            if (b.kind == BoxKind::Question)
                texts << b.text;
        return texts;
    }
    QStringList errors() const
    {
        QStringList texts;
        for (const BoxRecord &b : shownBoxes())
            if (b.kind == BoxKind::Error || (b.kind == BoxKind::Message && b.text.startsWith("Error")))
                texts << b.text;
        return texts;
    }
    static void queue(std::initializer_list<int> answers)
    {
        for (int a : answers)
            InteractionService::instance().queueAnswer(a);
    }
};
