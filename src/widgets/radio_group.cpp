/*
 * Presents a list of strings as radio buttons and maps the checked one to an index. setItems
 * numbers the buttons from 0 without gaps, and the other methods rely on those ids. User clicks
 * and setItemIndex both reach itemIndexChanged through the button group's toggle signal.
 */
#include "widgets/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this)), m_layout(new QVBoxLayout(this))
{
    // Moving from item 0 to item 2 toggles two buttons; only the one switched on is reported, so
    // listeners get a single signal with 2.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit itemIndexChanged(id);
    });
}

RadioGroup::RadioGroup(const QString &title, const QStringList &items, QWidget *parent) : RadioGroup(parent)
{
    setTitle(title);
    setItems(items);
}

QStringList RadioGroup::items() const
{
    QStringList list;
    // The first id without a button ends the list.
    for (int i = 0; m_group->button(i); ++i)
        list.push_back(m_group->button(i)->text());
    return list;
}

void RadioGroup::setItems(const QStringList &items)
{
    // buttons() returns a copy of the list, so removing while looping is fine. Deleting a button
    // also takes it out of the layout.
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        m_group->addButton(button, i);
        m_layout->addWidget(button);
    }
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index == -1) {
        if (QAbstractButton *checked = m_group->checkedButton()) {
            // An exclusive group refuses to uncheck its last checked button.
            m_group->setExclusive(false);
            // This toggle is an "off", so clearing the choice sends no itemIndexChanged.
            checked->setChecked(false);
            m_group->setExclusive(true);
        }
        return;
    }
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}
