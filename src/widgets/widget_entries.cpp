/*
 * Lets settings code read and write Qt widgets through one uniform kind of entry. The kind is
 * worked out once, at construction, while the value accessors cast the widget again on each call
 * and so go by its class, not by the stored kind. When the widget is of another class or has been
 * deleted, getters return a neutral value and setters do nothing. Colours pass through two
 * converters between QColor and a packed integer.
 */
#include "widgets/widget_entries.h"

#include "widgets/radio_group.h"
#include "widgets/shape_widget.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

// The first match wins, so a class derived from another one tested here has to come before its
// base.
ControlKind WidgetKind(const QWidget *w)
{
    if (qobject_cast<const QCheckBox *>(w))
        return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton *>(w))
        return ControlKind::RadioButton;
    if (qobject_cast<const RadioGroup *>(w))
        return ControlKind::RadioGroup;
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->inputMask().isEmpty() ? ControlKind::Edit : ControlKind::MaskEdit;
    if (qobject_cast<const QSpinBox *>(w))
        return ControlKind::SpinEdit;
    if (qobject_cast<const ShapeWidget *>(w))
        return ControlKind::Shape;
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable() ? ControlKind::EditableCombo : ControlKind::DropDownList;
    if (qobject_cast<const QGroupBox *>(w))
        return ControlKind::Group;
    if (qobject_cast<const QAbstractItemView *>(w))
        return ControlKind::Grid;
    // A null widget also ends here, since each cast of it yields null.
    return ControlKind::Other;
}

QColor ToQColor(ColorValue c)
{
    // Red sits in the low byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the third
    // byte are ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

ColorValue FromQColor(const QColor &c)
{
    // The alpha channel is dropped, so a translucent colour comes back opaque.
    return ColorValue(c.red()) | (ColorValue(c.green()) << 8) | (ColorValue(c.blue()) << 16);
}

// The kind is a snapshot: making a combo editable or giving an edit an input mask later does not
// change it.
WidgetEntry::WidgetEntry(QWidget *widget, const QString &hint) : WidgetEntry(widget, WidgetKind(widget), hint) {}

WidgetEntry::WidgetEntry(QWidget *widget, ControlKind kind, const QString &hint)
    : m_widget(widget), m_kind(kind), m_hint(hint)
{
}

QString WidgetEntry::name() const
{
    return m_widget ? m_widget->objectName() : QString();
}

bool WidgetEntry::isVisible() const
{
    // isHidden looks at the widget's own flag, so a control that is not itself hidden counts as
    // visible even while its form is closed.
    return m_widget && !m_widget->isHidden();
}

void WidgetEntry::setVisible(bool visible)
{
    if (m_widget)
        m_widget->setVisible(visible);
}

bool WidgetEntry::isEnabled() const
{
    // The attribute records a disable of this widget itself; isEnabled would also be false under a
    // disabled parent.
    return m_widget && !m_widget->testAttribute(Qt::WA_ForceDisabled);
}

void WidgetEntry::setEnabled(bool enabled)
{
    if (m_widget)
        m_widget->setEnabled(enabled);
}

bool WidgetEntry::checked() const
{
    auto *button = qobject_cast<QAbstractButton *>(m_widget.data());
    return button && button->isChecked();
}

void WidgetEntry::setChecked(bool checked)
{
    auto *button = qobject_cast<QAbstractButton *>(m_widget.data());
    if (!button || button->isChecked() == checked)
        return;
    // Checking needs no special care, as an exclusive group clears the other button by itself.
    if (checked || !qobject_cast<QRadioButton *>(button)) {
        button->setChecked(checked);
        return;
    }
    // Exclusive radio buttons refuse to be unchecked directly; a stored
    // value that names no button of the group leaves none checked.
    QButtonGroup *group = button->group();
    // Exclusivity has two sources, the button group and the automatic one among siblings of a
    // parent. Both must be lifted before setChecked(false) takes effect.
    const bool autoExclusive = button->autoExclusive();
    if (group)
        group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (group)
        group->setExclusive(true);
}

int WidgetEntry::itemIndex() const
{
    if (auto *group = qobject_cast<RadioGroup *>(m_widget.data()))
        return group->itemIndex();
    if (auto *combo = qobject_cast<QComboBox *>(m_widget.data()))
        return combo->currentIndex();
    // The same -1 means no selection and a widget that has no items.
    return -1;
}

void WidgetEntry::setItemIndex(int index)
{
    if (auto *group = qobject_cast<RadioGroup *>(m_widget.data())) {
        group->setItemIndex(index);
    } else if (auto *combo = qobject_cast<QComboBox *>(m_widget.data())) {
        // With three items -1 to 2 are accepted, -1 clearing the selection; any other index leaves
        // it unchanged.
        if (index >= -1 && index < combo->count())
            combo->setCurrentIndex(index);
    }
}

QStringList WidgetEntry::items() const
{
    if (auto *group = qobject_cast<RadioGroup *>(m_widget.data()))
        return group->items();
    QStringList list;
    if (auto *combo = qobject_cast<QComboBox *>(m_widget.data()))
        for (int i = 0; i < combo->count(); ++i)
            list.push_back(combo->itemText(i));
    return list;
}

void WidgetEntry::setItems(const QStringList &items)
{
    if (auto *group = qobject_cast<RadioGroup *>(m_widget.data())) {
        const int index = group->itemIndex();
        group->setItems(items);
        // The selection is kept by position, not by text: index 2 with only two new items becomes
        // -1.
        group->setItemIndex(index < items.size() ? index : -1);
        return;
    }
    auto *combo = qobject_cast<QComboBox *>(m_widget.data());
    if (!combo)
        return;
    // The edit line and the selection stay as they were where they can.
    const QString text = combo->currentText();
    // Text and index are both read before clear(), which would lose them.
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable()) {
        // An editable combo keeps its typed text even when the new list does not contain it.
        combo->setEditText(text);
    } else {
        // Filling an empty combo can select its first item, so the index is set even when it was
        // -1.
        combo->setCurrentIndex(index < items.size() ? index : -1);
    }
}

QString WidgetEntry::text() const
{
    if (auto *edit = qobject_cast<QLineEdit *>(m_widget.data()))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(m_widget.data()))
        return combo->currentText();
    return {};
}

void WidgetEntry::setText(const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(m_widget.data())) {
        edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(m_widget.data())) {
        // A drop-down list can only show one of its items: a text without an exact, case-sensitive
        // match gives -1 and clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

int WidgetEntry::value() const
{
    auto *spin = qobject_cast<QSpinBox *>(m_widget.data());
    return spin ? spin->value() : 0;
}

void WidgetEntry::setValue(int value)
{
    // QSpinBox clamps the value to its range, so value() may afterwards differ from what was set.
    if (auto *spin = qobject_cast<QSpinBox *>(m_widget.data()))
        spin->setValue(value);
}

ColorValue WidgetEntry::brushColor() const
{
    auto *shape = qobject_cast<ShapeWidget *>(m_widget.data());
    // 0 is also the value of black, so a caller cannot tell a black brush from a widget without
    // one.
    return shape ? FromQColor(shape->brushColor()) : 0;
}

void WidgetEntry::setBrushColor(ColorValue color)
{
    if (auto *shape = qobject_cast<ShapeWidget *>(m_widget.data()))
        shape->setBrushColor(ToQColor(color));
}

ColorValue WidgetEntry::penColor() const
{
    auto *shape = qobject_cast<ShapeWidget *>(m_widget.data());
    return shape ? FromQColor(shape->penColor()) : 0;
}

void WidgetEntry::setPenColor(ColorValue color)
{
    if (auto *shape = qobject_cast<ShapeWidget *>(m_widget.data()))
        shape->setPenColor(ToQColor(color));
}

void AddWidgetEntries(SettingsEntryList &list, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        list.emplace<WidgetEntry>(w);
}
