#pragma once
// A notebook window over a small notebook, with the start-up state in a
// temporary home and no screen. The clipboard holds a text that no command
// of the window may change.
#include "started_state_fixture.h"
#include "core/project_state.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "ui/notebook/edit_form.h"
#include "ui/notebook/notebook_tree.h"

#include "qstring_print.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

class NotebookWindowTest : public StartedStateTest
{
protected:
    std::unique_ptr<TEditForm> form;
    QTemporaryDir dir;
    const QString clipboardText = QStringLiteral("the clipboard stays as it is");

    void SetUp() override
    {
        StartedStateTest::SetUp();
        ShellHooks = ShellServices();
        TheNotebook().reset();
        form = std::make_unique<TEditForm>();
        EditForm = form.get();
        form->resize(900, 600);
        form->show();
        QGuiApplication::clipboard()->setText(clipboardText);
    }

    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), clipboardText);
        EditForm = nullptr;
        form.reset();
        ShellHooks = ShellServices();
        PrintFromPage = PrintToPage = -1;
        StartedStateTest::TearDown();
    }

    NotebookModel &notebook() { return TheNotebook(); }

    // Pages under the first tab, as a run adds them; the content as given.
    void addPage(const QString &title, const QString &content)
    {
        notebook().select(0);
        notebook().addPage(title, "trial.DBF", content, 45321.5);
        form->ShowPage();
    }

    void show(int item)
    {
        auto *model = form->Outline1->notebookModel();
        form->Outline1->setCurrentIndex(model->indexOf(item));
    }

    void setCaret(int position)
    {
        QTextCursor c = form->Memo1->textCursor();
        c.setPosition(position);
        form->Memo1->setTextCursor(c);
    }

    void select(int from, int to)
    {
        QTextCursor c = form->Memo1->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        form->Memo1->setTextCursor(c);
    }

    QString lastBox() const { return shownBoxes().empty() ? QString() : shownBoxes().back().text; }
};
