/*
 * Toggles bold and underline on the selected part of a QTextEdit and reads the formats back
 * through a second cursor, which leaves the editor's selection in place for the next toggle.
 */
#include "widgets/editor_style.h"

#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(EditorStyle, TogglesTheStyleOfTheSelection)
{
    QTextEdit editor;
    editor.setPlainText("hello world");
    // Cleared so that the modified flag seen below can come only from the toggle.
    editor.document()->setModified(false);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    ToggleSelectionFontStyle(editor, FontStyle::Bold);
    EXPECT_TRUE(editor.document()->isModified());
    QTextCursor probe(editor.document());
    // charFormat describes the character before the cursor: position 3 lies in "hello", position 8
    // in the unselected "world".
    probe.setPosition(3);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(8);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
    ToggleSelectionFontStyle(editor, FontStyle::Bold);
    probe.setPosition(3);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
    ToggleSelectionFontStyle(editor, FontStyle::Underline);
    probe.setPosition(3);
    EXPECT_TRUE(probe.charFormat().fontUnderline());
}

} // namespace
