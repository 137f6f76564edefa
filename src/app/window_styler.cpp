/*
 * Tints the program's windows with colours mixed from the application palette. InstallWindowStyler
 * puts one event filter on the application object; when a dialog's Show event passes through it,
 * the dialog goes to ApplyStylerColors, which works the colours out afresh. The main window's
 * toolbar and status bar are painted at installation instead, so they follow a later palette
 * change only when InstallWindowStyler is called again. g_styler keeps the filter from being
 * installed twice.
 */
#include "app/window_styler.h"

#include "app/intro.h"
#include "app/main_window.h"
#include "widgets/progress_dlg.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

WindowStyler *g_styler = nullptr;

// Works channel by channel: share 0 gives base and 1 gives tint, so a base channel of 1.0 and a
// tint of 0.0 at 0.08 give 0.92. Alpha is not mixed; the result is opaque.
QColor mix(const QColor &base, const QColor &tint, double share)
{
    return QColor::fromRgbF(float(base.redF() * (1 - share) + tint.redF() * share),
                            float(base.greenF() * (1 - share) + tint.greenF() * share),
                            float(base.blueF() * (1 - share) + tint.blueF() * share));
}

void paintBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Qt does not fill a child widget's background from its own Window colour unless this is set.
    widget->setAutoFillBackground(true);
}

} // namespace

StylerColors CurrentStylerColors()
{
    const QPalette palette = QApplication::palette();
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    return {mix(window, highlight, 0.08), mix(window, highlight, 0.16), highlight};
}

void ApplyStylerColors(QWidget *window)
{
    if (!window)
        return;
    const StylerColors colours = CurrentStylerColors();
    paintBackground(window, colours.page);
    if (auto *progress = qobject_cast<TProgressDlg *>(window)) {
        if (QProgressBar *bar = progress->ProgressBar1) {
            QPalette palette = bar->palette();
            palette.setColor(QPalette::Window, colours.page);
            palette.setColor(QPalette::Base, colours.page);
            palette.setColor(QPalette::Highlight, colours.border);
            bar->setPalette(palette);
        }
    }
}

bool WindowStyler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        // The splash screen and About box keep their white panel.
        if (dialog && dialog->isWindow() && !qobject_cast<TIntro *>(dialog))
            ApplyStylerColors(dialog);
    }
    return QObject::eventFilter(watched, event);
}

void InstallWindowStyler()
{
    if (!g_styler) {
        // The application object is the parent, so it deletes the styler at exit if
        // RemoveWindowStyler has not run before.
        g_styler = new WindowStyler(qApp);
        qApp->installEventFilter(g_styler);
    }
    if (Main) {
        const StylerColors colours = CurrentStylerColors();
        paintBackground(Main->TopToolBar, colours.page);
        paintBackground(Main->StatusBar2, colours.page);
    }
}

void RemoveWindowStyler()
{
    if (!g_styler)
        return;
    qApp->removeEventFilter(g_styler);
    delete g_styler;
    g_styler = nullptr;
}
