/*
 * Lets the user pick a text colour and a background colour, and writes such a pair into selected
 * text. Each colour button opens a menu with a palette grid and a free chooser. Both ways end in
 * setColor, whose signal makes the dialog repaint its sample label. The dialog touches no
 * document: the choice stays in its two buttons, and ApplySelectionColors takes the colours as
 * plain arguments.
 */
#include "ui/notebook/font_color_dlg.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidgetAction>

TFontColorDlg *FontColorDlg = nullptr;

// A cancelled QColorDialog returns an invalid colour. A replacement must do the same, because
// chooseOther tells a cancel by that alone.
std::function<QColor(const QColor &, QWidget *)> TFontColorDlg::askOtherColor = [](const QColor &initial,
                                                                                    QWidget *parent) {
    return QColorDialog::getColor(initial, parent);
};

const std::array<QColor, 20> &FontColorPalette()
{
    // Built on the first call and then shared by reference. The position in the array decides both
    // the grid cell and the "swatch" object name, so reordering the entries changes both.
    static const std::array<QColor, 20> colours{
        QColor(QRgb(0xFFFFFF)), QColor(QRgb(0xFF0000)), QColor(QRgb(0x00FF00)), QColor(QRgb(0x0000FF)), QColor(QRgb(0xBFD7BF)),
        QColor(QRgb(0x000000)), QColor(QRgb(0x7F0000)), QColor(QRgb(0x007F00)), QColor(QRgb(0x00007F)), QColor(QRgb(0x9FBFEF)),
        QColor(QRgb(0xBFBFBF)), QColor(QRgb(0xFFFF00)), QColor(QRgb(0x00FFFF)), QColor(QRgb(0xFF00FF)), QColor(QRgb(0xFFF7EF)),
        QColor(QRgb(0x7F7F7F)), QColor(QRgb(0x7F7F00)), QColor(QRgb(0x007F7F)), QColor(QRgb(0x7F007F)), QColor(QRgb(0x9F9F9F)),
    };
    return colours;
}

namespace {

QIcon swatch(const QColor &colour)
{
    QPixmap p(16, 16);
    p.fill(colour);
    return QIcon(p);
}

} // namespace

TColorButton::TColorButton(const QColor &colour, QWidget *parent) : QToolButton(parent), m_colour(colour)
{
    // With InstantPopup a press opens the menu at once and triggers no action of the button
    // itself.
    setPopupMode(QToolButton::InstantPopup);
    setIcon(swatch(colour));
    m_menu = new QMenu(this);
    auto *grid = new QWidget(m_menu);
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(2);
    const auto &palette = FontColorPalette();
    // Index 7 gives 7 / 5 = row 1 and 7 % 5 = column 2.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        auto *cell = new QToolButton(grid);
        cell->setObjectName(QStringLiteral("swatch%1").arg(i));
        cell->setIcon(swatch(palette[i]));
        cell->setAutoRaise(true);
        const QColor c = palette[i];
        connect(cell, &QToolButton::clicked, this, [this, c] {
            // Clicking a widget embedded in a menu does not close the menu, so it is closed by
            // hand before the colour is set.
            m_menu->close();
            setColor(c);
        });
        // Four rows of five.
        layout->addWidget(cell, static_cast<int>(i / 5), static_cast<int>(i % 5));
    }
    auto *other = new QPushButton(QStringLiteral("&Other"), grid);
    other->setObjectName(QStringLiteral("Other"));
    connect(other, &QPushButton::clicked, this, [this] {
        m_menu->close();
        chooseOther();
    });
    // Row 4 lies under the palette rows 0 to 3; the button spans all five columns.
    layout->addWidget(other, 4, 0, 1, 5);
    auto *action = new QWidgetAction(m_menu);
    action->setDefaultWidget(grid);
    m_menu->addAction(action);
    setMenu(m_menu);
}

// The colour is stored before the signal goes out, so a slot that calls color() already reads the
// new value. The signal is sent even when the colour is the same as before.
void TColorButton::setColor(const QColor &colour)
{
    m_colour = colour;
    setIcon(swatch(colour));
    emit colorChanged(colour);
}

void TColorButton::chooseOther()
{
    const QColor c = TFontColorDlg::askOtherColor(m_colour, this);
    if (c.isValid())
        setColor(c);
}

TFontColorDlg::TFontColorDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontColorDlg"));
    setWindowTitle(QStringLiteral("Set font color"));
    // The custom colours of "&Other" start white.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::white);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    FColor = new TColorButton(Qt::black, this);
    FColor->setObjectName(QStringLiteral("FColor"));
    Bcolor = new TColorButton(Qt::white, this);
    Bcolor->setObjectName(QStringLiteral("Bcolor"));
    form->addRow(QStringLiteral("Font color:"), FColor);
    form->addRow(QStringLiteral("Background:"), Bcolor);
    layout->addLayout(form);
    SampleText = new QLabel(QStringLiteral("Sample Text"), this);
    SampleText->setObjectName(QStringLiteral("SampleText"));
    SampleText->setAlignment(Qt::AlignCenter);
    // A label does not paint its Window colour by default; without this the chosen background
    // would not show in the sample.
    SampleText->setAutoFillBackground(true);
    SampleText->setMinimumHeight(32);
    layout->addWidget(SampleText);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(FColor, &TColorButton::colorChanged, this, [this] { showSample(); });
    connect(Bcolor, &TColorButton::colorChanged, this, [this] { showSample(); });
    // The buttons' constructors emit no colorChanged, so the first black on white sample has to be
    // drawn explicitly.
    showSample();
}

void TFontColorDlg::showSample()
{
    QPalette p = SampleText->palette();
    p.setColor(QPalette::WindowText, FColor->color());
    p.setColor(QPalette::Window, Bcolor->color());
    SampleText->setPalette(p);
}

bool TFontColorDlg::executeAt(const QPoint &where)
{
    move(where);
    return exec() == QDialog::Accepted;
}

void ApplySelectionColors(QTextEdit &page, const QColor &font, const QColor &background)
{
    // textCursor() returns a copy. Formatting through it changes the document, but moving it
    // leaves the editor's own caret alone until setTextCursor.
    QTextCursor cursor = page.textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format;
    format.setForeground(font);
    format.setBackground(background);
    // Merging changes only the two colours; font, size and bold of the selected text stay as they
    // are.
    cursor.mergeCharFormat(format);
    // selectionEnd is the higher position whichever way the text was selected. With 3 to 8
    // selected, end is 8 and the character between 8 and 9 gets the white background. At the end
    // of the document the move fails and nothing more is formatted.
    const int end = cursor.selectionEnd();
    QTextCursor after(page.document());
    after.setPosition(end);
    if (after.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) {
        QTextCharFormat white;
        white.setBackground(Qt::white);
        after.mergeCharFormat(white);
    }
    cursor.setPosition(end);
    page.setTextCursor(cursor);
    page.document()->setModified(true);
}
