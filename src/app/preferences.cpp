/*
 * Builds the tabbed preferences dialog and carries values between its controls, the preference
 * store and the open windows. Controls and store entries are matched by name, so loading and
 * saving are one loop each over the store. Every show fills the controls from the store and notes
 * the current fonts and folders; OK copies the controls to the store, saves it and applies it to
 * the windows. The font buttons change the windows at once, which is why Cancel has fonts to put
 * back as well as controls to refill.
 */
#include "app/preferences.h"

#include "app/main_window.h"
#include "app/menu_editor.h"
#include "core/message_boxes.h"
#include "core/preference_values.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "ui/data/data_form.h"
#include "ui/notebook/edit_form.h"
#include "ui/script/script_editor.h"
#include "widgets/dialog_helpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

// The constructor does not set this pointer; it stays null until the code that makes the dialog
// assigns it.
TPreferences *Preferences = nullptr;

namespace {

// The name serves as object name and as store key alike. An open end of the entry's range is cut
// to five digits: a minimum of INT_MIN becomes -99999 and a maximum of INT_MAX becomes 99999.
// Without an entry of that name the box keeps Qt's own range of 0 to 99.
QSpinBox *spin(const char *name, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range comes from the store's entry of the same name.
    if (const PreferenceEntry *e = ThePreferences().entry(QLatin1String(name)))
        box->setRange(e->minimum() == INT_MIN ? -99999 : e->minimum(), e->maximum() == INT_MAX ? 99999 : e->maximum());
    return box;
}

// The name must be that of the store entry, since it is the only link between the field and its
// value.
QLineEdit *edit(const char *name, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(QLatin1String(name));
    return line;
}

} // namespace

// Widgets belong to their Qt parents and go with the dialog, so nothing is deleted by hand. A new
// preference needs a control whose object name equals its entry's name; the loops that load and
// store the values then pick it up without further code.
TPreferences::TPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // ---- Environment --------------------------------------------------------------------
    auto *environment = new QWidget(PageControl1);
    auto *envLayout = new QVBoxLayout(environment);
    auto *envGroup = new QGroupBox(QStringLiteral("Environment:"), environment);
    auto *envBoxes = new QVBoxLayout(envGroup);
    BeepOnError = NamedCheckBox("BeepOnError", "&Beep on error", envGroup);
    ShortMenu = NamedCheckBox("ShortMenu", "H&ide menu items unrelated to active window", envGroup);
    ShowStatusBar = NamedCheckBox("ShowStatusBar", "Show &status bar", envGroup);
    ShowToolbar = NamedCheckBox("ShowToolbar", "Show &toolbar", envGroup);
    ShowHints = NamedCheckBox("ShowHints", "Display &hints", envGroup);
    PopUpGraph = NamedCheckBox("PopUpGraph", "Display &graph windows on graph creation", envGroup);
    SaveDesktop = NamedCheckBox("SaveDesktop", "Save and restore &desktop information", envGroup);
    ScrollBars = NamedCheckBox("ScrollBars", "Show &notebook scrollbars", envGroup);
    PopUpStat = NamedCheckBox("PopUpStat", "Display notebook &after analysis", envGroup);
    AutoRecord = NamedCheckBox("AutoRecord", "Activate script &recording on startup", envGroup);
    for (QWidget *w : {BeepOnError, ShortMenu, ShowStatusBar, ShowToolbar, ShowHints, PopUpGraph, SaveDesktop,
                       ScrollBars, PopUpStat, AutoRecord})
        envBoxes->addWidget(w);
    // The custom menu is chosen in the custom menu editor's file; the
    // choice stays hidden here, as does that editor's button.
    auto *menuRow = new QWidget(envGroup);
    auto *menuLayout = new QHBoxLayout(menuRow);
    menuLayout->addWidget(new QLabel(QStringLiteral("Menu system:"), menuRow));
    Menu_Full = NamedRadioButton("Menu_Full", "Full ", menuRow);
    Menu_Custom = NamedRadioButton("Menu_Custom", "Custom", menuRow);
    Button2 = new QPushButton(QStringLiteral("Edit "), menuRow);
    Button2->setObjectName(QStringLiteral("Button2"));
    menuLayout->addWidget(Menu_Full);
    menuLayout->addWidget(Menu_Custom);
    menuLayout->addWidget(Button2);
    menuRow->hide();
    envBoxes->addWidget(menuRow);
    envLayout->addWidget(envGroup);
    PageControl1->addTab(environment, QStringLiteral("Environment"));
    // clicked comes from the user's choice and not from setChecked, so filling the buttons from
    // the store does not count as a change of menu.
    for (QRadioButton *b : {Menu_Full, Menu_Custom})
        connect(b, &QRadioButton::clicked, this, [this] { m_menuChanged = true; });
    // The editor changes which items the custom menu hides: the main window
    // applies the file again afterwards.
    connect(Button2, &QPushButton::clicked, this, [this] {
        TMenuEditor editor(this);
        editor.exec();
        m_menuChanged = true;
    });

    // ---- Directories/Backup -------------------------------------------------------------
    auto *folders = new QWidget(PageControl1);
    auto *folderForm = new QFormLayout(folders);
    DataDirectory = edit("DataDirectory", folders);
    ListingDirectory = edit("ListingDirectory", folders);
    ScriptDirectory = edit("ScriptDirectory", folders);
    folderForm->addRow(QStringLiteral("&Data files"), folderRow(DataDirectory));
    folderForm->addRow(QStringLiteral("&Output files:"), folderRow(ListingDirectory));
    folderForm->addRow(QStringLiteral("&Script files"), folderRow(ScriptDirectory));
    CompressionFactor = spin("CompressionFactor", folders);
    folderForm->addRow(QStringLiteral("Backup compression factor:"), CompressionFactor);
    PageControl1->addTab(folders, QStringLiteral("Directories/Backup"));

    // ---- Printing -----------------------------------------------------------------------
    auto *printing = new QWidget(PageControl1);
    auto *printLayout = new QGridLayout(printing);
    // Radio buttons exclude one another among those with the same parent widget, so each choice
    // needs a box of its own; two choices in one parent would uncheck each other.
    auto *pModeGroup = new QGroupBox(QStringLiteral("Notebook printing mode:"), printing);
    auto *pModeLayout = new QVBoxLayout(pModeGroup);
    PMode_text = NamedRadioButton("PMode_text", "Plain text", pModeGroup);
    PMode_Rich = NamedRadioButton("PMode_Rich", "Rich text", pModeGroup);
    pModeLayout->addWidget(PMode_text);
    pModeLayout->addWidget(PMode_Rich);
    // The slot works on PrintModeGroup and HeaderGroup, which are made further down. Neither
    // button may be checked before both groups exist.
    for (QRadioButton *b : {PMode_text, PMode_Rich})
        connect(b, &QRadioButton::toggled, this, [this] { pModeClicked(); });
    HeaderGroup = new QGroupBox(QStringLiteral("Header:"), printing);
    auto *headerForm = new QFormLayout(HeaderGroup);
    HeaderLeft = edit("HeaderLeft", HeaderGroup);
    HeaderCenter = edit("HeaderCenter", HeaderGroup);
    HeaderRight = edit("HeaderRight", HeaderGroup);
    headerForm->addRow(QStringLiteral("&Left:"), HeaderLeft);
    headerForm->addRow(QStringLiteral("&Center:"), HeaderCenter);
    headerForm->addRow(QStringLiteral("&Right:"), HeaderRight);
    headerForm->addRow(new QLabel(QStringLiteral("$P (page number)   $F (data file)    $D (date)    $T (time)"),
                                  HeaderGroup));
    PrintModeGroup = new QGroupBox(QStringLiteral("Text printing mode:"), printing);
    auto *printModeLayout = new QVBoxLayout(PrintModeGroup);
    PrintMode_Page = NamedRadioButton("PrintMode_Page", "&One analysis", PrintModeGroup);
    PrintMode_Smart = NamedRadioButton("PrintMode_Smart", "&Smart", PrintModeGroup);
    PrintMode_Economy = NamedRadioButton("PrintMode_Economy", "&Economy", PrintModeGroup);
    for (QRadioButton *b : {PrintMode_Page, PrintMode_Smart, PrintMode_Economy})
        printModeLayout->addWidget(b);
    auto *sizes = new QWidget(printing);
    auto *sizeForm = new QFormLayout(sizes);
    LeftMargin = spin("LeftMargin", sizes);
    Largeur = spin("Largeur", sizes);
    NotebookFontSize = spin("NotebookFontSize", sizes);
    sizeForm->addRow(QStringLiteral("Left &margin:"), LeftMargin);
    sizeForm->addRow(QStringLiteral("&Maximum &width:"), Largeur);
    sizeForm->addRow(QStringLiteral("Fo&nt size:"), NotebookFontSize);
    auto *chartsGroup = new QGroupBox(QStringLiteral("Charts per page:"), printing);
    auto *chartsLayout = new QHBoxLayout(chartsGroup);
    ChartsPerPage_1 = NamedRadioButton("ChartsPerPage_1", "&One", chartsGroup);
    ChartsPerPage_2 = NamedRadioButton("ChartsPerPage_2", "&Two", chartsGroup);
    ChartsPerPage_4 = NamedRadioButton("ChartsPerPage_4", "&Four", chartsGroup);
    ChartsPerPage_8 = NamedRadioButton("ChartsPerPage_8", "Eig&ht", chartsGroup);
    for (QRadioButton *b : {ChartsPerPage_1, ChartsPerPage_2, ChartsPerPage_4, ChartsPerPage_8})
        chartsLayout->addWidget(b);
    printLayout->addWidget(pModeGroup, 0, 0);
    printLayout->addWidget(PrintModeGroup, 0, 1);
    printLayout->addWidget(HeaderGroup, 1, 0, 1, 2);
    printLayout->addWidget(sizes, 2, 0);
    printLayout->addWidget(chartsGroup, 2, 1);
    PageControl1->addTab(printing, QStringLiteral("Printing"));

    // ---- Data ---------------------------------------------------------------------------
    auto *data = new QWidget(PageControl1);
    auto *dataLayout = new QGridLayout(data);
    ConfirmationGroup = new QGroupBox(QStringLiteral("Confirmation:"), data);
    ConfirmationGroup->setObjectName(QStringLiteral("ConfirmationGroup"));
    auto *confirmLayout = new QVBoxLayout(ConfirmationGroup);
    ConfirmDelCase = NamedCheckBox("ConfirmDelCase", "&Case deletion", ConfirmationGroup);
    ConfirmDelVar = NamedCheckBox("ConfirmDelVar", "&Variable deletion", ConfirmationGroup);
    ConfirmTransformation = NamedCheckBox("ConfirmTransformation", "Variable &transformation", ConfirmationGroup);
    ConfirmNewVar = NamedCheckBox("ConfirmNewVar", "Variable c&reation", ConfirmationGroup);
    for (QWidget *w : {ConfirmDelCase, ConfirmDelVar, ConfirmTransformation, ConfirmNewVar})
        confirmLayout->addWidget(w);
    auto *gridGroup = new QGroupBox(QStringLiteral("Data grid:"), data);
    auto *gridForm = new QFormLayout(gridGroup);
    MinCellWidth = spin("MinCellWidth", gridGroup);
    gridForm->addRow(QStringLiteral("Minimum cell display width:"), MinCellWidth);
    // This label is not matched to a store entry: refreshFontLabel writes it from the font the
    // data grid has at the moment.
    FontLabel = new QLabel(gridGroup);
    FontLabel->setObjectName(QStringLiteral("FontLabel"));
    ChangeFontButton = new QPushButton(QStringLiteral("&Change"), gridGroup);
    ChangeFontButton->setObjectName(QStringLiteral("ChangeFontButton"));
    auto *fontRow = new QWidget(gridGroup);
    auto *fontLayout = new QHBoxLayout(fontRow);
    fontLayout->setContentsMargins(0, 0, 0, 0);
    fontLayout->addWidget(FontLabel, 1);
    fontLayout->addWidget(ChangeFontButton);
    gridForm->addRow(QStringLiteral("Display font:"), fontRow);
    connect(ChangeFontButton, &QPushButton::clicked, this, &TPreferences::ChangeFontClick);
    // The engine opens every table exclusively: the access choice is kept
    // for other programs that share the settings file, and hidden.
    auto *accessGroup = new QGroupBox(QStringLiteral("Data file access:"), data);
    auto *accessLayout = new QVBoxLayout(accessGroup);
    FileAccess_Exclusive = NamedRadioButton("FileAccess_Exclusive", "&Exclusive (faster)", accessGroup);
    FileAccess_Shared = NamedRadioButton("FileAccess_Shared", "&S&hared (slower)", accessGroup);
    accessLayout->addWidget(FileAccess_Exclusive);
    accessLayout->addWidget(FileAccess_Shared);
    // Hidden controls still take part in loading and storing, because control() finds a child by
    // its name whether it is shown or not. Removing these buttons would take their entries out of
    // both loops.
    accessGroup->hide();
    auto *scrollGroup = new QGroupBox(QStringLiteral("Vertical scrollbar"), data);
    auto *scrollLayout = new QVBoxLayout(scrollGroup);
    ScrollBar_3states = NamedRadioButton("ScrollBar_3states", "3 States (faster)", scrollGroup);
    ScrollBar_Proportional = NamedRadioButton("ScrollBar_Proportional", "Proportional (slower)", scrollGroup);
    scrollLayout->addWidget(ScrollBar_3states);
    scrollLayout->addWidget(ScrollBar_Proportional);
    auto *precisionGroup = new QGroupBox(QStringLiteral("Default numeric precision:"), data);
    auto *precisionForm = new QFormLayout(precisionGroup);
    DefaultWidthx = spin("DefaultWidthx", precisionGroup);
    DefaultDecimal = spin("DefaultDecimal", precisionGroup);
    precisionForm->addRow(QStringLiteral("&Size:"), DefaultWidthx);
    precisionForm->addRow(QStringLiteral("Nb of &decimals:"), DefaultDecimal);
    // Only the number of decimals shows; the size is kept.
    DefaultWidthx->hide();
    // The label is a widget of its own; hiding the field leaves it on the page.
    precisionForm->labelForField(DefaultWidthx)->hide();
    DataFilesGroup = new QGroupBox(QStringLiteral("Data files:"), data);
    DataFilesGroup->setObjectName(QStringLiteral("DataFilesGroup"));
    auto *dataFilesLayout = new QVBoxLayout(DataFilesGroup);
    MakeBackup = NamedCheckBox("MakeBackup", "Make a &backup for session", DataFilesGroup);
    MakeBackup->setEnabled(false);
    SetReadOnly = NamedCheckBox("SetReadOnly", "Set variables to \"Read Only\" on first access", DataFilesGroup);
    dataFilesLayout->addWidget(MakeBackup);
    dataFilesLayout->addWidget(SetReadOnly);
    DataFilesGroup->hide();
    // Although it sits on the data page, this button changes the font of the notebook's Memo1, not
    // that of the data grids.
    Button3 = new QPushButton(QStringLiteral("Editor Font"), data);
    Button3->setObjectName(QStringLiteral("Button3"));
    connect(Button3, &QPushButton::clicked, this, &TPreferences::EditorFontClick);
    dataLayout->addWidget(ConfirmationGroup, 0, 0);
    dataLayout->addWidget(gridGroup, 0, 1);
    dataLayout->addWidget(scrollGroup, 1, 0);
    dataLayout->addWidget(precisionGroup, 1, 1);
    dataLayout->addWidget(accessGroup, 2, 0);
    dataLayout->addWidget(DataFilesGroup, 2, 1);
    dataLayout->addWidget(Button3, 3, 1, Qt::AlignRight);
    PageControl1->addTab(data, QStringLiteral("Data"));
    // The filter lets the dialog see double-clicks on the group boxes, which eventFilter turns
    // into a switch of all their check boxes, without a subclass of QGroupBox.
    for (QGroupBox *group : {ConfirmationGroup, DataFilesGroup})
        group->installEventFilter(this);

    // ---- Buttons ------------------------------------------------------------------------
    auto *buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(buttons);
    // The work is done before accept() hides the dialog, so an error message from saving appears
    // while it is still open. The dialog closes afterwards even when saving failed.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        OkButtonClick();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and closing the window reject the dialog too, so the undo hangs on the rejected
    // signal and not on the Cancel button alone.
    connect(this, &QDialog::rejected, this, &TPreferences::CancelButtonClick);

    // The store is read from the settings file once, when the dialog is made.
    ReadPreferences();
    // All named controls must exist by now, since an entry whose control is not found is passed
    // over in silence.
    controlsFromStore(ThePreferences());
}

// Wraps a folder field and a browse button into one widget that a form layout can take as a single
// row. The row is made under the field's present parent and then becomes the field's parent
// itself; control() still finds the field because its search goes through all levels of children.
// The button is named after the field, as in "DataDirectoryButton".
QWidget *TPreferences::folderRow(QLineEdit *edit)
{
    auto *row = new QWidget(edit->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    auto *browse = new QPushButton(QStringLiteral("..."), row);
    browse->setObjectName(edit->objectName() + QStringLiteral("Button"));
    layout->addWidget(browse);
    // askFolder, when set, stands in for the system's folder dialog. An empty answer means
    // cancelled and leaves the field's text alone.
    connect(browse, &QPushButton::clicked, this, [this, edit] {
        const QString folder = askFolder ? askFolder(edit->text())
                                         : QFileDialog::getExistingDirectory(
                                               this, QStringLiteral("Select directory"), edit->text());
        if (!folder.isEmpty())
            edit->setText(TrimFolderText(folder));
    });
    // Typed text is trimmed when the field is left or Enter is pressed. setText does not emit
    // editingFinished, so this cannot call itself again.
    connect(edit, &QLineEdit::editingFinished, this, [edit] { edit->setText(TrimFolderText(edit->text())); });
    return row;
}

// Searches children at every level and gives null for an unknown name. Two controls with the same
// object name would hide one another here, so names must be unique in the whole dialog.
QWidget *TPreferences::control(const QString &name) const
{
    return findChild<QWidget *>(name);
}

// The kind of control decides which form of the entry's value is used. For an entry without a
// control the pointer is null, all the casts give null and nothing happens.
void TPreferences::controlsFromStore(const PreferenceStore &store)
{
    for (const SettingsEntry &e : store.entries()) {
        QWidget *w = control(e.name());
        // For radio buttons the order of the entries does not matter: Qt refuses to uncheck the
        // checked button of an exclusive group, and checking the stored one unchecks the others.
        if (auto *box = qobject_cast<QCheckBox *>(w))
            box->setChecked(e.checked());
        else if (auto *button = qobject_cast<QRadioButton *>(w))
            button->setChecked(e.checked());
        else if (auto *number = qobject_cast<QSpinBox *>(w))
            number->setValue(e.value());
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setText(e.text());
    }
    // toggled is emitted only when a button changes. Calling the slot here sets the two groups
    // right even when the stored mode was already the one shown.
    pModeClicked();
}

// The reverse of controlsFromStore, matching by the same names. It changes the store in memory
// only; OkButtonClick saves it to the file afterwards.
void TPreferences::controlsToStore(PreferenceStore &store) const
{
    for (const SettingsEntry &e : store.entries()) {
        QWidget *w = control(e.name());
        if (auto *box = qobject_cast<QCheckBox *>(w))
            store.setChecked(e.name(), box->isChecked());
        else if (auto *button = qobject_cast<QRadioButton *>(w)) {
            // Only the chosen button is written and none is ever set to false here, so the other
            // entries of the group depend on what the store does with this call.
            if (button->isChecked())
                store.setChecked(e.name(), true);
        } else if (auto *number = qobject_cast<QSpinBox *>(w))
            store.setNumber(e.name(), number->value());
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            store.setText(e.name(), line->text());
    }
}

// Gives the text of the font label: Arial in bold at 10 points becomes "ARIAL Bold (10)".
QString TPreferences::FontDescription(const QFont &font)
{
    QString text = font.family().toUpper();
    if (font.bold())
        text += QStringLiteral(" Bold");
    if (font.italic())
        text += QStringLiteral(" Italic");
    int points = font.pointSize();
    if (points <= 0)
        points = qRound(font.pointSizeF());
    return text + QStringLiteral(" (") + QString::number(points) + QLatin1Char(')');
}

// Brings a folder to one spelling, without blanks, tabs or slashes at its end, so that the
// comparison in SetPreferences does not take "/data/" and "/data" for different folders. Blanks at
// the start of a path are kept.
QString TPreferences::TrimFolderText(const QString &text)
{
    QString folder = text;
    // Blanks and slashes may alternate: "/data/ /" loses its last three characters and gives
    // "/data". The loop stops at one character, so "//" ends as "/" and is not emptied.
    while (folder.size() > 1
           && (folder.endsWith(QLatin1Char(' ')) || folder.endsWith(QLatin1Char('\t'))
               || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    // A lone blank goes too; a lone "/" is the root folder.
    if (folder.trimmed().isEmpty())
        return {};
    return folder;
}

// Reads the font from the grid itself, so the label also follows a change that has not been
// confirmed with OK. Without a data window the label keeps its text.
void TPreferences::refreshFontLabel()
{
    if (DataForm)
        FontLabel->setText(FontDescription(DataForm->DataGrid->font()));
}

// Changing the mode emits toggled for both buttons, so this runs twice. It looks only at
// PMode_text and sets a state rather than flipping one, so the second run changes nothing.
void TPreferences::pModeClicked()
{
    // Text printing options apply to plain-text printing only.
    const bool plain = PMode_text->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(PrintModeGroup), static_cast<QWidget *>(HeaderGroup)})
        SetControlEnabled(w, plain);
}

// The dialog object can be shown many times; filling it here, and not just in the constructor,
// makes each showing start from the store's present values.
void TPreferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Takes the snapshot that the end of the dialog is measured against: the folders for
// SetPreferences, the fonts for CancelButtonClick. It must run before the user can change
// anything.
void TPreferences::FormActivate()
{
    controlsFromStore(ThePreferences());
    // Read from the fields after they were filled above; before that they could still hold text
    // from an earlier showing.
    m_shownData = DataDirectory->text();
    m_shownListing = ListingDirectory->text();
    m_shownScript = ScriptDirectory->text();
    m_menuChanged = false;
    // What Cancel puts back.
    m_fontsNoted = DataForm && EditForm;
    if (DataForm) {
        m_gridFont = DataForm->DataGrid->font();
        m_gridTitleFont = DataForm->DataGrid->horizontalHeader()->font();
        m_gridFont2 = DataForm->DataGrid2->font();
    }
    if (EditForm)
        m_editorFont = EditForm->Memo1->font();
    refreshFontLabel();
    PageControl1->setCurrentIndex(0);
}

// Applies the chosen font to both data grids at once, as a preview. It reaches the settings file
// only through OkButtonClick, and CancelButtonClick puts the noted fonts back.
void TPreferences::ChangeFontClick()
{
    if (!DataForm)
        return;
    QFont font = DataForm->DataGrid->font();
    // askFont, when set, answers in place of Qt's font dialog. Both ways leave the choice in font
    // and tell by their result whether one was made; otherwise the grids stay untouched.
    const bool chosen = askFont ? askFont(font, {}) : [&] {
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, this);
        return ok;
    }();
    if (!chosen)
        return;
    // The column titles use the chosen font in bold. Only the plain grid font is saved on OK, so
    // the title font has to be derived from it, as here.
    QFont title = font;
    title.setBold(true);
    for (QTableView *grid : {DataForm->DataGrid, DataForm->DataGrid2}) {
        grid->setFont(font);
        grid->horizontalHeader()->setFont(title);
    }
    refreshFontLabel();
}

// Offers fixed-width fonts for the notebook and applies the choice at once. As with the grids,
// Cancel can take it back from the font noted by FormActivate.
void TPreferences::EditorFontClick()
{
    if (!EditForm)
        return;
    QFont font = EditForm->Memo1->font();
    const QFontDialog::FontDialogOptions options = QFontDialog::MonospacedFonts;
    const bool chosen = askFont ? askFont(font, options) : [&] {
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, this, QString(), options);
        return ok;
    }();
    if (!chosen)
        return;
    // Only family and size are taken over; weight and slant stay the notebook's own. If Memo1 is
    // upright and "Courier Italic" at 12 points is chosen, it becomes upright Courier at 12.
    QFont editor = EditForm->Memo1->font();
    editor.setFamily(font.family());
    // pointSize() is -1 for a font whose size is set in pixels; the present size is then kept.
    editor.setPointSize(font.pointSize() > 0 ? font.pointSize() : editor.pointSize());
    EditForm->Memo1->setFont(editor);
}

// The order matters: the folders are trimmed before they are stored, and the store is filled
// before it is saved and before SetPreferences reads it.
void TPreferences::OkButtonClick()
{
    // Folder edits left by the OK button itself.
    for (QLineEdit *folder : {DataDirectory, ListingDirectory, ScriptDirectory})
        folder->setText(TrimFolderText(folder->text()));
    controlsToStore(ThePreferences());
    // Both writes share one try block: when SavePreferences throws, the grid font is not written
    // either, and the work goes on below with the message shown.
    try {
        SavePreferences();
        if (DataForm)
            SaveFontSetting(QStringLiteral("PREFERENCES"), QStringLiteral("DataGridFont"), DataForm->DataGrid->font());
    } catch (const std::exception &e) {
        // The preferences hold for this run even when the file refused them.
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    SetPreferences();
    // The new fonts are now the accepted ones. With the flag cleared, a later rejection cannot
    // bring the old ones back.
    m_fontsNoted = false;
}

// Undoes what the font buttons showed and refills the controls. The flag is cleared first, so the
// fonts are put back at most once for each time they were noted; without noted fonts the call does
// nothing.
void TPreferences::CancelButtonClick()
{
    if (!m_fontsNoted)
        return;
    m_fontsNoted = false;
    if (DataForm) {
        DataForm->DataGrid->setFont(m_gridFont);
        DataForm->DataGrid->horizontalHeader()->setFont(m_gridTitleFont);
        DataForm->DataGrid2->setFont(m_gridFont2);
        DataForm->DataGrid2->horizontalHeader()->setFont(m_gridTitleFont);
    }
    if (EditForm)
        EditForm->Memo1->setFont(m_editorFont);
    // The store needs no undo, because edits reach it only through controlsToStore on OK. It is
    // therefore the source for putting the controls back.
    controlsFromStore(ThePreferences());
}

bool TPreferences::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == ConfirmationGroup || watched == DataFilesGroup)) {
        // The cast holds because watched was just compared with the two group boxes. Returning
        // true ends the event here, so the box does not handle the double-click as well.
        ToggleGroupCheckBoxes(static_cast<QGroupBox *>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the open windows in line with the store, not with the controls, so it can also be called
// without the dialog on screen. Each window is tested first and left out while it does not exist.
void TPreferences::SetPreferences()
{
    const PreferenceStore &p = ThePreferences();
    if (EditForm) {
        // With the preference off the bars disappear, but the text can still be scrolled with the
        // keyboard.
        const Qt::ScrollBarPolicy policy = p.checked(QStringLiteral("ScrollBars")) ? Qt::ScrollBarAsNeeded
                                                                                    : Qt::ScrollBarAlwaysOff;
        EditForm->Memo1->setVerticalScrollBarPolicy(policy);
        EditForm->Memo1->setHorizontalScrollBarPolicy(policy);
    }
    if (Main)
        Main->ApplyBarPreferences();
    // A folder preference changed since the dialog was last shown: the file
    // dialogs start there from now on.
    const QString data = p.text(QStringLiteral("DataDirectory"));
    const QString listing = p.text(QStringLiteral("ListingDirectory"));
    const QString script = p.text(QStringLiteral("ScriptDirectory"));
    // Only a changed folder is passed on. If the dialog was shown with "/a" and OK stores "/b",
    // the main window gets "/b"; if it is still "/a", the main window keeps the folder it has,
    // even one set since by other means.
    if (Main && data != m_shownData)
        Main->setOpenDataFolder(data);
    if (Main && listing != m_shownListing)
        Main->setNotebookFolder(listing);
    if (ScriptEditor && script != m_shownScript)
        ScriptEditor->setDialogFolder(script);
    // The applied folders become the new basis of comparison. Otherwise a second call without a
    // showing in between would pass the same folders on again.
    m_shownData = data;
    m_shownListing = listing;
    m_shownScript = script;
}
