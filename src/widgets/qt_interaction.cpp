// The interactive side of InteractionService: the program's Qt dialogs.
#include "widgets/qt_interaction.h"

#include "widgets/script_boxes.h"

#include "core/interaction.h"
#include "widgets/confirme_dlg.h"
#include "widgets/custom_message_dlg.h"
#include "widgets/edit_desc_dlg.h"
#include "widgets/flash_dlg.h"
#include "widgets/progress_dlg.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace {

// Asked anew for each box, so a box opened from another dialog gets that dialog as its parent.
// Null when no window of the program is active; the box is then a top-level window.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

class QtInteractionAdapter : public InteractionAdapter
{
public:
    // Returns the dialog's result code. Error and information boxes give mrOk however they were
    // closed, since they offer nothing to choose.
    int showBox(const BoxRequest &request) override
    {
        switch (request.kind) {
        case BoxKind::Error:
        case BoxKind::Information: {
            const bool error = request.kind == BoxKind::Error;
            QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                            error ? QObject::tr("Error") : QObject::tr("Information"), request.text,
                            QMessageBox::Ok, dialogParent());
            box.exec();
            return mrOk;
        }
        // The number of buttons selects the dialog's layout through DlgType, which has to be set
        // before exec().
        case BoxKind::Question: {
            TConfirmeDlg dlg(dialogParent());
            dlg.Label1->setText(request.text);
            dlg.DlgType = static_cast<int>(request.buttons.size());
            return dlg.exec();
        }
        case BoxKind::Message: {
            TCustomMessageDlg dlg(dialogParent());
            dlg.SetMessage(request.text, request.caption, request.buttons.size() == 2);
            return dlg.exec();
        }
        // Input needs a text result as well, so it goes through inputBox; here it gives mrNone
        // without showing anything.
        case BoxKind::Input:
            break;
        }
        return mrNone;
    }

    // Writes text only after OK, so a cancel leaves the caller's value alone. An empty entry
    // confirmed with OK still counts as an answer.
    bool inputBox(const BoxRequest &request, QString &text) override
    {
        bool ok = false;
        const QString value = QInputDialog::getText(dialogParent(), request.caption, request.text,
                                                    QLineEdit::Normal, request.inputDefault, &ok);
        if (ok)
            text = value;
        return ok;
    }

    void beep() override { QApplication::beep(); }

    void showProgress(const ProgressState &state) override
    {
        // The long-lived window when the program has made it, else one of our own.
        if (ProgressDlg) {
            ProgressDlg->ShowState(state);
            return;
        }
        // The static adapter outlives QApplication, so it must not own the widget outright. The
        // QPointer turns null once the window is deleted, and this test then holds again.
        if (!m_progress) {
            // Freed with the application's widgets, never after them.
            m_progress = new TProgressDlg();
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_progress, &QObject::deleteLater);
        }
        m_progress->ShowState(state);
    }

    // Qt keeps override cursors on a stack: two calls with true need two with false before the
    // normal cursor returns.
    void setBusy(bool on) override
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    // Without a FlashDlg the notice is dropped silently.
    void showNotice(const QString &text, int milliseconds) override
    {
        if (FlashDlg)
            FlashDlg->Execute(text, milliseconds);
    }

    // False without an editor window too, and both texts then stay as they were.
    bool editPageDescription(QString &title, QString &description) override
    {
        return EditDescDlg && EditDescDlg->EditDescription(title, description);
    }

    bool scriptBox(const ScriptBoxRequest &request, ScriptBoxAnswer &answer) override
    {
        return ShowScriptBox(request, answer);
    }
    bool shiftKeyDown() override
    {
        // Asks the window system for the keys held right now; keyboardModifiers() would give the
        // state as of the last event handled, which is stale while a long operation runs.
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }

private:
    QPointer<TProgressDlg> m_progress;
};

} // namespace

// One adapter for the whole run, made on the first call. The caller gets a pointer to a static
// object and must not delete it.
InteractionAdapter *qtInteractionAdapter()
{
    static QtInteractionAdapter adapter;
    return &adapter;
}

void InstallQtInteraction()
{
    InteractionService::instance().setScreenAdapter(qtInteractionAdapter());
}
