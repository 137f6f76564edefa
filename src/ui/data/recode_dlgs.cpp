/*
 * Builds the recoding and aggregation dialogs in code and checks their input before letting them
 * close. The OK button leads to the dialog's own OKBtnClick, which calls accept() after its checks
 * pass, so an accepted dialog holds input that passed them. Callers then read the result from the
 * public widgets or from accessors such as spec(), target() and request(). TRecodeDlg also keeps a
 * history of recodings in the form settings. In TAggregateDlg the three lists work together: a
 * name moved to a chosen list leaves the variable list, which is rebuilt after each move.
 */
#include "ui/data/recode_dlgs.h"

#include "analysis/analysis_data.h"
#include "analysis/recodings.h"
#include "core/form_settings.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/script_options.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "widgets/dialog_helpers.h"
#include "widgets/widget_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Variable-name boxes take capitals, and digits and "_" after the first.
void upperNameBox(QLineEdit *box, int maxLength)
{
    box->setMaxLength(maxLength);
    // textEdited fires for the user's edits but not for setText(), so the correction below does
    // not call itself again, and names put in by the constructors are not filtered here. Typing
    // "1a_b" gives "A_B": the leading digit is dropped because the name is still empty, and the
    // rest is kept in capitals.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &typed) {
        QString name;
        for (QChar c : typed) {
            c = c.toUpper();
            const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (letter || (!name.isEmpty() && (digit || c == QLatin1Char('_'))))
                name += c;
        }
        if (name != typed) {
            // setText() moves the cursor to the end, so its place is saved and put back. It is
            // capped at the new length because dropped characters can make the name shorter than
            // the old position.
            const int at = box->cursorPosition();
            box->setText(name);
            box->setCursorPosition(qMin(at, int(name.size())));
        }
    });
}

// OK and Cancel under the dialog's controls; OK runs `ok`.
template <class Dialog>
void addButtons(Dialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    // Connected to OKBtnClick rather than accept(), so a failed check can leave the dialog open.
    // The dialog type must therefore offer an OKBtnClick that this template can reach.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->OKBtnClick(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// Offered when the settings hold no earlier recoding; it also shows the user the expected form.
const char *const kInitialRecode = "(1 = 2) (2 = 3) (ELSE = SYSMIS)";

} // namespace

std::function<QString(QWidget *, bool &)> ChooseAggregateFile = [](QWidget *parent, bool &legacy) {
    const QString packed = QStringLiteral("Project (*.kprj)");
    const QString old = QStringLiteral("Legacy project (*.kpj)");
    QString filter = packed;
    const QString file =
        QFileDialog::getSaveFileName(parent, QString(), QString(), packed + QStringLiteral(";;") + old, &filter);
    // The filter left selected in the dialog decides the kind, not the extension the user typed.
    // The comparison needs the same string that was passed in the filter list, hence the two
    // constants.
    legacy = filter == old;
    return file;
};

// ---- Value recoding ----------------------------------------------------------------

TRecodeDlg::TRecodeDlg(const QString &source, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRecodeDlg"));
    setWindowTitle(GetIntlString(615) + source);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    RecodeS = new QComboBox(this);
    RecodeS->setObjectName(QStringLiteral("RecodeS"));
    RecodeS->setEditable(true);
    RecodeS->setMinimumWidth(360);
    NewVar = new QLineEdit(this);
    NewVar->setObjectName(QStringLiteral("NewVar"));
    upperNameBox(NewVar, 10);
    form->addRow(QStringLiteral("Value recoding"), RecodeS);
    form->addRow(QStringLiteral("&Store in:"), NewVar);
    layout->addLayout(form);
    addButtons(this, layout);
    SettingsEntryList controls;
    // The entry list ties the combo box to its settings under the section "RECODE". Loading comes
    // before the count test below, so the sample recoding is added only when no history came back.
    AddWidgetEntries(controls, {RecodeS});
    LoadFormSettings(controls, QStringLiteral("RECODE"));
    if (RecodeS->count() == 0)
        RecodeS->addItem(QLatin1String(kInitialRecode));
    // A loaded history may come with an empty edit line; the first entry is then shown.
    if (RecodeS->currentText().isEmpty())
        RecodeS->setCurrentIndex(0);
    // The source is proposed as its own target, so accepting it unchanged names the existing
    // variable.
    NewVar->setText(source);
}

QString TRecodeDlg::spec() const
{
    return RecodeS->currentText().trimmed();
}

QString TRecodeDlg::target() const
{
    // Capitals are applied again here because the name set by the constructor has not passed
    // through the typing filter.
    return NewVar->text().trimmed().toUpper();
}

void TRecodeDlg::OKBtnClick()
{
    // The name and the syntax are checked before anything is stored, so a refused recoding enters
    // neither the history nor the settings.
    const QString name = target();
    if (!CheckVariableName(name) || !CheckRecodeSyntax(spec()))
        return;
    RecodeSpec parsed;
    // A result of 0 means the specification was parsed; any other number is appended to the error
    // message. The parsed form is dropped here, since spec() hands out the text.
    if (const int at = ParseRecodeSpec(spec(), parsed)) {
        ShowErrorMessage(GetIntlString(624) + QString::number(at));
        return;
    }
    // The history is updated before the save so that the recoding just typed is stored with it.
    AddToComboHistory(RecodeS, spec(), kMaxComboHistory);
    SettingsEntryList controls;
    AddWidgetEntries(controls, {RecodeS});
    try {
        SaveFormSettings(controls, QStringLiteral("RECODE"));
    } catch (const std::exception &e) {
        // A failed save is reported but does not stop the recoding: the dialog still goes on to
        // accept.
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    const DataSet &data = TheDataSet();
    // The position of the target among the open file's fields, or one past the last for a new
    // name. With five fields, a name found third gives 2 and an unknown name gives 5.
    NewVarPos = static_cast<int>(data.FieldListBox.indexOf(name));
    if (NewVarPos < 0)
        NewVarPos = static_cast<int>(data.FieldListBox.size());
    accept();
}

// ---- Numeric recoding -----------------------------------------------------------------

TNumRecodeDlg::TNumRecodeDlg(const QString &source, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNumRecodeDlg"));
    setWindowTitle(GetIntlString(610) + source);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    NewVarName = new QLineEdit(this);
    NewVarName->setObjectName(QStringLiteral("NewVarName"));
    upperNameBox(NewVarName, 10);
    NewVarName->setText(source);
    form->addRow(QStringLiteral("&Store in variable:"), NewVarName);
    layout->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral("First code"), this);
    auto *row = new QHBoxLayout(group);
    fvZero = new QRadioButton(QStringLiteral("&Zero"), group);
    fvZero->setObjectName(QStringLiteral("fvZero"));
    fvOne = new QRadioButton(QStringLiteral("&One"), group);
    fvOne->setObjectName(QStringLiteral("fvOne"));
    // The two buttons share the group box as parent, which makes them exclusive, so checking one
    // here ensures that a first code is chosen from the start.
    fvZero->setChecked(true);
    row->addWidget(fvZero);
    row->addWidget(fvOne);
    layout->addWidget(group);
    addButtons(this, layout);
}

void TNumRecodeDlg::OKBtnClick()
{
    // The name is checked trimmed and in capitals, but the box keeps its text as it stands; a
    // refused name leaves the dialog open.
    if (CheckVariableName(NewVarName->text().trimmed().toUpper()))
        accept();
}

// ---- Dummy recoding -------------------------------------------------------------------

TDummyDlg::TDummyDlg(const QString &variable, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDummyDlg"));
    setWindowTitle(GetIntlString(594) + variable);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Prefix = new QLineEdit(this);
    Prefix->setObjectName(QStringLiteral("Prefix"));
    upperNameBox(Prefix, 6);
    Prefix->setText(DefaultDummyPrefix(variable));
    // The proposed prefix is derived from the variable's name and can be overwritten.
    form->addRow(QStringLiteral("Variable &prefix:"), Prefix);
    layout->addLayout(form);
    auto *group = new QGroupBox(this);
    auto *column = new QVBoxLayout(group);
    DummyType = new QRadioButton(QStringLiteral("&Dummy"), group);
    DummyType->setObjectName(QStringLiteral("DummyType"));
    EffectType = new QRadioButton(QStringLiteral("&Effect"), group);
    EffectType->setObjectName(QStringLiteral("EffectType"));
    DummyType->setChecked(true);
    column->addWidget(DummyType);
    column->addWidget(EffectType);
    layout->addWidget(group);
    AllVar = new QCheckBox(QStringLiteral("Create variable for last value"), this);
    AllVar->setObjectName(QStringLiteral("AllVar"));
    layout->addWidget(AllVar);
    // Choosing Effect hides this box but does not uncheck it, so isChecked() can still be true
    // while it is out of sight. DummyType was checked before this connection, which agrees with
    // the box being shown at first.
    connect(DummyType, &QRadioButton::toggled, AllVar, &QWidget::setVisible);
    addButtons(this, layout);
}

void TDummyDlg::OKBtnClick()
{
    // An empty refusal means the prefix is accepted; otherwise it is the text to show the user.
    const QString refusal = DummyPrefixRefusal(Prefix->text().trimmed());
    if (!refusal.isEmpty()) {
        ShowErrorMessage(refusal);
        return;
    }
    accept();
}

// ---- The constant of a quick transformation ------------------------------------------

TAddConst::TAddConst(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAddConst"));
    setWindowTitle(QStringLiteral("Quick transform"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    AddC = new QLineEdit(this);
    AddC->setObjectName(QStringLiteral("AddC"));
    form->addRow(QStringLiteral("&Add constant:"), AddC);
    layout->addLayout(form);
    addButtons(this, layout);
}

void TAddConst::OKBtnClick()
{
    // The system missing value serves as the error result of the conversion. The number itself is
    // not kept: the text in AddC remains the dialog's result.
    const double value = StrToValue(AddC->text().trimmed());
    if (value == SystemMissingValue) {
        ShowErrorMessage(GetIntlString(798) + AddC->text());
        return;
    }
    accept();
}

// ---- Aggregate ------------------------------------------------------------------------------

TAggregateDlg::TAggregateDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAggregateDlg"));
    setWindowTitle(QStringLiteral("Aggretate file"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    ListType = new QComboBox(this);
    ListType->setObjectName(QStringLiteral("ListType"));
    // The order matters: fillListVar() switches on the index, from 0 for All to 4 for Boolean.
    ListType->addItems({"All", "Numeric", "Strings", "Date", "Boolean"});
    ListVar = new QListWidget(this);
    ListVar->setObjectName(QStringLiteral("ListVar"));
    ListVar->setSelectionMode(QAbstractItemView::ExtendedSelection);
    IsSorted = new QCheckBox(QStringLiteral("&Sorted"), this);
    IsSorted->setObjectName(QStringLiteral("IsSorted"));
    BreakVarList = new QListWidget(this);
    BreakVarList->setObjectName(QStringLiteral("BreakVarList"));
    BreakVarList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    IncludeVarList = new QListWidget(this);
    IncludeVarList->setObjectName(QStringLiteral("IncludeVarList"));
    IncludeVarList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MoveButton = new QPushButton(QStringLiteral(">"), this);
    MoveButton->setObjectName(QStringLiteral("MoveButton"));
    MoveButton2 = new QPushButton(QStringLiteral(">"), this);
    MoveButton2->setObjectName(QStringLiteral("MoveButton2"));
    grid->addWidget(new QLabel(QStringLiteral("&Variable list:"), this), 0, 0);
    grid->addWidget(ListType, 1, 0);
    // The variable list spans rows 2 to 4, so each move button stands between it and the chosen
    // list on the same row.
    grid->addWidget(ListVar, 2, 0, 3, 1);
    grid->addWidget(IsSorted, 5, 0);
    grid->addWidget(MoveButton, 2, 1);
    grid->addWidget(MoveButton2, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Break variables:"), this), 1, 2);
    grid->addWidget(BreakVarList, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Variables:"), this), 3, 2);
    grid->addWidget(IncludeVarList, 4, 2);
    layout->addLayout(grid);
    auto *stats = new QGroupBox(this);
    auto *statGrid = new QGridLayout(stats);
    // Each row holds the address of a member pointer, so the loop can create the box, store it in
    // its member and name it.
    const struct
    {
        QCheckBox **box;
        const char *name, *caption;
    } boxes[] = {{&StatSum, "StatSum", "&Sum"},       {&StatMean, "StatMean", "&Mean"},
                 {&StatSD, "StatSD", "Std &Deviation"}, {&StatCount, "StatCount", "&Count"},
                 {&StatMin, "StatMin", "M&inimum"},   {&StatMax, "StatMax", "Ma&ximum"},
                 {&StatFirst, "StatFirst", "&First"}, {&StatLast, "StatLast", "&Last"}};
    int i = 0;
    for (const auto &b : boxes) {
        *b.box = new QCheckBox(QLatin1String(b.caption), stats);
        (*b.box)->setObjectName(QLatin1String(b.name));
        // Four boxes to a row: StatMax, at index 5, lands in row 1, column 1.
        statGrid->addWidget(*b.box, i / 4, i % 4);
        ++i;
    }
    layout->addWidget(stats);
    addButtons(this, layout);

    // Connected after the type items were added: adding them can change the current index, and
    // fillListVar() needs lists that did not exist yet. The explicit call at the end does the
    // first fill.
    connect(ListType, &QComboBox::currentIndexChanged, this, [this] { fillListVar(); });
    connect(IsSorted, &QCheckBox::toggled, this, [this] { fillListVar(); });
    // A click on a list points its move button's arrow away from it.
    connect(ListVar, &QListWidget::itemClicked, this, [this] {
        MoveButton->setText(QStringLiteral(">"));
        MoveButton2->setText(QStringLiteral(">"));
    });
    connect(BreakVarList, &QListWidget::itemClicked, this, [this] { MoveButton->setText(QStringLiteral("<")); });
    connect(IncludeVarList, &QListWidget::itemClicked, this, [this] { MoveButton2->setText(QStringLiteral("<")); });
    connect(MoveButton, &QPushButton::clicked, this, [this] { MoveButtonClick(MoveButton); });
    connect(MoveButton2, &QPushButton::clicked, this, [this] { MoveButtonClick(MoveButton2); });
    // A double click takes the item out at once. The arrow is set first because MoveButtonClick()
    // reads its direction from the button's caption.
    connect(BreakVarList, &QListWidget::itemDoubleClicked, this, [this] {
        MoveButton->setText(QStringLiteral("<"));
        MoveButtonClick(MoveButton);
    });
    connect(IncludeVarList, &QListWidget::itemDoubleClicked, this, [this] {
        MoveButton2->setText(QStringLiteral("<"));
        MoveButtonClick(MoveButton2);
    });
    fillListVar();
}

QCheckBox *TAggregateDlg::stat(int index) const
{
    // The order must match that of the statistics in AggregateRequest, since request() copies the
    // boxes by index. The index is not checked and must lie between 0 and 7.
    QCheckBox *const boxes[] = {StatSum, StatMean, StatSD, StatCount, StatMin, StatMax, StatFirst, StatLast};
    return boxes[index];
}

void TAggregateDlg::fillListVar()
{
    // The list is rebuilt from scratch, so any selection in it is lost.
    ListVar->clear();
    QStringList names;
    const int kind = ListType->currentIndex();
    for (int v = 0; v < VarInfoList.count(); ++v) {
        const VariableInfo *info = &VarInfoList[v];
        const TFieldType t = info->VarType;
        bool shown = true;
        // Index 0, and any index without a case, shows every type. A variable whose type none of
        // the cases names appears under All alone.
        switch (kind) {
        case 1:
            shown = t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD;
            break;
        case 2:
            shown = IsTextType(t) || t == ftMemo;
            break;
        case 3:
            shown = t == ftDate || t == ftTime || t == ftDateTime;
            break;
        case 4:
            shown = t == ftBoolean;
            break;
        default:
            break;
        }
        // A name already in either chosen list is left out, so it cannot be picked for both or
        // twice.
        if (shown && BreakVarList->findItems(info->Name, Qt::MatchExactly).isEmpty()
            && IncludeVarList->findItems(info->Name, Qt::MatchExactly).isEmpty())
            names << info->Name;
    }
    // Without sorting, the names keep the order of VarInfoList.
    if (IsSorted->isChecked())
        names.sort();
    ListVar->addItems(names);
}

void TAggregateDlg::MoveButtonClick(QPushButton *button)
{
    QListWidget *chosen = button == MoveButton ? BreakVarList : IncludeVarList;
    // The caption is the button's state: ">" adds the names selected in ListVar, anything else
    // takes the selected names out of the chosen list.
    if (button->text() == QLatin1String(">")) {
        for (QListWidgetItem *item : ListVar->selectedItems())
            chosen->addItem(item->text());
    } else {
        // Deleting a QListWidgetItem also removes it from its list. selectedItems() returned a
        // separate list of pointers, so the loop is not disturbed.
        for (QListWidgetItem *item : chosen->selectedItems())
            delete item;
    }
    // Makes added names vanish from ListVar and removed ones come back, if the type filter lets
    // them through.
    fillListVar();
}

AggregateRequest TAggregateDlg::request() const
{
    AggregateRequest r;
    // Break and included variables go out in the order they were moved, not in file order.
    for (int i = 0; i < BreakVarList->count(); ++i)
        r.breaks << BreakVarList->item(i)->text();
    for (int i = 0; i < IncludeVarList->count(); ++i)
        r.variables << IncludeVarList->item(i)->text();
    for (int s = 0; s < AggStatCount; ++s)
        r.stats[std::size_t(s)] = stat(s)->isChecked();
    return r;
}

void TAggregateDlg::OKBtnClick()
{
    // Validates the same request a caller gets after accept(). An empty string means it can be
    // run; otherwise the dialog stays open with the choices intact.
    const QString error = AggregateValidation(request());
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    accept();
}
