#pragma once
// The shared boxes of the program, all shown through InteractionService so
// that they behave alike and never block an unattended run.
//
// Where a caller takes `safe`, it may declare the answer that is safe for
// that question in a non-interactive run; without it the answer is the one
// that changes nothing (OK, No, or Cancel where offered).
#include "core/interaction.h"

#include <QString>

#include <optional>

// The progress window's Stop button is shown.
extern bool StopShown;

// An empty text shows nothing. Beeps first when no script runs and the
// preference asks for it; then an error box with OK.
void ShowErrorMessage(const QString &text);
// The same beep rule, then an information box with OK.
void ShowInfoMessage(const QString &text);
// ShowErrorMessage, then stops the script: StopRequested is set and the
// script's background screen hidden.
void ScriptError(const QString &text);

// The confirmation box with Yes and No (kind 2), Yes, No and Cancel (3), or
// Yes, No, Cancel and All (4); returns mrYes, mrNo, mrCancel or mrAll.
// Other kinds show nothing and return 0. Enter presses defaultButton.
int AskMessage(const QString &text, int kind, std::optional<int> safe = {}, int defaultButton = mrYes);
// "Confirm" with Yes (the default) and No; true only for Yes.
bool ConfirmBox(const QString &text, std::optional<int> safe = {});
// The program's own message box, sized to its text: Yes and No when yesNo,
// else OK. Returns the result of the button chosen.
int CustomMessageBox(const QString &text, const QString &caption, bool yesNo, std::optional<int> safe = {});
// CustomMessageBox with an empty caption and an OK button.
void ShowMessageText(const QString &text);
// A line of text; the default text when cancelled or unattended.
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                 bool *accepted = nullptr);

// Shows, updates or hides the progress window: shown when position is not 0
// or the caption not empty, else hidden with its caption emptied. withStop
// shows the Stop button; a negative position puts the bar at 0. Pending
// events are processed, so a click on Stop is seen (StopRequested).
void ShowProgress(const QString &caption, bool withStop, double position);
