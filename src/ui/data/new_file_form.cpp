/*
 * Lets the user define variables one at a time and then creates a new project from them or adds
 * them to the open data file, as CreatingNewFile decides. AddVarBtnClick turns the entry fields
 * into a VariableDefinition in m_rows. That list is what counts: the grid is only a picture of it,
 * redrawn by refillGrid after each change, and the row in the grid is the index in m_rows. The
 * values of a nominal variable come from TValueEditForm, which either edits a list or links to
 * another variable's. CreateBtnClick empties the form only after success.
 */
#include "ui/data/new_file_form.h"

#include "core/message_boxes.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "data/restructure.h"
#include "data/side_file_text.h"
#include "io/new_data_import.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Names are typed in capitals; a digit never comes first.
class NameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Capitals are forced by changing the input in place, which the line edit then shows. The
    // answer is never Intermediate: a character that does not fit is refused as it is typed. An
    // empty name passes, and it is the Add button that waits for text.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        if (input.size() > 10)
            return Invalid;
        for (int i = 0; i < input.size(); ++i)
            if (!NameCharacterAllowed(input.at(i), i))
                return Invalid;
        return Acceptable;
    }
};

// This entry has index 0 in LinkTo. The code tests the index and not the text, so it has to be
// added first.
const QString kNone = QStringLiteral("<none>");

} // namespace

// ---- Value editor -------------------------------------------------------------------------------

TValueEditForm::TValueEditForm(const QStringList &values, const QString &link,
                               const std::vector<VariableDefinition> &gridRows, bool addMode, QWidget *parent)
    : QDialog(parent), m_gridRows(gridRows), m_addMode(addMode)
{
    setObjectName(QStringLiteral("ValueEditForm"));
    setWindowTitle(QStringLiteral("Value editor"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    LinkTo = new QComboBox(this);
    LinkTo->setObjectName(QStringLiteral("LinkTo"));
    form->addRow(QStringLiteral("Link to values in:"), LinkTo);
    layout->addLayout(form);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    layout->addWidget(Memo1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    LinkTo->addItem(kNone);
    // Variables already in the file are offered only when adding to it, and only those with value
    // labels that are not key fields.
    if (m_addMode)
        for (int i = 0; i < VarInfoList.count(); ++i)
            if (!VarInfoList[i].ValueLabel.isEmpty() && !IsKeyFieldName(VarInfoList[i].Name))
                LinkTo->addItem(VarInfoList[i].Name);
    // A row that is itself linked is left out, so a link leads straight to a row with values of
    // its own and chains cannot form.
    for (const VariableDefinition &row : m_gridRows)
        if (row.kind == DefinitionKind::Nominal && row.linkTo.isEmpty())
            LinkTo->addItem(row.name);
    // LinkToChange reads m_ownText, so it has to be set before the first call.
    m_ownText = values.join(QLatin1Char('\n'));
    // findText gives -1 for a variable that is no longer offered, for example one removed from the
    // grid; max turns that into 0, which is the entry for no link.
    const int at = link.isEmpty() ? 0 : LinkTo->findText(link);
    LinkTo->setCurrentIndex(std::max(at, 0));
    // The signal is connected only afterwards, so filling the list does not trigger it, and the
    // memo gets its first text from this direct call.
    LinkToChange();
    connect(LinkTo, &QComboBox::currentIndexChanged, this, [this] { LinkToChange(); });
}

// Without a link the memo is editable and gets the values the editor was opened with. With one it
// shows the other variable's values read-only, since they belong to that variable.
void TValueEditForm::LinkToChange()
{
    const QString chosen = LinkTo->currentText();
    if (LinkTo->currentIndex() <= 0) {
        Memo1->setReadOnly(false);
        Memo1->setPlainText(m_ownText);
        return;
    }
    Memo1->setReadOnly(true);
    // Rows of the grid are searched before the variables of the file, so a grid row wins if both
    // have the name.
    for (const VariableDefinition &row : m_gridRows)
        if (row.name == chosen) {
            Memo1->setPlainText(row.values.join(QLatin1Char('\n')));
            return;
        }
    const int index = VarInfoList.indexOf(chosen);
    Memo1->setPlainText(index >= 0 ? LabelsOfLines(VarInfoList.labelsOf(index)).join(QLatin1Char('\n')) : QString());
}

// With a link chosen this returns the linked variable's values, as shown in the memo. The caller
// can therefore list them, and has to ask link() to tell whether they are the variable's own.
QStringList TValueEditForm::values() const
{
    return CleanValueLines(Memo1->toPlainText().split(QLatin1Char('\n')));
}

QString TValueEditForm::link() const
{
    return LinkTo->currentIndex() <= 0 ? QString() : LinkTo->currentText();
}

// ---- Variable definitions -----------------------------------------------------------------------

TNewFileForm::TNewFileForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewFileForm"));
    setWindowTitle(QStringLiteral("Variable definitions"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    varName = new QLineEdit(this);
    varName->setObjectName(QStringLiteral("varName"));
    varName->setMaxLength(10);
    varName->setValidator(new NameValidator(varName));
    form->addRow(QStringLiteral("Name:"), varName);
    DataType = new QComboBox(this);
    DataType->setObjectName(QStringLiteral("DataType"));
    // The position in this list is cast to DefinitionKind and back, so the texts must stand in the
    // order of that enumeration.
    DataType->addItems(DefinitionKindTexts());
    // No type is chosen at first, and Add stays off until one is.
    DataType->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Data type:"), DataType);
    varDesc = new QLineEdit(this);
    varDesc->setObjectName(QStringLiteral("varDesc"));
    form->addRow(QStringLiteral("Description:"), varDesc);
    isInteger = new QRadioButton(QStringLiteral("Integer"), this);
    isInteger->setObjectName(QStringLiteral("isInteger"));
    isInteger->setChecked(true);
    isFloat = new QRadioButton(QStringLiteral("Floating point"), this);
    isFloat->setObjectName(QStringLiteral("isFloat"));
    auto *numeric = new QHBoxLayout;
    numeric->addWidget(isInteger);
    numeric->addWidget(isFloat);
    form->addRow(numeric);
    VarNbDec = new QSpinBox(this);
    VarNbDec->setObjectName(QStringLiteral("VarNbDec"));
    // The field's decimals are stored in one byte of the dictionary, and no
    // double carries more than 16 significant decimals.
    VarNbDec->setRange(0, kMaxDefinitionDecimals);
    form->addRow(QStringLiteral("Number of decimals:"), VarNbDec);
    StringLen = new QSpinBox(this);
    StringLen->setObjectName(QStringLiteral("StringLen"));
    StringLen->setRange(1, kMaxStringLength);
    StringLen->setValue(10);
    form->addRow(QStringLiteral("Length:"), StringLen);
    ValueList = new QListWidget(this);
    ValueList->setObjectName(QStringLiteral("ValueList"));
    ValueList->setMaximumHeight(90);
    EditBtn = new QPushButton(QStringLiteral("Edit..."), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    auto *values = new QHBoxLayout;
    values->addWidget(ValueList);
    values->addWidget(EditBtn, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("Values:"), values);
    // Never shown: the label only keeps the name of the linked variable between the value editor
    // and Add. Empty means that the values are the variable's own.
    LinkToVar = new QLabel(this);
    LinkToVar->setObjectName(QStringLiteral("LinkToVar"));
    LinkToVar->hide();
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    AddBtn = button("AddBtn", QStringLiteral("Add"));
    RemoveBtn = button("RemoveBtn", QStringLiteral("Remove"));
    UpBtn = button("UpBtn", QStringLiteral("Up"));
    DownBtn = button("DownBtn", QStringLiteral("Down"));
    layout->addLayout(buttons);

    VarGrid = new QTableWidget(0, 3, this);
    VarGrid->setObjectName(QStringLiteral("VarGrid"));
    VarGrid->setHorizontalHeaderLabels(
        {QStringLiteral(" VARIABLE NAME"), QStringLiteral(" DATA TYPE"), QStringLiteral(" DESCRIPTION")});
    VarGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    VarGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    {
        // The selected row reads white on the highlight, focused or not.
        QPalette palette = VarGrid->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        VarGrid->setPalette(palette);
    }
    VarGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VarGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(VarGrid);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    CreateBtn = new QPushButton(QStringLiteral("Create"), this);
    CreateBtn->setObjectName(QStringLiteral("CreateBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addWidget(CreateBtn);
    bottom->addWidget(CancelBtn);
    layout->addLayout(bottom);

    connect(varName, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(DataType, &QComboBox::currentIndexChanged, this, [this] { DataTypeChange(); });
    connect(isFloat, &QRadioButton::toggled, this, [this] { VarNbDec->setEnabled(isFloat->isChecked()); });
    connect(EditBtn, &QPushButton::clicked, this, &TNewFileForm::EditBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TNewFileForm::AddVarBtnClick);
    // The selection stays at the same position, or moves to the new last row. With three rows,
    // removing row 2 selects min(2, 1) = 1; removing the only row gives -1, which selects nothing.
    connect(RemoveBtn, &QPushButton::clicked, this, [this] {
        const int row = VarGrid->currentRow();
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            return;
        m_rows.erase(m_rows.begin() + row);
        refillGrid(std::min(row, static_cast<int>(m_rows.size()) - 1));
    });
    connect(UpBtn, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(VarGrid, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    connect(CreateBtn, &QPushButton::clicked, this, &TNewFileForm::CreateBtnClick);
    // The form's rows would otherwise still be there if the same form were shown again.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        ClearData();
        reject();
    });

    // Returns the chosen path and reports through legacy which of the two formats was picked; an
    // empty path means cancelled.
    askSaveProject = [this](bool &legacy) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(
            {QStringLiteral("Project file (*.kprj)"), QStringLiteral("Project file legacy format (*.kpj)")});
        const QString folder = PreferenceText(QStringLiteral("DataDirectory"));
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        // The pattern "*.kpj" does not occur within "*.kprj", so the two filters cannot be
        // confused.
        legacy = dialog.selectedNameFilter().contains(QLatin1String("*.kpj"));
        return dialog.selectedFiles().first();
    };
    runValueEditor = [](TValueEditForm &editor) { return editor.exec() == QDialog::Accepted; };
    // No type change has been signalled yet, so this call is what hides the fields of the other
    // types when the form first opens.
    DataTypeChange();
    resize(560, 560);
}

// Shows just the fields that the chosen type needs. With no type the index is -1, which matches
// none of the three, and all of them are hidden.
void TNewFileForm::DataTypeChange()
{
    const int kind = DataType->currentIndex();
    const bool numeric = kind == static_cast<int>(DefinitionKind::Numeric);
    const bool text = kind == static_cast<int>(DefinitionKind::ShortString);
    const bool nominal = kind == static_cast<int>(DefinitionKind::Nominal);
    isInteger->setVisible(numeric);
    isFloat->setVisible(numeric);
    VarNbDec->setVisible(numeric);
    // Decimals make sense only for a floating point variable; for an integer the box is visible
    // but off.
    VarNbDec->setEnabled(isFloat->isChecked());
    StringLen->setVisible(text);
    ValueList->setVisible(nominal);
    EditBtn->setVisible(nominal);
    updateButtons();
}

void TNewFileForm::updateButtons()
{
    const int kind = DataType->currentIndex();
    const bool nominal = kind == static_cast<int>(DefinitionKind::Nominal);
    // A nominal variable needs at least one value. A linked one meets the same test, because
    // ValueList then holds the values of the variable it links to.
    AddBtn->setEnabled(!varName->text().isEmpty() && kind >= 0 && (!nominal || ValueList->count() > 0));
    const int row = VarGrid->currentRow();
    const int count = static_cast<int>(m_rows.size());
    RemoveBtn->setEnabled(count > 0);
    CreateBtn->setEnabled(count > 0);
    // Up needs a row above and Down a row below. With three rows, row 0 allows only Down (0 < 2)
    // and row 2 only Up.
    UpBtn->setEnabled(row >= 1 && row < count);
    DownBtn->setEnabled(row >= 0 && row < count - 1);
}

// Rebuilds the whole grid from m_rows and selects the given row; -1 or a row out of range leaves
// the selection to the grid. Call it after every change to m_rows, or the grid's row numbers no
// longer fit the list.
void TNewFileForm::refillGrid(int selected)
{
    VarGrid->setRowCount(static_cast<int>(m_rows.size()));
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        const VariableDefinition &row = m_rows[static_cast<std::size_t>(i)];
        VarGrid->setItem(i, 0, new QTableWidgetItem(row.name));
        VarGrid->setItem(i, 1, new QTableWidgetItem(row.kindText()));
        VarGrid->setItem(i, 2, new QTableWidgetItem(row.description));
    }
    if (selected >= 0 && selected < VarGrid->rowCount())
        VarGrid->setCurrentCell(selected, 0);
    // Needed even after setCurrentCell, which signals nothing when the cell was current already,
    // although the number of rows may have changed.
    updateButtons();
}

// Swaps the current row with its neighbour and lets the selection follow: row 2 with delta -1
// trades places with row 1, which is then selected. A move past either end does nothing.
void TNewFileForm::moveRow(int delta)
{
    const int row = VarGrid->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= static_cast<int>(m_rows.size()))
        return;
    std::swap(m_rows[static_cast<std::size_t>(row)], m_rows[static_cast<std::size_t>(to)]);
    refillGrid(to);
}

void TNewFileForm::EditBtnClick()
{
    QStringList values;
    for (int i = 0; i < ValueList->count(); ++i)
        values << ValueList->item(i)->text();
    // The editor starts from the values and link now in the form. Existing variables of the file
    // are offered as link targets only when not creating a new file.
    TValueEditForm editor(values, LinkToVar->text(), m_rows, !CreatingNewFile, this);
    if (!runValueEditor || !runValueEditor(editor))
        return;
    // The form changes only after OK. Values and link are taken over together, since LinkToVar
    // decides whether Add stores the list or just the link.
    ValueList->clear();
    ValueList->addItems(editor.values());
    LinkToVar->setText(editor.link());
    if (ValueList->count() > 0)
        ValueList->setCurrentRow(0);
    updateButtons();
}

void TNewFileForm::AddVarBtnClick()
{
    // The name is trimmed and put in capitals here as well, so the name check and the stored row
    // see the same form.
    const QString name = varName->text().trimmed().toUpper();
    const int kind = DataType->currentIndex();
    if (name.isEmpty() || kind < 0)
        return;
    // A new file has no fields to clash with, so the name is then checked against the rows of the
    // grid alone; otherwise the open file's fields count too.
    const QStringList fields = CreatingNewFile ? QStringList{} : TheDataSet().FieldListBox;
    const QString refusal = CheckDefinitionName(name, m_rows, fields);
    if (!refusal.isEmpty()) {
        ShowMessageText(refusal);
        return;
    }
    VariableDefinition row;
    row.name = name;
    row.kind = static_cast<DefinitionKind>(kind);
    row.description = varDesc->text();
    row.isFloat = isFloat->isChecked();
    row.decimals = VarNbDec->value();
    row.length = StringLen->value();
    // A linked variable stores only the name it links to, not the values on display, which stay
    // with the other variable. One with neither link nor values is not added.
    if (row.kind == DefinitionKind::Nominal) {
        row.linkTo = LinkToVar->text();
        if (row.linkTo.isEmpty())
            for (int i = 0; i < ValueList->count(); ++i)
                row.values << ValueList->item(i)->text();
        if (row.linkTo.isEmpty() && row.values.isEmpty())
            return;
    }
    m_rows.push_back(row);
    // The fields go back to their starting state for the next variable. Clearing the name also
    // turns Add off through updateButtons.
    varName->clear();
    varDesc->clear();
    ValueList->clear();
    LinkToVar->clear();
    isInteger->setChecked(true);
    VarNbDec->setValue(0);
    StringLen->setValue(10);
    DataType->setCurrentIndex(-1);
    refillGrid(static_cast<int>(m_rows.size()) - 1);
    varName->setFocus();
}

// Empties the rows as well as the entry fields. m_rows is cleared before the redraw, so the grid
// ends up with no rows and Create and Remove are off.
void TNewFileForm::ClearData()
{
    m_rows.clear();
    refillGrid(-1);
    varName->clear();
    varDesc->clear();
    ValueList->clear();
    LinkToVar->clear();
    DataType->setCurrentIndex(-1);
}

void TNewFileForm::CreateBtnClick()
{
    if (m_rows.empty())
        return;
    // Both functions show their own errors or leave that to what they call. On false the rows
    // stay, so the user can try again without typing them anew.
    if (CreatingNewFile ? createNewFile() : addToOpenFile()) {
        ClearData();
        accept();
    }
}

bool TNewFileForm::createNewFile()
{
    bool legacy = false;
    const QString chosen = askSaveProject ? askSaveProject(legacy) : QString();
    // Cancel keeps the form and its rows: the user may still save them.
    if (chosen.isEmpty())
        return false;
    QString project = chosen;
    // The extension follows the chosen format, and one already there in any case is kept:
    // "Survey.KPRJ" stays as it is, while "Survey" goes through WithExtension for ".kprj".
    const QString extension = legacy ? QStringLiteral(".kpj") : QStringLiteral(".kprj");
    if (!project.endsWith(extension, Qt::CaseInsensitive))
        project = WithExtension(project, extension);
    // The order is fixed: the project's members are written to the work folder, packed into the
    // project file, and then that file is opened. Each step needs the result of the one before.
    const QString error = WriteNewFileMembers(m_rows, ProjectWorkFolder, legacy);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return false;
    }
    if (!PackNewProject(project, legacy) || !OpenNewProject(project)) {
        // If packing or opening fails, the shared project name and text mode are reset, so they do
        // not go on describing a project that did not come about.
        ProjectFileName.clear();
        SetProjectTextMode(false);
        return false;
    }
    return true;
}

bool TNewFileForm::addToOpenFile()
{
    DataSet &data = TheDataSet();
    if (!data.isOpen())
        return false;
    // Taken before the file is changed and reopened, so that the user can be brought back to the
    // same record afterwards.
    const std::uint32_t recno = data.Table1.recno();
    QString error;
    // The form is off while the file is being restructured, so its buttons cannot start a second
    // run.
    setEnabled(false);
    // An exception becomes an error text here, so that the file is still reopened and the form
    // enabled again before the message appears.
    try {
        error = AddDefinitionsToOpenFile(m_rows);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Runs after a failure too, since the user goes on working with the data file either way.
    data.ReOpenDataFile();
    setEnabled(true);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return false;
    }
    // Reached only on success: a failed attempt neither marks the data as modified nor moves to a
    // case.
    MarkDataModified();
    if (data.hooks.showCase)
        data.hooks.showCase(recno, -1);
    return true;
}
