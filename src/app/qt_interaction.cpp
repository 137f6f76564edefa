// The interactive side of InteractionService: the program's Qt dialogs.
#include "app/confirme_dlg.h"
#include "app/interaction.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace {

// Looked up afresh for each box, so the box belongs to whichever program window is active at that
// moment. With none active the result is null and the box opens without a parent.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

class QtInteractionAdapter : public InteractionAdapter
{
public:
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
        case BoxKind::Question: {
            TConfirmeDlg dlg(dialogParent());
            dlg.Label1->setText(request.text);
            // The dialog is told only how many buttons were asked for: a request listing three
            // sets DlgType to 3.
            dlg.DlgType = static_cast<int>(request.buttons.size());
            return dlg.exec();
        }
        case BoxKind::Message: {
            // Exactly two buttons make a Yes/No box; any other count gives a single OK button,
            // whose answer comes back as mrOk.
            const bool yesNo = request.buttons.size() == 2;
            QMessageBox box(QMessageBox::NoIcon, request.caption.isEmpty() ? QStringLiteral(" ") : request.caption,
                            request.text, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                            dialogParent());
            const int chosen = box.exec();
            return chosen == QMessageBox::Yes ? mrYes : chosen == QMessageBox::No ? mrNo : mrOk;
        }
        // Text entry goes through inputBox; an Input request passed here shows nothing and yields
        // mrNone.
        case BoxKind::Input:
            break;
        }
        return mrNone;
    }

    bool inputBox(const BoxRequest &request, QString &text) override
    {
        bool ok = false;
        const QString value = QInputDialog::getText(dialogParent(), request.caption, request.text,
                                                    QLineEdit::Normal, request.inputDefault, &ok);
        // The caller's text is replaced only on acceptance, so cancelling leaves it as it was.
        // Accepting an empty field still returns true.
        if (ok)
            text = value;
        return ok;
    }

    void beep() override { QApplication::beep(); }

    void showProgress(const ProgressState &) override {}
};

} // namespace

InteractionAdapter *qtInteractionAdapter()
{
    // Built on the first call and kept until the program ends. Callers share this one object and
    // must not delete it.
    static QtInteractionAdapter adapter;
    return &adapter;
}
