#pragma once
// The Qt side of a script's boxes (core/interaction.h ScriptBoxRequest):
// borderless boxes placed by percentages of the screen, a stop question on
// Esc and on a right click, and the pop-up menu of MENU.
#include "core/interaction.h"

#include <QPoint>
#include <QSize>

// The message box's size from the widest text line and the line height:
// the text area is at least 100 pixels wide, the box 31 wider and 68
// higher with its OK button (20 without).
QSize ScriptMessageBoxSize(int widestLine, int lineHeight, int lines, bool button);
// The top-left corner of a window of `size` on a screen: percentages from 0
// to 100 give that share of the screen (rounded, halves to even); any other
// value centres it on that axis.
QPoint ScriptBoxPosition(QSize screen, QSize size, int left, int top);

// Shows the box modally (a message box with a demo delay only for that
// long); false when there is no screen to show it on.
bool ShowScriptBox(const ScriptBoxRequest &request, ScriptBoxAnswer &answer);
