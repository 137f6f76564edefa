/*
 * Builds box requests for errors, notices, questions and text entry, and passes each to
 * InteractionService, which shows it or answers it for an unattended run. The error and
 * information paths share one helper that may beep first; the question and message paths return
 * the service's result. Progress works differently: the service's stored state is copied, changed
 * and handed back whole.
 */
#include "core/message_boxes.h"

#include "core/shell_services.h"
#include "core/shared_flags.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

bool StopShown = false;

namespace {

void beepUnlessScript()
{
    if (!ScriptRunning && BeepOnErrorChecked())
        InteractionService::instance().beep();
}

void showOkBox(BoxKind kind, const QString &text)
{
    // Returning before the beep matters: a beep announces the next box, so one sounded here would
    // attach itself to an unrelated later box.
    if (text.isEmpty())
        return;
    beepUnlessScript();
    BoxRequest request;
    request.kind = kind;
    request.text = text;
    request.buttons = {mrOk};
    request.defaultButton = mrOk;
    InteractionService::instance().ask(request);
}

} // namespace

void ShowErrorMessage(const QString &text)
{
    showOkBox(BoxKind::Error, text);
}

void ShowInfoMessage(const QString &text)
{
    showOkBox(BoxKind::Information, text);
}

void ScriptError(const QString &text)
{
    // The box comes first, so the script is flagged to stop only once it has been answered. With
    // an empty text no box appears, but the stop still happens.
    ShowErrorMessage(text);
    StopRequested = true;
    HideScriptBackground();
}

int AskMessage(const QString &text, int kind, std::optional<int> safe, int defaultButton)
{
    BoxRequest request;
    request.kind = BoxKind::Question;
    request.text = text;
    switch (kind) {
    case 2: request.buttons = {mrYes, mrNo}; break;
    case 3: request.buttons = {mrYes, mrNo, mrCancel}; break;
    case 4: request.buttons = {mrYes, mrNo, mrCancel, mrAll}; break;
    // No request reaches the service here, so nothing is logged and no queued answer is used up.
    default: return mrNone;
    }
    request.caption = QStringLiteral("Confirm");
    // Only the Enter key depends on this. An unattended run takes `safe` instead, or No for kind 2
    // and Cancel for kinds 3 and 4.
    request.defaultButton = defaultButton;
    return InteractionService::instance().ask(request, safe);
}

bool ConfirmBox(const QString &text, std::optional<int> safe)
{
    return AskMessage(text + QStringLiteral("\r\n"), 2, safe) == mrYes;
}

int CustomMessageBox(const QString &text, const QString &caption, bool yesNo, std::optional<int> safe)
{
    BoxRequest request;
    request.kind = BoxKind::Message;
    request.text = text;
    request.caption = caption;
    if (yesNo) {
        request.buttons = {mrYes, mrNo};
        request.defaultButton = mrYes;
    } else {
        request.buttons = {mrOk};
        request.defaultButton = mrOk;
    }
    return InteractionService::instance().ask(request, safe);
}

void ShowMessageText(const QString &text)
{
    CustomMessageBox(text, QString(), false);
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText, bool *accepted)
{
    BoxRequest request;
    request.kind = BoxKind::Input;
    request.caption = caption;
    request.text = prompt;
    request.inputDefault = defaultText;
    request.buttons = {mrOk, mrCancel};
    request.defaultButton = mrOk;
    return InteractionService::instance().input(request, accepted);
}

void ShowProgress(const QString &caption, bool withStop, double position)
{
    auto &service = InteractionService::instance();
    ProgressState state = service.progress();
    if (position != 0 || !caption.isEmpty()) {
        state.visible = true;
        state.caption = caption;
    } else {
        state.visible = false;
        state.caption.clear();
    }
    state.stopShown = withStop;
    // The negated test also sends NaN to 0, and capping before the cast keeps a huge value from
    // overflowing int: 49.6 gives 50, 250 gives 100.
    state.position = !(position > 0) ? 0 : static_cast<int>(std::nearbyint(std::min(position, 100.0)));
    StopShown = state.visible && withStop;
    service.setProgress(state);
    // Event handlers run inside this call, so StopRequested may have changed by the time the
    // caller continues.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
