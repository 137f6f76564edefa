/*
 * Holds the dialogs that edit named sets of variables and choose the case-label variable. In
 * TSetOfVariables the data lives in m_editor: a button changes the editor, then fillSetNames() and
 * showMembers() rebuild the widgets from it, so the widgets are a view and not the source. Both
 * list dialogs get variable names by calling m_names with the row of the type filter and the sort
 * flag. The caption of MoveButton is also state, since it tells MoveButtonClick() what to do.
 * TSetNameDlg supplies the name for adding and renaming.
 */
#include "ui/data/set_dlgs.h"

#include "widgets/dialog_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Walks the rows from top to bottom, so the names come in list order and not in the order they
// were clicked.
QStringList selectedTexts(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            names << list->item(i)->text();
    return names;
}

QList<int> selectedRows(const QListWidget *list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// The position of each entry is the kind passed to m_names, "All" being 0 and "Boolean" 4, so the
// order here is fixed.
QStringList typeItems()
{
    return {QStringLiteral("All"), QStringLiteral("Numeric"), QStringLiteral("Strings"), QStringLiteral("Date"),
            QStringLiteral("Boolean")};
}

}  // namespace

// ---- TSetNameDlg ----------------------------------------------------------------

TSetNameDlg::TSetNameDlg(const QString &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetNameDlg"));
    setWindowTitle(QStringLiteral("Add new set"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Set name:"));
    NewSetName = new QLineEdit(current);
    NewSetName->setObjectName(QStringLiteral("NewSetName"));
    // Setting the limit also cuts a longer name already passed in through current.
    NewSetName->setMaxLength(kMaxSetNameLength);
    label->setBuddy(NewSetName);
    row->addWidget(label);
    row->addWidget(NewSetName);
    layout->addLayout(row);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    OKBtn = box->button(QDialogButtonBox::Ok);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    // A blank name would be lost when the set file is read again.
    const auto check = [this] { OKBtn->setEnabled(!NewSetName->text().trimmed().isEmpty()); };
    connect(NewSetName, &QLineEdit::textChanged, this, check);
    // The text given to the constructor came before the connection, so the first state of OK is
    // set by hand: disabled for a new set, enabled when renaming a set with a non-blank name.
    check();
}

// ---- TSetOfVariables --------------------------------------------------------------

TSetOfVariables::TSetOfVariables(VariableSetsEditor editor, VariableNamesOfKind names, QWidget *parent)
    : QDialog(parent), m_editor(std::move(editor)), m_names(std::move(names))
{
    setObjectName(QStringLiteral("SetOfVariables"));
    setWindowTitle(QStringLiteral("Define set of variables"));
    // Most widgets below are created without a parent. The layouts pass them to the dialog or the
    // group box, which then deletes them.
    auto *layout = new QVBoxLayout(this);

    auto *group = new QGroupBox(QStringLiteral("Current set"));
    auto *gl = new QHBoxLayout(group);
    CurrentSet = new QComboBox;
    CurrentSet->setObjectName(QStringLiteral("CurrentSet"));
    gl->addWidget(CurrentSet, 1);
    AddBtn = new QPushButton(QStringLiteral("&Add"));
    DeleteBtn = new QPushButton(QStringLiteral("&Delete"));
    RenameBtn = new QPushButton(QStringLiteral("&Rename"));
    for (QPushButton *b : {AddBtn, DeleteBtn, RenameBtn}) {
        // Push buttons in a dialog are auto-default, so Enter could press one of these instead of
        // OK.
        b->setAutoDefault(false);
        gl->addWidget(b);
    }
    layout->addWidget(group);

    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    ListType = new QComboBox;
    ListType->setObjectName(QStringLiteral("ListType"));
    ListType->addItems(typeItems());
    left->addWidget(ListType);
    left->addWidget(new QLabel(QStringLiteral("&Variable list:")));
    ListVar = new QListWidget;
    ListVar->setObjectName(QStringLiteral("ListVar"));
    ListVar->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(ListVar);
    IsSorted = new QCheckBox(QStringLiteral("&Sorted"));
    left->addWidget(IsSorted);
    lists->addLayout(left);
    // MoveButtonClick() compares this caption: ">" adds to the set and any other text removes from
    // it. Changing the caption changes the action.
    MoveButton = new QPushButton(QStringLiteral(">"));
    MoveButton->setAutoDefault(false);
    lists->addWidget(MoveButton);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Variables in &set")));
    SetVarList = new QListWidget;
    SetVarList->setObjectName(QStringLiteral("SetVarList"));
    SetVarList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(SetVarList);
    auto *arrows = new QHBoxLayout;
    Up = new QPushButton(QStringLiteral("Up"));
    DN = new QPushButton(QStringLiteral("DN"));
    for (QPushButton *b : {Up, DN}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);  // so the member list keeps the focus
        arrows->addWidget(b);
    }
    right->addLayout(arrows);
    lists->addLayout(right);
    layout->addLayout(lists);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    connect(AddBtn, &QPushButton::clicked, this, &TSetOfVariables::AddClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TSetOfVariables::DeleteClick);
    connect(RenameBtn, &QPushButton::clicked, this, &TSetOfVariables::RenameClick);
    connect(MoveButton, &QPushButton::clicked, this, &TSetOfVariables::MoveButtonClick);
    connect(Up, &QPushButton::clicked, this, &TSetOfVariables::UpClick);
    connect(DN, &QPushButton::clicked, this, &TSetOfVariables::DNClick);
    // Connected after ListType was filled. Adding its first item changes the index from -1 to 0,
    // which would have run ResetVarList() before ListVar existed.
    connect(ListType, &QComboBox::currentIndexChanged, this, &TSetOfVariables::ResetVarList);
    connect(IsSorted, &QCheckBox::toggled, this, &TSetOfVariables::ResetVarList);
    // activated reports a choice by the user, not changes made in code. With currentIndexChanged,
    // the clear and refill in fillSetNames() would call select(-1) and select(0) on the editor and
    // lose its current set.
    connect(CurrentSet, &QComboBox::activated, this, &TSetOfVariables::CurrentSetChange);
    ConnectMoveLists(MoveButton, ListVar, SetVarList, [this] { MoveButtonClick(); });

    fillSetNames();
    showMembers();
}

void TSetOfVariables::fillSetNames()
{
    CurrentSet->clear();
    CurrentSet->addItems(m_editor.setNames());
    // Filling an empty combo box selects row 0 by itself, so the editor's own position is set
    // afterwards; -1 shows no set.
    CurrentSet->setCurrentIndex(m_editor.current());
    enableControls();
}

// AddBtn is left out on purpose of the list: with no set present, adding one is the way to enable
// the rest.
void TSetOfVariables::enableControls()
{
    const bool any = m_editor.current() >= 0;
    for (QWidget *w : std::initializer_list<QWidget *>{CurrentSet, DeleteBtn, RenameBtn, ListType, ListVar, IsSorted,
                                                       MoveButton, SetVarList, Up, DN})
        w->setEnabled(any);
}

// Clearing the list drops its selection, so callers that want one pass the rows to mark again.
// Rows outside the list are skipped because item() returns null for them. The variable list is
// rebuilt too, as what it offers goes through the editor.
void TSetOfVariables::showMembers(const QList<int> &selected)
{
    SetVarList->clear();
    SetVarList->addItems(m_editor.members());
    for (int r : selected)
        if (r >= 0 && r < SetVarList->count())
            SetVarList->item(r)->setSelected(true);
    ResetVarList();
}

// With no current set the list stays empty and m_names is not called.
void TSetOfVariables::ResetVarList()
{
    ListVar->clear();
    if (m_editor.current() < 0)
        return;
    ListVar->addItems(m_editor.available(m_names(ListType->currentIndex(), IsSorted->isChecked())));
}

void TSetOfVariables::CurrentSetChange(int index)
{
    m_editor.select(index);
    showMembers();
}

// The selected names are read before showMembers() clears both lists. Afterwards no row is
// selected in either of them.
void TSetOfVariables::MoveButtonClick()
{
    if (MoveButton->text() == QLatin1String(">"))
        m_editor.addMembers(selectedTexts(ListVar));
    else
        m_editor.removeMembers(selectedTexts(SetVarList));
    showMembers();
}

// Rows go in ascending, so choosing row 3 and then row 1 passes {1, 3}. The rows that moveUp
// returns become the new selection, ready for another click.
void TSetOfVariables::UpClick()
{
    showMembers(m_editor.moveUp(selectedRows(SetVarList)));
}

void TSetOfVariables::DNClick()
{
    showMembers(m_editor.moveDown(selectedRows(SetVarList)));
}

void TSetOfVariables::AddClick()
{
    std::optional<QString> name;
    if (askName) {
        name = askName({});
    } else {
        TSetNameDlg dialog({}, this);
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.NewSetName->text();
    }
    // Cancel and a name that addSet refuses both leave the widgets as they are.
    if (!name || !m_editor.addSet(*name))
        return;
    fillSetNames();
    showMembers();
}

void TSetOfVariables::RenameClick()
{
    // Without a current set there is no name to start from, and at() must not get a negative
    // index.
    if (m_editor.current() < 0)
        return;
    const QString current = m_editor.setNames().at(m_editor.current());
    std::optional<QString> name;
    if (askName) {
        name = askName(current);
    } else {
        TSetNameDlg dialog(current, this);
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.NewSetName->text();
    }
    if (!name || !m_editor.renameSet(*name))
        return;
    // A new name does not touch the members, so both variable lists keep their contents and
    // selection.
    fillSetNames();
}

void TSetOfVariables::DeleteClick()
{
    m_editor.deleteSet();
    // Comes first to show the set that is current after the deletion. If none is left,
    // enableControls() disables everything but AddBtn and showMembers() leaves both lists empty.
    fillSetNames();
    showMembers();
}

// ---- TRecordLabelDlg --------------------------------------------------------------

TRecordLabelDlg::TRecordLabelDlg(const QStringList &filterItems, VariableNamesOfKind names, const QString &current,
                                 QWidget *parent)
    : QDialog(parent), m_names(std::move(names))
{
    setObjectName(QStringLiteral("RecordLabelDlg"));
    setWindowTitle(QStringLiteral("Case Labels Selection"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    ListType = new QComboBox;
    ListType->setObjectName(QStringLiteral("ListType"));
    ListType->addItems(filterItems);
    left->addWidget(ListType);
    auto *listLabel = new QLabel(QStringLiteral("&Variables list:"));
    left->addWidget(listLabel);
    ListVar = new QListWidget;
    ListVar->setObjectName(QStringLiteral("ListVar"));
    listLabel->setBuddy(ListVar);
    left->addWidget(ListVar);
    CheckBox1 = new QCheckBox(QStringLiteral("&Sorted"));
    left->addWidget(CheckBox1);
    lists->addLayout(left);
    MoveButton = new QPushButton(QStringLiteral(">"));
    MoveButton->setAutoDefault(false);
    lists->addWidget(MoveButton);
    auto *right = new QVBoxLayout;
    auto *editLabel = new QLabel(QStringLiteral("&Case labels"));
    right->addWidget(editLabel);
    RecordLabel = new QLineEdit(current);
    RecordLabel->setObjectName(QStringLiteral("RecordLabel"));
    RecordLabel->setReadOnly(true);
    // A line edit has no signal for a mouse click, so eventFilter() watches for the press.
    RecordLabel->installEventFilter(this);
    editLabel->setBuddy(RecordLabel);
    right->addWidget(RecordLabel);
    right->addStretch();
    lists->addLayout(right);
    layout->addLayout(lists);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    connect(ListType, &QComboBox::currentIndexChanged, this, &TRecordLabelDlg::refill);
    connect(CheckBox1, &QCheckBox::toggled, this, &TRecordLabelDlg::refill);
    connect(MoveButton, &QPushButton::clicked, this, &TRecordLabelDlg::MoveButtonClick);
    // Pressing a name sets the button back to ">" after a click in the edit changed it.
    connect(ListVar, &QListWidget::itemPressed, this, [this] { MoveButton->setText(QStringLiteral(">")); });
    connect(ListVar, &QListWidget::itemDoubleClicked, this, [this] {
        MoveButton->setText(QStringLiteral(">"));
        MoveButtonClick();
    });
    refill();
}

// An empty type filter has index -1, which qMax turns into kind 0. The list ends with no current
// row and no selection, so a name counts as chosen after the user picks it.
void TRecordLabelDlg::refill()
{
    ListVar->clear();
    ListVar->addItems(m_names(qMax(0, ListType->currentIndex()), CheckBox1->isChecked()));
    ListVar->setCurrentRow(-1);
    ListVar->clearSelection();
}

bool TRecordLabelDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RecordLabel && event->type() == QEvent::MouseButtonPress && !RecordLabel->text().isEmpty()) {
        ListVar->clearSelection();
        MoveButton->setText(QStringLiteral("<"));
    }
    // The press is passed on, so the edit still handles it and takes the focus.
    return QDialog::eventFilter(watched, event);
}

void TRecordLabelDlg::MoveButtonClick()
{
    if (MoveButton->text() == QLatin1String(">")) {
        // ListVar keeps the default single selection, so there is at most one item and first() is
        // the chosen name.
        const QList<QListWidgetItem *> chosen = ListVar->selectedItems();
        // Nothing chosen empties the case label: listings use case numbers.
        RecordLabel->setText(chosen.isEmpty() ? QString() : chosen.first()->text());
    }
    // This also drops the selection: after ">" has set a name, pressing it again with nothing
    // newly chosen empties the edit.
    refill();
}

QString TRecordLabelDlg::caseLabel() const
{
    // "HOUSEHOLD_ID" gives "HOUSEHOLD_"; a text of 10 characters or fewer comes back whole, and an
    // empty one stays empty.
    return RecordLabel->text().left(10);
}
