/*
 * Free functions for common dialog chores: combo histories, placing controls by their caption
 * width, toggling check boxes, hiding and restoring grid columns, and wiring a pair of lists to a
 * move button. They keep no state of their own; what must outlast a call is stored on the widget
 * concerned, as the hidden columns are in a property of the grid.
 */
#include "widgets/dialog_helpers.h"

#include "core/form_settings.h"
#include "widgets/main_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

namespace {

// Key of the dynamic property that carries the column list from UnhideGridColumns to
// RehideGridColumns.
const char kHiddenColumnsProperty[] = "tolvaraHiddenColumns";

int captionWidth(const QString &caption)
{
    // "&&" shows one ampersand; a single "&" only marks the shortcut key.
    QString shown = caption;
    // U+FFFF is a noncharacter, so it can hold the place of "&&" while the single ampersands are
    // removed: "&Save && Close" is measured as "Save & Close".
    shown.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    shown.remove(QLatin1Char('&'));
    shown.replace(QChar(0xFFFF), QLatin1Char('&'));
    const QFont font = TheMainFrame() ? TheMainFrame()->frameWindow()->font() : QApplication::font();
    return QFontMetrics(font).horizontalAdvance(shown);
}

} // namespace

void AddToComboHistory(QComboBox *combo, const QString &text, int max)
{
    // The entries are copied out first because clear() empties the combo, and an editable one
    // loses its text as well.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i));
    AddToHistory(items, text, max);
    combo->clear();
    combo->addItems(items);
    // Set last, since refilling the combo changes its current entry. A combo that is not editable
    // can only select an entry that matches exactly, case included; without one, nothing is
    // selected.
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void SetControlEnabled(QWidget *control, bool enabled)
{
    control->setEnabled(enabled);
}

void PlaceRightOf(const QWidget *anchor, QWidget *control)
{
    // Only x changes: an anchor at 10 with a width of 80 puts the control at 95.
    control->move(anchor->x() + anchor->width() + 5, control->y());
}

int ControlRightEdge(const QWidget *control)
{
    // Uses the caption instead of width(), as a layout or a fixed size can make the widget wider
    // than its text. At x 10 with a caption of 60 pixels, a label gives 74 and a check box 92.
    if (auto *label = qobject_cast<const QLabel *>(control))
        return control->x() + captionWidth(label->text()) + 4;
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
        return control->x() + captionWidth(static_cast<const QAbstractButton *>(control)->text()) + 22;
    return control->x() + control->width() + 4;
}

void ToggleGroupCheckBoxes(QGroupBox *group)
{
    // Boxes nested in an inner container are left alone.
    const QList<QCheckBox *> boxes = group->findChildren<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
    // Decided once before any box changes, so all get the same state. A mixed group becomes fully
    // checked, and the next call unchecks it.
    const bool anyUnchecked = std::any_of(boxes.begin(), boxes.end(), [](QCheckBox *b) { return !b->isChecked(); });
    for (QCheckBox *box : boxes)
        box->setChecked(anyUnchecked);
}

// Pair each call with RehideGridColumns: a second call in between finds nothing hidden and
// overwrites the stored list with an empty one.
void UnhideGridColumns(QTableWidget *grid)
{
    QVariantList hidden;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) {
            hidden.push_back(c);
            grid->setColumnHidden(c, false);
        }
    }
    grid->setProperty(kHiddenColumnsProperty, hidden);
}

void RehideGridColumns(QTableWidget *grid)
{
    const QVariantList hidden = grid->property(kHiddenColumnsProperty).toList();
    // Columns are remembered by index, so the check skips those that no longer exist if the grid
    // has shrunk meanwhile.
    for (const QVariant &c : hidden)
        if (c.toInt() < grid->columnCount())
            grid->setColumnHidden(c.toInt(), true);
    // An invalid QVariant removes the dynamic property, so a repeated call hides nothing.
    grid->setProperty(kHiddenColumnsProperty, QVariant());
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    // The box belongs to the dialog, but the caller still has to add it to a layout.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QCheckBox *NamedCheckBox(const char *name, const char *caption, QWidget *parent)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QRadioButton *NamedRadioButton(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QRadioButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

void LineEditSelection(const QLineEdit *edit, int &start, int &length)
{
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        length = static_cast<int>(edit->selectedText().size());
    } else {
        start = edit->cursorPosition();
        length = 0;
    }
}

void ConnectMoveLists(QPushButton *move, QListWidget *left, QListWidget *right, const std::function<void()> &moveClick)
{
    // Wires one direction and is called once for each list. `move` is the context object of the
    // connections, so they end with the button; moveClick is copied into the handler and what it
    // captures must live as long.
    const auto wire = [move, moveClick](QListWidget *pressed, QListWidget *other, const QString &arrow) {
        QObject::connect(pressed, &QListWidget::itemPressed, move, [move, other, arrow] {
            move->setText(arrow);
            other->clearSelection();
        });
        QObject::connect(pressed, &QListWidget::itemDoubleClicked, move, [move, moveClick, arrow] {
            // The arrow is set before moveClick runs, so the button already shows the direction of
            // this move.
            move->setText(arrow);
            moveClick();
        });
    };
    wire(left, right, QStringLiteral(">"));
    wire(right, left, QStringLiteral("<"));
}
