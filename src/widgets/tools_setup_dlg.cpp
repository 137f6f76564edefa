/*
 * Lets the user maintain the list of external tools and offers a window to stop a running one.
 * TInstallAddon keeps the list in a model: each button changes the model and then calls refresh,
 * which copies titles, selection and permitted actions back to the widgets. One record is edited
 * in TAddonInstallDlg, which takes and returns it through TempAddon; set that, call loadControls,
 * run the dialog, and read it back only when accepted. TProgramStopDlg merely records a stop
 * request in a flag.
 */
#include "widgets/tools_setup_dlg.h"

#include "core/message_boxes.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The default for the dialog's browse member, which can be replaced. Returns an empty string when
// the user cancels.
QString browseProgram(QWidget *parent, const QString &current)
{
    return QFileDialog::getOpenFileName(parent, QObject::tr("Open"), current,
                                        QStringLiteral("Programs (*);;Script files (*.scr *.scz)"));
}

} // namespace

TAddonInstallDlg::TAddonInstallDlg(QWidget *parent) : QDialog(parent), browse(browseProgram)
{
    setObjectName(QStringLiteral("AddonInstallDlg"));
    setWindowTitle(tr("Tool Properties"));

    GroupBox2 = new QGroupBox(tr("Program / script information:"), this);
    AddonTitle = new QLineEdit(GroupBox2);
    AddonTitle->setMaxLength(kAddonTitleLength);
    AddonProgram = new QLineEdit(GroupBox2);
    Button1 = new QPushButton(QStringLiteral("..."), GroupBox2);
    AddonParam = new QLineEdit(GroupBox2);
    IsWait = new QCheckBox(tr("&Wait for execution to complete"), GroupBox2);
    IsModule = new QCheckBox(tr("&External data analysis module"), GroupBox2);
    auto *programRow = new QHBoxLayout;
    programRow->addWidget(AddonProgram);
    programRow->addWidget(Button1);
    auto *form2 = new QFormLayout(GroupBox2);
    form2->addRow(tr("&Title:"), AddonTitle);
    auto *programLabel = new QLabel(tr("&Program:"), GroupBox2);
    // The row's field is a layout, for which QFormLayout sets no buddy, so the label's shortcut
    // key needs this link.
    programLabel->setBuddy(AddonProgram);
    form2->addRow(programLabel, programRow);
    form2->addRow(tr("P&arameters:"), AddonParam);
    form2->addRow(IsWait);
    form2->addRow(IsModule);

    GroupBox1 = new QGroupBox(tr("External module information:"), this);
    TypeOfModule = new QComboBox(GroupBox1);
    // The position in this list is the number stored in the record, from 0 for the first entry to
    // 5 for the last, so reordering the entries would change the meaning of saved records.
    TypeOfModule->addItems({QStringLiteral("single X then single Y "), QStringLiteral("all X then all Y"),
                            QStringLiteral("single X and single Y"), QStringLiteral("single X and all Y"),
                            QStringLiteral("all X and single Y"), QStringLiteral("all X and all Y")});
    Dictionnary = new QCheckBox(tr("Output data &dictionary file"), GroupBox1);
    RemoveMissing = new QCheckBox(tr("Remove cases with &missing values"), GroupBox1);
    Minimized = new QCheckBox(tr("R&un the program in a minimized window"), GroupBox1);
    IncludeRecNum = new QCheckBox(tr("Include case &number"), GroupBox1);
    auto *form1 = new QFormLayout(GroupBox1);
    form1->addRow(tr("&Variables required per analysis:"), TypeOfModule);
    form1->addRow(Dictionnary);
    form1->addRow(RemoveMissing);
    form1->addRow(Minimized);
    form1->addRow(IncludeRecNum);

    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    HelpBtn = new QPushButton(tr("&Help"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    // The dialog shrinks when the module group hides.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &TAddonInstallDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(IsModule, &QCheckBox::toggled, this, &TAddonInstallDlg::showModuleGroup);
    connect(Button1, &QPushButton::clicked, this, [this] {
        const QString chosen = browse ? browse(this, AddonProgram->text()) : QString();
        // A cancelled file dialog, or an empty browse function, keeps the path already typed.
        if (!chosen.isEmpty())
            AddonProgram->setText(chosen);
    });
    // Shows the default record at once. A caller that assigns TempAddon later has to call this
    // again.
    loadControls();
}

void TAddonInstallDlg::loadControls()
{
    AddonTitle->setText(TempAddon.AddonTitle);
    AddonProgram->setText(TempAddon.AddonProgram);
    AddonParam->setText(TempAddon.AddonParam);
    IsWait->setChecked(TempAddon.Wait);
    IsModule->setChecked(TempAddon.Module);
    // Keeps the index within the six entries: 9 would select 5, and -1 would select 0. An index
    // outside the list would leave the box without a selection, and accept would store -1.
    TypeOfModule->setCurrentIndex(std::clamp(EffectiveModuleType(TempAddon.TypeOfModule), 0, 5));
    Dictionnary->setChecked(TempAddon.Dictionnary);
    RemoveMissing->setChecked(TempAddon.RemoveMissing);
    Minimized->setChecked(TempAddon.Minimized);
    IncludeRecNum->setChecked(TempAddon.RecordNum);
    // Needed besides the toggled connection, because a check box sends no signal when its state
    // does not change: in a new dialog, loading a record that is not a module would leave the
    // group visible.
    showModuleGroup(TempAddon.Module);
}

void TAddonInstallDlg::showModuleGroup(bool show)
{
    GroupBox1->setVisible(show);
    GroupBox1->setEnabled(show);
}

// Collects the controls into a fresh record, so TempAddon keeps its old contents until the check
// has passed.
void TAddonInstallDlg::accept()
{
    AddonInfoType a;
    a.AddonTitle = AddonTitle->text();
    a.AddonProgram = AddonProgram->text();
    a.AddonParam = AddonParam->text();
    a.Wait = IsWait->isChecked();
    a.Module = IsModule->isChecked();
    // The module settings are read even while their group is hidden, so unticking the module box
    // does not lose them.
    a.TypeOfModule = TypeOfModule->currentIndex();
    a.Dictionnary = Dictionnary->isChecked();
    a.RemoveMissing = RemoveMissing->isChecked();
    a.Minimized = Minimized->isChecked();
    a.RecordNum = IncludeRecNum->isChecked();
    // The check can also change the record, by filling in the title; that is why the title goes
    // back to its field before the result is examined.
    const QString problem = CheckAddonProperties(a);
    // The title the program's name gave shows even when the path fails.
    AddonTitle->setText(a.AddonTitle);
    if (!problem.isEmpty()) {
        ShowErrorMessage(problem);
        // The dialog stays open with the user's entries, ready for correction.
        return;
    }
    TempAddon = a;
    QDialog::accept();
}

TInstallAddon::TInstallAddon(std::vector<AddonInfoType> list, QWidget *parent)
    : QDialog(parent), m_model(std::move(list))
{
    setObjectName(QStringLiteral("InstallAddon"));
    setWindowTitle(tr("Tools Setup"));
    // The default editor, held in a member so that another function can take its place. It works
    // on the dialog's copy and writes to record only after OK, so false means the record is
    // unchanged.
    editRecord = [](QWidget *owner, AddonInfoType &record) {
        TAddonInstallDlg dlg(owner);
        dlg.TempAddon = record;
        dlg.loadControls();
        if (dlg.exec() != QDialog::Accepted)
            return false;
        record = dlg.TempAddon;
        return true;
    };

    auto *label = new QLabel(tr("&Tools"), this);
    ListOfAddons = new QListWidget(this);
    label->setBuddy(ListOfAddons);
    Button1 = new QPushButton(tr("&Add..."), this);
    EditBtn = new QPushButton(tr("&Edit..."), this);
    DeleteBtn = new QPushButton(tr("&Delete"), this);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setArrowType(Qt::UpArrow);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setArrowType(Qt::DownArrow);
    OKBtn = new QPushButton(tr(" Close "), this);
    HelpBtn = new QPushButton(tr(" &Help "), this);

    auto *side = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(EditBtn),
                       static_cast<QWidget *>(DeleteBtn)})
        side->addWidget(w);
    auto *arrows = new QHBoxLayout;
    arrows->addWidget(SpeedButton2);
    arrows->addWidget(SpeedButton1);
    side->addLayout(arrows);
    side->addStretch();
    side->addWidget(OKBtn);
    side->addWidget(HelpBtn);
    auto *left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(ListOfAddons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(side);

    // A row chosen by the user goes to the model first; refresh then sets the buttons for the new
    // selection.
    connect(ListOfAddons, &QListWidget::currentRowChanged, this, [this](int row) {
        m_model.select(row);
        refresh();
    });
    connect(Button1, &QPushButton::clicked, this, &TInstallAddon::addTool);
    connect(EditBtn, &QPushButton::clicked, this, &TInstallAddon::editTool);
    connect(ListOfAddons, &QListWidget::itemDoubleClicked, this, &TInstallAddon::editTool);
    connect(DeleteBtn, &QPushButton::clicked, this, &TInstallAddon::deleteTool);
    connect(SpeedButton2, &QToolButton::clicked, this, &TInstallAddon::moveUp);
    connect(SpeedButton1, &QToolButton::clicked, this, &TInstallAddon::moveDown);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Brings the widgets in line with the model, and must follow every change to it.
void TInstallAddon::refresh()
{
    const QStringList titles = m_model.titles();
    // Clearing, filling and selecting below would each send currentRowChanged, which would call
    // select with a passing row such as -1 and then refresh again. Blocking the signals keeps the
    // model's selection intact.
    const QSignalBlocker block(ListOfAddons);
    // The list is rebuilt only when a title differs, since refresh also runs inside the list's own
    // row-change signal. The counts are compared first, so item(i) exists for each index the inner
    // loop visits.
    if (ListOfAddons->count() != titles.size() || [&] {
            for (int i = 0; i < titles.size(); ++i)
                if (ListOfAddons->item(i)->text() != titles[i])
                    return true;
            return false;
        }()) {
        ListOfAddons->clear();
        ListOfAddons->addItems(titles);
    }
    // Clearing the list lost the current row, so it is taken from the model again.
    ListOfAddons->setCurrentRow(m_model.selected());
    Button1->setEnabled(m_model.canAdd());
    EditBtn->setEnabled(m_model.canEdit());
    DeleteBtn->setEnabled(m_model.canDelete());
    SpeedButton2->setEnabled(m_model.canMoveUp());
    SpeedButton1->setEnabled(m_model.canMoveDown());
}

void TInstallAddon::addTool()
{
    if (!m_model.canAdd())
        return;
    AddonInfoType record;  // all empty, all flags off, type 0
    // An empty editRecord counts as a cancel, and nothing is added.
    if (editRecord && editRecord(this, record)) {
        m_model.add(record);
        // Selects the new record at the end: with three tools before, the list now has four and
        // index 3 is selected.
        m_model.select(static_cast<int>(m_model.list().size()) - 1);
    }
    refresh();
}

void TInstallAddon::editTool()
{
    // A double click on the list gets here without going through the Edit button, so the button's
    // disabled state is not enough protection.
    if (!m_model.canEdit())
        return;
    // A copy is edited, and the model receives it only after OK. The index is valid only because
    // canEdit was tested first.
    AddonInfoType record = m_model.list()[static_cast<std::size_t>(m_model.selected())];
    if (editRecord && editRecord(this, record))
        m_model.replaceSelected(record);
    refresh();
}

// The model decides which row is selected after the deletion; refresh shows its choice.
void TInstallAddon::deleteTool()
{
    m_model.deleteSelected();
    refresh();
}

// The selection shown afterwards is again the model's, as with moveDown.
void TInstallAddon::moveUp()
{
    m_model.moveUp();
    refresh();
}

void TInstallAddon::moveDown()
{
    m_model.moveDown();
    refresh();
}

TProgramStopDlg::TProgramStopDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgramStopDlg"));
    setWindowTitle(tr("Running"));
    ProgramLabel = new QLabel(this);
    ProgramLabel->setTextFormat(Qt::PlainText);
    StopBtn = new QPushButton(tr("Stop"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProgramLabel);
    layout->addWidget(StopBtn, 0, Qt::AlignHCenter);
    // Only sets the flag: the window stays open, and ending the program is left to the code that
    // reads it.
    connect(StopBtn, &QPushButton::clicked, this, [this] { m_stop = true; });
}

// Opens the window without blocking, so the caller carries on and has to keep events running for a
// click on Stop to arrive.
void TProgramStopDlg::showFor(const QString &programName)
{
    // Cleared before showing, or a stop from the previous program would end this one at once.
    m_stop = false;
    ProgramLabel->setText(programName);
    show();
    raise();
}

// Esc and the window's close button both end up here. The base method is not called, so the window
// stays visible until the code that showed it hides it.
void TProgramStopDlg::reject()
{
    // Closing the window stops the program as Stop does.
    m_stop = true;
}
