#pragma once
// A group of radio buttons with one item index, like a list whose items are
// shown as buttons: a frame (QGroupBox) whose buttons belong to one
// QButtonGroup.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);
    RadioGroup(const QString &title, const QStringList &items, QWidget *parent = nullptr);

    QStringList items() const;
    // Replaces the buttons; no item is checked afterwards.
    void setItems(const QStringList &items);

    // The checked item, -1 when none.
    int itemIndex() const;
    // -1 unchecks every button; an index outside the items is ignored.
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
    QVBoxLayout *m_layout;
};
