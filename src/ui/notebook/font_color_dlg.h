#pragma once
// Text and background colours of notebook text.
// One instance, created at start-up and reached through FontColorDlg.
#include <QColor>
#include <QDialog>
#include <QToolButton>

#include <array>
#include <functional>

class QLabel;
class QTextEdit;

// The 20 colours each colour button offers, row by row in a 4 by 5 palette.
const std::array<QColor, 20> &FontColorPalette();

// A button that shows its colour and offers the palette and "&Other".
class TColorButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TColorButton(const QColor &colour, QWidget *parent = nullptr);
    QColor color() const { return m_colour; }
    void setColor(const QColor &colour);
    QMenu *paletteMenu() const { return m_menu; }

signals:
    void colorChanged(const QColor &colour);

private:
    void chooseOther();
    QColor m_colour;
    QMenu *m_menu;
};

class TFontColorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFontColorDlg(QWidget *parent = nullptr);

    TColorButton *FColor;  // "Font color:"
    TColorButton *Bcolor;  // "Background:"
    QLabel *SampleText;

    // Shows the dialog modally with its top left corner at `where`.
    bool executeAt(const QPoint &where);

    // How "&Other" asks for a colour (tests replace it).
    static std::function<QColor(const QColor &initial, QWidget *parent)> askOtherColor;

private:
    void showSample();
};

extern TFontColorDlg *FontColorDlg;

// The selected text of a notebook page takes both colours; the character
// after it a white background (so what is typed next is not coloured); the
// selection collapses to its end and the page is modified. Nothing without
// a selection.
void ApplySelectionColors(QTextEdit &page, const QColor &font, const QColor &background);
