#pragma once
// Font style buttons of the main window acting on the rich-text editors.
class QTextEdit;

enum class FontStyle { Bold, Italic, Underline, StrikeOut };

// Switches one style of the selected text (of what is typed next when
// nothing is selected): on when some of it lacks the style, else off. The
// editor's document is marked modified.
void ToggleSelectionFontStyle(QTextEdit &editor, FontStyle style);
