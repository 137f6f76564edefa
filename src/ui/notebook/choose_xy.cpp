/*
 * Shows the chooser state kept in ChooserModel and turns clicks into calls on it. A move passes
 * the selected row numbers to the model, then showLists() refills the widgets from it, so the rows
 * on screen keep matching the model's lists. The captions of the X and Y buttons, set by the list
 * last clicked, decide whether a press adds or removes. ChooserTarget in the model remembers which
 * button a double click in VarList stands for. Each time the dialog is shown, FormActivate()
 * rebuilds the type filter and the variable list.
 */
#include "ui/notebook/choose_xy.h"

#include "data/variable_info.h"
#include "analysis/chooser_model.h"
#include "core/shell_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor does not set this pointer; the code that creates the dialog has to.
TChooseXY *ChooseXY = nullptr;

namespace {

// Walks the rows so that the result is in ascending order, which selectedItems() does not promise.
QList<int> selectedRows(const QListWidget *list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// Updates are off during the refill to avoid repainting in between. Clearing also drops the
// selection and the current item, so callers that need one must select it again.
void fillList(QListWidget *list, const QStringList &names)
{
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(names);
    list->setUpdatesEnabled(true);
}

// The row of the current item when it is selected, else -1.
int selectedCurrentRow(const QListWidget *list)
{
    // With extended selection the current item need not be selected: a Ctrl+click can deselect it
    // and leave it current.
    const QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? list->row(item) : -1;
}

QString currentName(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    return item ? item->text() : QString();
}

// Touches the current item only; other selected rows stay as they are.
void clearCurrentSelection(QListWidget *list)
{
    if (QListWidgetItem *item = list->currentItem())
        item->setSelected(false);
}

} // namespace

void FillVariableListBox(int kind, QListWidget *listBox, bool sorted)
{
    const bool visible = listBox->isVisible();
    listBox->hide();
    fillList(listBox, VariableListNames(kind, sorted));
    listBox->setVisible(visible);
}

void FillVarTypeFilterCombo(QComboBox *combo)
{
    // Must be read before the combo is cleared, since it decides which entry is selected again.
    const QString previous = combo->currentText();
    const QStringList items = VarTypeFilterItems();
    // Keeps the clearing and refilling from being reported as a change of filter by the user.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(VarTypeFilterSelection(items, previous));
}

TChooseXY::TChooseXY(QWidget *parent)
    : QDialog(parent), ListType(new QComboBox(this)), VarList(new QListWidget(this)),
      VarSorted(new QCheckBox(QStringLiteral("&Sorted"), this)), IndepList(new QListWidget(this)),
      DepList(new QListWidget(this)), WeightVarName(new QLineEdit(this)),
      IncludeBtn(new QPushButton(QStringLiteral(">"), this)), IncdepBtn(new QPushButton(QStringLiteral(">"), this)),
      PutWeight(new QPushButton(QStringLiteral(">"), this)), OKBtn(new QPushButton(QStringLiteral("OK"), this)),
      CancelBtn(new QPushButton(QStringLiteral("Cancel"), this)),
      HelpBtn(new QPushButton(QStringLiteral("&Help"), this)),
      ClearVariables(new QPushButton(QStringLiteral("&Clear"), this)),
      BitBtn1(new QPushButton(QStringLiteral("&Exchange"), this)), Panel1(new QLabel(this))
{
    setObjectName(QStringLiteral("ChooseXY"));
    setWindowTitle(QStringLiteral("Choices Dialog"));
    setModal(true);
    for (QListWidget *list : {VarList, IndepList, DepList})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The weight is changed through the model only; the box just displays it.
    WeightVarName->setReadOnly(true);
    Panel1->setFrameShape(QFrame::StyledPanel);
    ListType->setObjectName(QStringLiteral("ListType"));
    VarList->setObjectName(QStringLiteral("VarList"));
    IndepList->setObjectName(QStringLiteral("IndepList"));
    DepList->setObjectName(QStringLiteral("DepList"));
    WeightVarName->setObjectName(QStringLiteral("WeightVarName"));

    auto *typeLabel = new QLabel(QStringLiteral("&Variable list:"), this);
    typeLabel->setBuddy(ListType);
    auto *xLabel = new QLabel(QStringLiteral("&Independent:"), this);
    xLabel->setBuddy(IndepList);
    auto *yLabel = new QLabel(QStringLiteral("&Dependent:"), this);
    yLabel->setBuddy(DepList);

    auto *grid = new QGridLayout;
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(ListType, 1, 0);
    grid->addWidget(VarList, 2, 0, 5, 1);
    grid->addWidget(VarSorted, 7, 0);
    grid->addWidget(IncludeBtn, 2, 1);
    grid->addWidget(xLabel, 1, 2);
    grid->addWidget(IndepList, 2, 2);
    grid->addWidget(IncdepBtn, 4, 1);
    grid->addWidget(yLabel, 3, 2);
    grid->addWidget(DepList, 4, 2);
    grid->addWidget(PutWeight, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Integer weight:"), this), 5, 2);
    grid->addWidget(WeightVarName, 6, 2);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {OKBtn, CancelBtn, HelpBtn, ClearVariables, BitBtn1})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 3, 5, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Panel1);
    OKBtn->setDefault(true);

    // Index changes made by the dialog itself are skipped while m_filling is set; only the user's
    // choice refreshes the list here.
    connect(ListType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            ListTypeChange();
    });
    connect(VarList, &QListWidget::itemClicked, this, &TChooseXY::VarListClick);
    connect(IndepList, &QListWidget::itemClicked, this, &TChooseXY::IndepListClick);
    connect(DepList, &QListWidget::itemClicked, this, &TChooseXY::DepListClick);
    connect(IncludeBtn, &QPushButton::clicked, this, &TChooseXY::IncDepBntClick);
    // Shares the button's slot. The first click of a double click has already run IndepListClick
    // and set the caption to "<", so the double click removes the name.
    connect(IndepList, &QListWidget::itemDoubleClicked, this, &TChooseXY::IncDepBntClick);
    connect(IncdepBtn, &QPushButton::clicked, this, &TChooseXY::IncDepBtnClick);
    connect(DepList, &QListWidget::itemDoubleClicked, this, &TChooseXY::IncDepBtnClick);
    connect(PutWeight, &QPushButton::clicked, this, &TChooseXY::PutWeightClick);
    connect(VarList, &QListWidget::itemDoubleClicked, this, &TChooseXY::VarListDblClick);
    connect(VarSorted, &QCheckBox::clicked, this, &TChooseXY::VarSortedClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TChooseXY::SpeedButton1Click);
    connect(ClearVariables, &QPushButton::clicked, this, &TChooseXY::ClearVariablesClick);
    connect(OKBtn, &QPushButton::clicked, this, &TChooseXY::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // QLineEdit has no double-click signal, so eventFilter() catches the event.
    WeightVarName->installEventFilter(this);

    // FormCreate: the filter starts on "All".
    m_filling = true;
    FillVarTypeFilterCombo(ListType);
    ListType->setCurrentIndex(0);
    m_filling = false;
}

// The state is shared and not owned by the dialog, so it outlives a closing of the dialog. A const
// method may still hand it out for changing.
ChooserModel &TChooseXY::Chooser() const
{
    return TheChooser();
}

// Copies in one direction, from model to widgets, and must follow every change of the model. The
// weight button's caption comes from the model, unlike those of the X and Y buttons, which the
// click handlers set.
void TChooseXY::showLists()
{
    const ChooserModel &c = Chooser();
    fillList(VarList, c.VarList);
    fillList(IndepList, c.IndepList);
    fillList(DepList, c.DepList);
    WeightVarName->setText(c.WeightVarName);
    PutWeight->setText(c.weightButtonRemoves() ? QStringLiteral("<") : QStringLiteral(">"));
}

// An empty name or one that is no field of the data clears the panel.
void TChooseXY::showDescription(const QString &name)
{
    const int field = name.isEmpty() ? -1 : FieldIndexOf(name);
    Panel1->setText(field < 0 ? QString() : QStringLiteral(" ") + VarInfoList.at(field).Description);
}

// Rows outside the list, such as -1, are ignored. Selecting by code sends no itemClicked, so the
// button captions stay and a repeated press goes on moving names in the same direction.
void TChooseXY::selectRow(QListWidget *list, int row)
{
    if (row < 0 || row >= list->count())
        return;
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TChooseXY::RefreshChooserVarList()
{
    ChooserModel &c = Chooser();
    // An empty combo reports -1, which becomes entry 0. Here the widgets are the source: filter
    // and sorting go into the model before it rebuilds its list.
    c.ListTypeIndex = qMax(0, ListType->currentIndex());
    c.VarSorted = VarSorted->isChecked();
    c.RefreshChooserVarList();
    showLists();
}

void TChooseXY::MarkActiveChooserButton()
{
    const int target = Chooser().ChooserTarget;
    const QList<QPushButton *> buttons = {IncludeBtn, IncdepBtn, PutWeight};
    for (int i = 0; i < buttons.size(); ++i) {
        QFont font = buttons.at(i)->font();
        // Targets count from 1 and the buttons from 0: target 2 gives IncdepBtn, at i = 1, the
        // 10-point font and the other two 8.
        font.setPointSize(target == i + 1 ? 10 : 8);
        buttons.at(i)->setFont(font);
    }
}

void TChooseXY::ClearVariablesClick()
{
    Chooser().ClearVariablesClick();
    showLists();
}

// Refills the filter first, because the refresh reads its index. The target goes back to X, so a
// double click in VarList adds to X until another button is used.
void TChooseXY::FormActivate()
{
    m_filling = true;
    FillVarTypeFilterCombo(ListType);
    m_filling = false;
    RefreshChooserVarList();
    Chooser().ChooserTarget = 1;
    MarkActiveChooserButton();
    const QString set = ViewedSetName();
    if (!set.isEmpty()) {
        const int entry = ListType->findText(set);
        if (entry >= 0) {
            // The signal is held back and the refresh called directly, so it runs exactly once,
            // even if the entry was already the current one and no signal would come.
            m_filling = true;
            ListType->setCurrentIndex(entry);
            m_filling = false;
            RefreshChooserVarList();
        }
    }
}

bool TChooseXY::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == WeightVarName && event->type() == QEvent::MouseButtonDblClick) {
        PutWeightClick();
        // Consumes the event, so the edit box does not also select a word.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TChooseXY::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// A click here makes both buttons add. The current items of the other lists are deselected so that
// the selection shows where the next move starts.
void TChooseXY::VarListClick()
{
    clearCurrentSelection(DepList);
    clearCurrentSelection(IndepList);
    IncludeBtn->setEnabled(true);
    IncludeBtn->setText(QStringLiteral(">"));
    IncdepBtn->setEnabled(true);
    IncdepBtn->setText(QStringLiteral(">"));
    PutWeight->setEnabled(true);
    showDescription(currentName(VarList));
}

void TChooseXY::IndepListClick()
{
    clearCurrentSelection(VarList);
    clearCurrentSelection(DepList);
    IncludeBtn->setEnabled(true);
    IncludeBtn->setText(QStringLiteral("<"));
    // A name in X cannot go straight to Y; it has to return to VarList first.
    IncdepBtn->setEnabled(false);
    // From this list the weight button can only take the present weight away, so it is enabled
    // only when it would do that.
    PutWeight->setEnabled(Chooser().weightButtonRemoves());
    showDescription(currentName(IndepList));
}

// The mirror of IndepListClick: the Y button removes and the X button is off.
void TChooseXY::DepListClick()
{
    clearCurrentSelection(VarList);
    clearCurrentSelection(IndepList);
    IncdepBtn->setEnabled(true);
    IncdepBtn->setText(QStringLiteral("<"));
    IncludeBtn->setEnabled(false);
    PutWeight->setEnabled(Chooser().weightButtonRemoves());
    showDescription(currentName(DepList));
}

void TChooseXY::includeInto(int target)
{
    const ChosenList which = target == 1 ? ChosenList::X : ChosenList::Y;
    // The selected rows are read before showLists() clears them. The model returns the row to
    // select next; a negative one leaves the panel blank.
    const int row = Chooser().IncludeItems(which, selectedRows(VarList));
    showLists();
    selectRow(VarList, row);
    showDescription(row >= 0 ? currentName(VarList) : QString());
}

void TChooseXY::excludeFrom(int target)
{
    const ChosenList which = target == 1 ? ChosenList::X : ChosenList::Y;
    // The widget and the model list must be chosen by the same target, since the row numbers of
    // one index the other.
    QListWidget *list = target == 1 ? IndepList : DepList;
    const int row = Chooser().ExcludeItems(which, selectedRows(list));
    showLists();
    selectRow(list, row);
    showDescription(row >= 0 ? currentName(list) : QString());
}

void TChooseXY::IncDepBntClick()
{
    if (IncludeBtn->text() == QLatin1String(">"))
        includeInto(1);
    else
        excludeFrom(1);
    // Set after adding and removing alike, so the next double click in VarList adds to X.
    Chooser().ChooserTarget = 1;
    MarkActiveChooserButton();
}

// The Y counterpart of IncDepBntClick; the two names differ only in the order of two letters.
void TChooseXY::IncDepBtnClick()
{
    if (IncdepBtn->text() == QLatin1String(">"))
        includeInto(2);
    else
        excludeFrom(2);
    Chooser().ChooserTarget = 2;
    MarkActiveChooserButton();
}

void TChooseXY::ExDepBtnClick()
{
    excludeFrom(2);
}

void TChooseXY::PutWeightClick()
{
    // There is one weight, so only the current row counts, however many are selected; -1 says that
    // none is. ChooserTarget is not set here: the fonts below follow whatever the model holds.
    Chooser().PutWeight(selectedCurrentRow(VarList));
    showLists();
    MarkActiveChooserButton();
    showDescription(Chooser().WeightVarName);
}

// Repeats the last used button. The click before it has set the X and Y captions to ">", so cases
// 1 and 2 add.
void TChooseXY::VarListDblClick()
{
    switch (Chooser().ChooserTarget) {
    case 1:
        IncDepBntClick();
        break;
    case 2:
        IncDepBtnClick();
        break;
    default:
        PutWeightClick();
        break;
    }
}

void TChooseXY::VarSortedClick()
{
    // Passes on only the sort flag; the filter entry stays as the model has it.
    Chooser().SetSorted(VarSorted->isChecked());
    showLists();
}

void TChooseXY::ListTypeChange()
{
    RefreshChooserVarList();
}

void TChooseXY::SpeedButton1Click()
{
    Chooser().Exchange();
    // The X and Y buttons keep the captions of the last click; only the lists and the weight are
    // shown anew.
    showLists();
}

// Counts and positions are brought up to date before accept(), so they are ready when the dialog
// returns. Cancel goes straight to reject() and skips both calls.
void TChooseXY::OKBtnClick()
{
    UpdateSelectionCounts();
    ResolveChosenPositions();
    accept();
}
