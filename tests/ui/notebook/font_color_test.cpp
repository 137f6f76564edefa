// The font-colour dialog: its palette, its sample, "&Other", and what OK
// does to the notebook's selected text.
#include "ui/notebook/font_color_dlg.h"

#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(FontColorDialog, PaletteSampleAndOther)
{
    // The twenty colours, row by row.
    const QStringList expected{"#ffffff", "#ff0000", "#00ff00", "#0000ff", "#bfd7bf", "#000000", "#7f0000",
                               "#007f00", "#00007f", "#9fbfef", "#bfbfbf", "#ffff00", "#00ffff", "#ff00ff",
                               "#fff7ef", "#7f7f7f", "#7f7f00", "#007f7f", "#7f007f", "#9f9f9f"};
    QStringList got;
    for (const QColor &c : FontColorPalette())
        got << c.name();
    EXPECT_EQ(got, expected);

    TFontColorDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Set font color");
    EXPECT_EQ(dlg.SampleText->text(), "Sample Text");
    // A swatch of the palette (row 2, column 2: #7F0000) sets the font colour and the sample.
    auto *swatch = dlg.FColor->paletteMenu()->findChild<QToolButton *>("swatch6");
    ASSERT_TRUE(swatch);
    swatch->click();
    EXPECT_EQ(dlg.FColor->color(), QColor(0x7f, 0, 0));
    EXPECT_EQ(dlg.SampleText->palette().color(QPalette::WindowText), QColor(0x7f, 0, 0));
    // "&Other" asks for any colour.
    TFontColorDlg::askOtherColor = [](const QColor &, QWidget *) { return QColor(1, 2, 3); };
    dlg.Bcolor->paletteMenu()->findChild<QAbstractButton *>("Other")->click();
    EXPECT_EQ(dlg.SampleText->palette().color(QPalette::Window), QColor(1, 2, 3));
}

TEST(FontColorDialog, SelectionTakesBothColoursAndTheNextCharacterAWhiteBackground)
{
    QTextEdit page;
    page.setPlainText("abcdef");
    page.document()->setModified(false);
    QTextCursor c(page.document());
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);  // "bc"
    page.setTextCursor(c);
    ApplySelectionColors(page, Qt::red, Qt::yellow);

    auto formatAt = [&page](int position) {
        QTextCursor at(page.document());
        at.setPosition(position + 1);  // the format of the character before
        return at.charFormat();
    };
    EXPECT_EQ(formatAt(1).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(formatAt(2).background().color(), QColor(Qt::yellow));
    EXPECT_EQ(formatAt(3).background().color(), QColor(Qt::white));
    EXPECT_NE(formatAt(0).foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(page.textCursor().hasSelection());
    EXPECT_EQ(page.textCursor().position(), 3);
    EXPECT_TRUE(page.document()->isModified());
}

} // namespace
