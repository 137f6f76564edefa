#pragma once
// TNumEdit: the one-line edit for numbers of the option dialogs. It takes
// only what can form a decimal number in the user's locale ("," and "."
// typed become the locale's decimal separator), can refuse a minus sign or
// a decimal separator, and can force its value into a range when the user
// leaves it (a beep, no message box). The text is the state; Value() reads
// it (empty: 0, no number: RangeMinimum) and never fails.
#include <QChar>
#include <QLineEdit>
#include <QString>

// The character a typed key puts into a numeric edit holding text, or a
// null QChar when the key is dropped: "," and "." become separator; only
// "-", the digits and separator pass, each of "-" and separator at most
// once in the text; positiveOnly drops "-", integerOnly the separator.
QChar FilterNumEditKey(QChar key, const QString &text, bool positiveOnly, bool integerOnly, QChar separator);
// Pasted text filtered by the same rules, character by character, against
// the text it goes into.
QString FilterNumEditText(const QString &pasted, const QString &text, bool positiveOnly, bool integerOnly,
                          QChar separator);
// A number as the edit shows it: shortest form up to 15 significant
// digits, with separator as decimal point.
QString NumEditText(double value, QChar separator);
// The locale's decimal separator.
QChar LocaleDecimalSeparator();

class TNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr);

    bool IntegerOnly = false;
    bool PositiveOnly = false;
    bool RangeCheck = false;
    double RangeMinimum = 0;
    double RangeMaximum = 0;

    double Value() const;
    // Shows a text with the locale's decimal separator (a stored "0.4" is
    // shown "0,4" in a comma locale).
    void setNumberText(const QString &text);
    // What leaving the edit does with RangeCheck on: a value below the
    // minimum (or no number) becomes the minimum, then one above the
    // maximum the maximum, each with a beep.
    void ForceRange();

signals:
    // The edit was left (after the range was forced).
    void left();
    // The range was forced with a beep.
    void rangeForced();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void pasteFiltered();
    void insertFiltered(const QString &text);
    void beep();
    bool m_shown = false;
};
