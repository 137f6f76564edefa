/*
 * Builds three dialogs in which variables move between a left and a right list. A TwoListModel
 * holds both lists and the direction of the next move; TwoListBinding passes presses and double
 * clicks to it and refills the widgets from it after a move, so the widgets own nothing but the
 * selection. TSelectVar and TJoinMatch ask their model before they accept, while TFindDupDlg
 * accepts whatever is chosen. TJoinMatch runs TSelectVar on a copy of its second model and takes
 * that copy back on OK.
 */
#include "ui/data/append_dlgs.h"

#include "analysis/chooser_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QListWidget *newList(const char *objectName)
{
    auto *list = new QListWidget;
    list->setObjectName(QLatin1String(objectName));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QVBoxLayout *labelled(const QString &caption, QListWidget *list)
{
    auto *column = new QVBoxLayout;
    auto *label = new QLabel(caption);
    // The buddy lets the & shortcut in the caption move the focus to the list.
    label->setBuddy(list);
    column->addWidget(label);
    column->addWidget(list);
    return column;
}

QPushButton *moveButton()
{
    auto *button = new QPushButton(QStringLiteral(">"));
    button->setObjectName(QStringLiteral("IncludeBtn"));
    // With auto-default on, Enter would press this button whenever it had the focus, instead of
    // OK.
    button->setAutoDefault(false);
    button->setFixedWidth(40);
    return button;
}

QDialogButtonBox *buttons(QDialog *dialog, bool help)
{
    auto flags = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    if (help)
        flags |= QDialogButtonBox::Help;
    auto *box = new QDialogButtonBox(flags);
    // Only Cancel is wired here. OK is left to the dialogs, since two of them test the choice
    // before accepting.
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

// ---- The two lists ---------------------------------------------------------------------

TwoListBinding::TwoListBinding(TwoListModel &model, QListWidget *left, QListWidget *right, QPushButton *button,
                               QObject *parent)
    : QObject(parent), m_model(model), m_left(left), m_right(right), m_button(button)
{
    // A press makes this list the source of the next move: the model turns its direction, the
    // other list loses its selection and the caption follows.
    connect(left, &QListWidget::itemPressed, this, [this] {
        m_model.clickLeft();
        m_right->clearSelection();
        m_button->setText(m_model.buttonCaption());
    });
    connect(right, &QListWidget::itemPressed, this, [this] {
        m_model.clickRight();
        m_left->clearSelection();
        m_button->setText(m_model.buttonCaption());
    });
    // The direction is set again before moving, so the double-clicked row leaves this list
    // whichever way the button pointed.
    connect(left, &QListWidget::itemDoubleClicked, this, [this] {
        m_model.clickLeft();
        moveSelected();
    });
    connect(right, &QListWidget::itemDoubleClicked, this, [this] {
        m_model.clickRight();
        moveSelected();
    });
    connect(button, &QPushButton::clicked, this, &TwoListBinding::moveSelected);
    show();
}

void TwoListBinding::show()
{
    m_left->clear();
    m_left->addItems(m_model.left());
    m_right->clear();
    m_right->addItems(m_model.right());
    m_button->setText(m_model.buttonCaption());
}

void TwoListBinding::moveSelected()
{
    // The source list is picked before the move, and the same widget gets the new selection
    // afterwards.
    QListWidget *from = m_model.including() ? m_left : m_right;
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected())
            rows << i;
    // Widget rows serve as indexes into the model's list, which holds because show() adds the
    // items in model order. The model answers with the row to select next in the source list,
    // negative for none. That row is applied after show(), which clears both widgets and any
    // selection with them.
    const int select = m_model.move(rows);
    show();
    if (select >= 0) {
        from->setCurrentRow(select);
        from->item(select)->setSelected(true);
    }
}

// ---- Select variables ---------------------------------------------------------------------

TSelectVar::TSelectVar(const TwoListModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("SelectVar"));
    setWindowTitle(QStringLiteral("Select variables"));
    ListBox1 = newList("ListBox1");
    VarToAdd = newList("VarToAdd");
    IncludeBtn = moveButton();
    auto *lists = new QHBoxLayout;
    lists->addLayout(labelled(QStringLiteral("&New variables:"), ListBox1));
    lists->addWidget(IncludeBtn);
    lists->addLayout(labelled(QStringLiteral("&Variables to add:"), VarToAdd));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    QDialogButtonBox *box = buttons(this, true);
    connect(box, &QDialogButtonBox::accepted, this, &TSelectVar::OKBtnClick);
    layout->addWidget(box);
    // The binding refers to m_model, the dialog's own copy, so moves made here reach the caller
    // only through model().
    m_binding = new TwoListBinding(m_model, ListBox1, VarToAdd, IncludeBtn, this);
}

void TSelectVar::OKBtnClick()
{
    if (!m_model.acceptable()) {
        QApplication::beep();
        return;
    }
    accept();
}

// ---- Append variables ------------------------------------------------------------------------

TJoinMatch::TJoinMatch(const QStringList &common, const QStringList &toAdd, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("JoinMatch"));
    setWindowTitle(QStringLiteral("Append variables"));
    // Keys start out empty, while the variables to add all start on the right. A user who never
    // opens "Select variables" therefore adds every one of them, and narrowed() stays false.
    m_keys.setLists(common, {});
    m_select.setLists({}, toAdd);
    ListBox1 = newList("ListBox1");
    ListBox2 = newList("ListBox2");
    IncludeBtn = moveButton();
    BitBtn1 = new QPushButton(QStringLiteral("&Select"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto *lists = new QHBoxLayout;
    lists->addLayout(labelled(QStringLiteral("&Common variables:"), ListBox1));
    lists->addWidget(IncludeBtn);
    lists->addLayout(labelled(QStringLiteral("&Key variables:"), ListBox2));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    QDialogButtonBox *box = buttons(this, true);
    box->addButton(BitBtn1, QDialogButtonBox::ActionRole);
    connect(box, &QDialogButtonBox::accepted, this, &TJoinMatch::OKBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TJoinMatch::BitBtn1Click);
    layout->addWidget(box);
    m_binding = new TwoListBinding(m_keys, ListBox1, ListBox2, IncludeBtn, this);
}

void TJoinMatch::OKBtnClick()
{
    if (!m_keys.acceptable()) {
        QApplication::beep();
        return;
    }
    accept();
}

void TJoinMatch::BitBtn1Click()
{
    TSelectVar dialog(m_select, this);
    // The dialog changes its own copy of m_select, so Cancel has nothing to undo.
    const int result = execSelect ? execSelect(dialog) : dialog.exec();
    if (result == QDialog::Accepted)
        m_select = dialog.model();
}

// ---- Find duplicates ----------------------------------------------------------------------

TFindDupDlg::TFindDupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDupDlg"));
    setWindowTitle(QStringLiteral("Find duplicates"));
    ListType = new QComboBox;
    ListType->setObjectName(QStringLiteral("ListType"));
    QStringList items = VarTypeFilterItems();
    // Only the wording changes; the entry keeps its index, which ListTypeChange passes on as the
    // kind. The size test avoids indexing past a shorter list.
    if (items.size() > 2)
        items[2] = QStringLiteral("Strings/Memo");
    ListType->addItems(items);
    VarList = newList("VarList");
    IndepList = newList("IndepList");
    VarSorted = new QCheckBox(QStringLiteral("&Sorted"));
    VarSorted->setObjectName(QStringLiteral("VarSorted"));
    VarSorted->setChecked(true);
    IncludeBtn = moveButton();
    auto *left = labelled(QStringLiteral("&Variable list:"), VarList);
    left->insertWidget(0, ListType);
    left->addWidget(VarSorted);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left);
    lists->addWidget(IncludeBtn);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Key variables:")));
    right->addWidget(IndepList);
    lists->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    QDialogButtonBox *box = buttons(this, false);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(box);
    m_binding = new TwoListBinding(m_model, VarList, IndepList, IncludeBtn, this);
    // Connected after the items and the binding are in place, because filling an empty combo box
    // changes its index and would run ListTypeChange while m_binding is not yet set.
    connect(ListType, &QComboBox::currentIndexChanged, this, &TFindDupDlg::ListTypeChange);
    // Only the order changes, so the names are not fetched again.
    connect(VarSorted, &QCheckBox::toggled, this, [this](bool sorted) {
        m_model.setLeftSorted(sorted);
        m_binding->show();
    });
    ListType->setCurrentIndex(0);
    // Entry 0 is already current after the items were added, so setCurrentIndex(0) sends no signal
    // and the first fill needs this direct call.
    ListTypeChange();
}

void TFindDupDlg::ListTypeChange()
{
    // A combo box without a current entry reports -1, which counts as kind 0.
    const int kind = std::max(0, ListType->currentIndex());
    m_model.setLeftSorted(VarSorted->isChecked());
    m_model.setFileOrder(VariableListNames(kind, false));
    m_binding->show();
}
