/*
 * Builds three dialogs over a list of variable names and hands the result back as names, without
 * touching the data itself. The list widgets hold the working state: chosen(), order() and
 * selectedName() read it from them on demand. In the delete dialog the left list is derived,
 * rebuilt after a move as the given names minus those in the right list. The order dialog
 * rearranges its one list in place, and the find dialog only moves the selection to the first name
 * that starts with the typed text.
 */
#include "ui/data/variable_dlgs.h"

#include "widgets/dialog_helpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Connects Cancel only. Each dialog connects accepted itself, because the delete dialog must ask
// its question before it may close.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

// ---- Delete Variables -------------------------------------------------------------

TDelVarDlg::TDelVarDlg(const QStringList &names, QWidget *parent) : QDialog(parent), m_names(names)
{
    setObjectName(QStringLiteral("DelVarDlg"));
    setWindowTitle(QStringLiteral("Delete Variables"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("&Variable list:")));
    ListVar = new QListWidget;
    ListVar->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(ListVar);
    CheckBox1 = new QCheckBox(QStringLiteral("&Sorted"));
    left->addWidget(CheckBox1);
    lists->addLayout(left);
    MoveButton = new QPushButton(QStringLiteral(">"));
    // Push buttons in a QDialog are auto-default, so Enter could press this one instead of OK.
    MoveButton->setAutoDefault(false);
    lists->addWidget(MoveButton);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Variables to &delete:")));
    DeleteVarList = new QListWidget;
    DeleteVarList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(DeleteVarList);
    lists->addLayout(right);
    layout->addLayout(lists);
    QDialogButtonBox *box = okCancel(this);
    connect(box, &QDialogButtonBox::accepted, this, &TDelVarDlg::OKBtnClick);
    layout->addWidget(box);
    connect(MoveButton, &QPushButton::clicked, this, &TDelVarDlg::MoveButtonClick);
    ConnectMoveLists(MoveButton, ListVar, DeleteVarList, [this] { MoveButtonClick(); });
    connect(CheckBox1, &QCheckBox::toggled, this, &TDelVarDlg::ResetVarList);
    // First fill. It must come after CheckBox1 and DeleteVarList exist, since both are read.
    ResetVarList();
}

// Starts from m_names each time, so unchecking Sorted brings back the caller's order. With c, a, b
// given and a already chosen, the list shows c, b, or b, c when sorted. Names are compared by
// exact text, and the refill drops the selection.
void TDelVarDlg::ResetVarList()
{
    QStringList names = m_names;
    if (CheckBox1->isChecked())
        names.sort();
    const QStringList taken = chosen();
    ListVar->clear();
    for (const QString &name : names)
        if (!taken.contains(name))
            ListVar->addItem(name);
}

// Names come in the order they were moved over, whatever the Sorted box says.
QStringList TDelVarDlg::chosen() const
{
    QStringList names;
    for (int i = 0; i < DeleteVarList->count(); ++i)
        names << DeleteVarList->item(i)->text();
    return names;
}

void TDelVarDlg::MoveButtonClick()
{
    // The button's caption is the only record of the direction: ">" adds to the delete list,
    // anything else takes back.
    if (MoveButton->text() == QLatin1String(">")) {
        // Only copies the names; the originals leave ListVar in the rebuild below.
        for (int i = 0; i < ListVar->count(); ++i)
            if (ListVar->item(i)->isSelected())
                DeleteVarList->addItem(ListVar->item(i)->text());
    } else {
        // Runs from the end because takeItem shifts the later rows up. With rows 1 and 2 selected,
        // a forward loop would take row 1, find the other item now at row 1 and pass it by.
        // takeItem also gives up ownership, hence the delete.
        for (int i = DeleteVarList->count() - 1; i >= 0; --i)
            if (DeleteVarList->item(i)->isSelected())
                delete DeleteVarList->takeItem(i);
    }
    ResetVarList();
}

// An empty delete list is accepted without a question, so the caller must expect chosen() to be
// empty.
void TDelVarDlg::OKBtnClick()
{
    // No keeps the dialog open.
    if (DeleteVarList->count() > 0 && confirm && !confirm())
        return;
    accept();
}

// ---- Variable order ----------------------------------------------------------------

TVarOrderDlg::TVarOrderDlg(const QStringList &names, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VarOrderDlg"));
    setWindowTitle(QStringLiteral("Variable order"));
    setMinimumSize(270, 400);
    auto *layout = new QHBoxLayout(this);
    ListOfCharts = new QListWidget;
    ListOfCharts->addItems(names);
    ListOfCharts->setDragDropMode(QAbstractItemView::InternalMove);
    // A drag has to move the item; a copy would put the same name into order() twice.
    ListOfCharts->setDefaultDropAction(Qt::MoveAction);
    layout->addWidget(ListOfCharts);
    auto *panel = new QVBoxLayout;
    auto *up = new QToolButton;
    up->setArrowType(Qt::UpArrow);
    // Holding the arrow repeats the click, every 30 ms here and every 35 ms for the down arrow.
    up->setAutoRepeat(true);
    up->setAutoRepeatInterval(30);
    auto *down = new QToolButton;
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    down->setAutoRepeatInterval(35);
    panel->addWidget(up);
    panel->addWidget(down);
    panel->addStretch();
    QDialogButtonBox *box = okCancel(this);
    box->setOrientation(Qt::Vertical);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    panel->addWidget(box);
    layout->addLayout(panel);
    connect(up, &QToolButton::clicked, this, &TVarOrderDlg::UpClick);
    connect(down, &QToolButton::clicked, this, &TVarOrderDlg::DownClick);
}

// Read from the widget because a drag changes the order without calling any method of this class.
QStringList TVarOrderDlg::order() const
{
    QStringList names;
    for (int i = 0; i < ListOfCharts->count(); ++i)
        names << ListOfCharts->item(i)->text();
    return names;
}

void TVarOrderDlg::UpClick()
{
    const int row = ListOfCharts->currentRow();
    // Covers the top row and also -1, which means no current item.
    if (row <= 0)
        return;
    // The item is taken out before the insert runs. In A, B, C with row 2, taking C leaves A, B,
    // and inserting at 1 gives A, C, B.
    ListOfCharts->insertItem(row - 1, ListOfCharts->takeItem(row));
    // Taking the item moved the current row elsewhere; setting it back lets a held arrow carry the
    // same item on.
    ListOfCharts->setCurrentRow(row - 1);
}

void TVarOrderDlg::DownClick()
{
    const int row = ListOfCharts->currentRow();
    if (row < 0 || row + 1 >= ListOfCharts->count())
        return;
    // row + 1 is the right place after the removal: in A, B, C with row 0, taking A leaves B, C,
    // and inserting at 1 gives B, A, C.
    ListOfCharts->insertItem(row + 1, ListOfCharts->takeItem(row));
    ListOfCharts->setCurrentRow(row + 1);
}

// ---- Find variable ----------------------------------------------------------------

TFindVariable::TFindVariable(const QStringList &names, QWidget *parent) : QDialog(parent), m_names(names)
{
    setObjectName(QStringLiteral("FindVariable"));
    setWindowTitle(QStringLiteral("Find variable"));
    auto *layout = new QVBoxLayout(this);
    Edit1 = new QLineEdit;
    layout->addWidget(Edit1);
    ListVar = new QListWidget;
    ListVar->addItems(names);
    layout->addWidget(ListVar);
    CheckBox1 = new QCheckBox(QStringLiteral("&Sorted"));
    layout->addWidget(CheckBox1);
    QDialogButtonBox *box = okCancel(this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(box);
    // Starts with nothing selected, so OK without a search returns an empty name.
    ListVar->clearSelection();
    ListVar->setCurrentRow(-1);
    // textEdited fires for typing only, not for the setText below. Otherwise clicking "Age" with
    // "Age2" above it would search again and select "Age2".
    connect(Edit1, &QLineEdit::textEdited, this, &TFindVariable::Edit1Change);
    connect(ListVar, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { Edit1->setText(item->text()); });
    connect(ListVar, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool sorted) {
        QStringList names = m_names;
        if (sorted)
            names.sort();
        ListVar->clear();
        ListVar->addItems(names);
        // The refill lost the selection, so the search is repeated and selects the first match in
        // the new order.
        Edit1Change(Edit1->text());
    });
    Edit1->setFocus();
}

// Ignores case and takes the first match from the top: "we" in Height, Weight, Weekday selects
// Weight. The old selection is dropped first, so a text without a match leaves selectedName()
// empty.
void TFindVariable::Edit1Change(const QString &text)
{
    ListVar->clearSelection();
    ListVar->setCurrentRow(-1);
    if (text.isEmpty()) {
        ListVar->scrollToTop();
        return;
    }
    for (int i = 0; i < ListVar->count(); ++i) {
        if (ListVar->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            ListVar->setCurrentRow(i);
            ListVar->scrollToItem(ListVar->item(i), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

QString TFindVariable::selectedName() const
{
    const QList<QListWidgetItem *> items = ListVar->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}
