/*
 * Filters what the user types or pastes into a numeric line edit and forces its value into a range
 * when the edit loses focus. Keys and pasted text take the same path: the selection is taken out
 * of a copy of the text, the new characters pass FilterNumEditKey() against what remains, and the
 * survivors are inserted. setNumberText() goes round that filter and only swaps the separators.
 */
#include "ui/notebook/num_edit.h"

#include "core/text_format.h"
#include "analysis/option_set.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

QChar LocaleDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QChar FilterNumEditKey(QChar key, const QString &text, bool positiveOnly, bool integerOnly, QChar separator)
{
    // The swap comes first so that the later tests know one separator only: in a comma locale a
    // typed "." is already "," when it is looked for in the text.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = separator;
    if (key.unicode() > 255)
        return {};
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    const bool minus = key == QLatin1Char('-');
    const bool point = key == separator;
    if (!digit && !minus && !point)
        return {};
    if ((minus || point) && text.contains(key))
        return {};
    if ((minus && positiveOnly) || (point && integerOnly))
        return {};
    return key;
}

QString FilterNumEditText(const QString &pasted, const QString &text, bool positiveOnly, bool integerOnly,
                          QChar separator)
{
    QString kept;
    for (QChar c : pasted) {
        // Each character is tested against the text plus what was kept so far: "1.2.3" pasted into
        // an empty edit keeps "1.23" where the separator is a point.
        const QChar k = FilterNumEditKey(c, text + kept, positiveOnly, integerOnly, separator);
        if (!k.isNull())
            kept += k;
    }
    return kept;
}

QString NumEditText(double value, QChar separator)
{
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    // Dropped text would bypass the filter.
    setAcceptDrops(false);
}

double TNumEdit::Value() const
{
    return NumEditValue(text(), RangeMinimum);
}

void TNumEdit::setNumberText(const QString &value)
{
    QString t = value;
    const QChar separator = LocaleDecimalSeparator();
    for (QChar &c : t)
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = separator;
    setText(t);
}

void TNumEdit::beep()
{
    QApplication::beep();
    emit rangeForced();
}

void TNumEdit::ForceRange()
{
    const QChar separator = LocaleDecimalSeparator();
    // A text that is no number reads as the minimum, so it is replaced too.
    double value = 0;
    // Empty text passes as a number and reads as 0: with a range of 1 to 10 it becomes 1, with 0
    // to 10 it stays empty.
    const bool number = text().isEmpty() || ReadDecimal(text().trimmed(), value);
    if (!number || Value() < RangeMinimum) {
        beep();
        setText(NumEditText(RangeMinimum, separator));
    }
    if (Value() > RangeMaximum) {
        beep();
        setText(NumEditText(RangeMaximum, separator));
    }
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteFiltered();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Control characters such as Backspace, and keys without text such as the arrows, go on to
    // QLineEdit.
    if (typed.size() == 1 && typed.front().unicode() >= 32 && typed.front().unicode() != 127) {
        QString rest = text();
        // The insert replaces the selection, so a "-" or separator inside it must not block typing
        // a new one.
        if (hasSelectedText())
            rest.remove(selectionStart(), selectedText().size());
        const QChar key = FilterNumEditKey(typed.front(), rest, PositiveOnly, IntegerOnly, LocaleDecimalSeparator());
        if (!key.isNull())
            insert(QString(key));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    // The range is forced before left() is sent, so its receivers read the corrected text.
    if (RangeCheck)
        ForceRange();
    emit left();
    QLineEdit::focusOutEvent(event);
}

void TNumEdit::showEvent(QShowEvent *event)
{
    // Text given before the first show gets the locale's separator here; later shows leave the
    // text alone.
    if (!m_shown) {
        m_shown = true;
        setNumberText(text());
    }
    QLineEdit::showEvent(event);
}

void TNumEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The standard Paste action would insert unfiltered text, so its own connection is cut
            // before the filtered one is made.
            action->disconnect();
            connect(action, &QAction::triggered, this, &TNumEdit::pasteFiltered);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TNumEdit::pasteFiltered()
{
    if (isReadOnly())
        return;
    insertFiltered(QApplication::clipboard()->text());
}

void TNumEdit::insertFiltered(const QString &pasted)
{
    QString rest = text();
    if (hasSelectedText())
        rest.remove(selectionStart(), selectedText().size());
    insert(FilterNumEditText(pasted, rest, PositiveOnly, IntegerOnly, LocaleDecimalSeparator()));
}
