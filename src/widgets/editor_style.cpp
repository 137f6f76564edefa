/*
 * Toggles one font style in a rich-text editor by first reading the state of the selection, or of
 * the typing format when nothing is selected, and then merging the opposite state. A selection
 * with mixed styles therefore turns fully on first and off at the next call.
 */
#include "widgets/editor_style.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

bool hasStyle(const QTextCharFormat &format, FontStyle style)
{
    switch (style) {
    // Weights heavier than Bold count as bold too.
    case FontStyle::Bold: return format.fontWeight() >= QFont::Bold;
    case FontStyle::Italic: return format.fontItalic();
    case FontStyle::Underline: return format.fontUnderline();
    case FontStyle::StrikeOut: return format.fontStrikeOut();
    }
    return false;
}

void setStyle(QTextCharFormat &format, FontStyle style, bool on)
{
    switch (style) {
    case FontStyle::Bold: format.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case FontStyle::Italic: format.setFontItalic(on); break;
    case FontStyle::Underline: format.setFontUnderline(on); break;
    case FontStyle::StrikeOut: format.setFontStrikeOut(on); break;
    }
}

// Whether every character of the selection has the style.
bool wholeSelectionHas(const QTextCursor &cursor, FontStyle style)
{
    QTextCursor probe(cursor.document());
    for (int pos = cursor.selectionStart(); pos < cursor.selectionEnd(); ++pos) {
        // charFormat() describes the character before the cursor, hence the + 1: a selection from
        // 3 to 5 is probed at 4 and 5.
        probe.setPosition(pos + 1);
        if (!hasStyle(probe.charFormat(), style))
            return false;
    }
    return true;
}

} // namespace

void ToggleSelectionFontStyle(QTextEdit &editor, FontStyle style)
{
    const QTextCursor cursor = editor.textCursor();
    const bool on = cursor.hasSelection() ? !wholeSelectionHas(cursor, style)
                                          : !hasStyle(editor.currentCharFormat(), style);
    // Holds just the one property, so the merge leaves font, size, colour and the other styles
    // alone.
    QTextCharFormat format;
    setStyle(format, style, on);
    editor.mergeCurrentCharFormat(format);
    editor.document()->setModified(true);
}
