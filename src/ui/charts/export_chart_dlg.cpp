/*
 * Asks where and as what charts are to be saved, and keeps the answers for the next opening in the
 * same run. Folder tree, format box and radio buttons steer the dialog: a folder change goes
 * through listFolder(), a format change through FilterComboBox1Change(). The static Export values
 * feed the first show; format and scope are written back as soon as they change, the folder only
 * on OK. After an accepted dialog the answers are read with choice(). No chart is written here.
 */
#include "ui/charts/export_chart_dlg.h"

#include "core/message_boxes.h"
#include "core/message_table.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// An empty folder means that none has been remembered yet; the constructor then takes the current
// directory.
QString TExportChartDlg::ExportFolder;
QString TExportChartDlg::ExportExtension = QStringLiteral(".BMP");
int TExportChartDlg::ExportFormatIndex = 0;
bool TExportChartDlg::ExportCurrentOnly = true;

// Must repeat the initial values above, or a reset would differ from a fresh start.
void TExportChartDlg::ResetRememberedValues()
{
    ExportFolder.clear();
    ExportExtension = QStringLiteral(".BMP");
    ExportFormatIndex = 0;
    ExportCurrentOnly = true;
}

TExportChartDlg::TExportChartDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportChartDlg"));
    setWindowTitle(QStringLiteral("Export charts"));
    resize(691, 389);

    // Top bar: the formats and the view button.
    Label1 = new QLabel(QStringLiteral("File type:"), this);
    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
    // Entries are added in format order, so a combo box index is also the format index.
    for (int i = 0; i < kExportFormatCount; ++i)
        FilterComboBox1->addItem(ExportFormatEntry(i));
    SelectView = new QToolButton(this);
    SelectView->setObjectName(QStringLiteral("SelectView"));
    SelectView->setAutoRaise(true);
    SelectView->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SelectView->setToolTip(QStringLiteral("View"));
    ViewPopup = new QMenu(this);
    auto *views = new QActionGroup(this);
    LargeIcons1 = ViewPopup->addAction(QStringLiteral("Icons"));
    SmallIcons1 = ViewPopup->addAction(QStringLiteral("Small Icons"));
    List1 = ViewPopup->addAction(QStringLiteral("List"));
    Detail1 = ViewPopup->addAction(QStringLiteral("Details"));
    for (QAction *a : {LargeIcons1, SmallIcons1, List1, Detail1}) {
        a->setCheckable(true);
        views->addAction(a);
        // triggered is not emitted by setChecked(), so checking an item in code does not re-enter
        // setViewStyle().
        connect(a, &QAction::triggered, this, [this, a] { setViewStyle(a); });
    }
    Detail1->setChecked(true);
    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(FilterComboBox1, 1);
    top->addWidget(SelectView);

    // Folders on the left, the files of the chosen format on the right.
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QStringLiteral("/"));
    Treeview = new QTreeView(this);
    Treeview->setObjectName(QStringLiteral("Treeview"));
    Treeview->setModel(m_folders);
    for (int c = 1; c < m_folders->columnCount(); ++c)
        Treeview->hideColumn(c);
    Treeview->setHeaderHidden(true);

    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files);  // folders are never listed
    m_files->setNameFilterDisables(false);
    m_files->setReadOnly(true);
    FileList = new QListView(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileDetails = new QTreeView(this);
    FileDetails->setObjectName(QStringLiteral("FileDetails"));
    FileDetails->setRootIsDecorated(false);
    // Both views share one model, so a new filter reaches either of them; the root index, however,
    // belongs to the view and is set in listFolder() for both.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(FileList),
                                    static_cast<QAbstractItemView *>(FileDetails)}) {
        view->setModel(m_files);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    m_fileViews = new QStackedWidget(this);
    m_fileViews->addWidget(FileList);
    m_fileViews->addWidget(FileDetails);
    m_fileViews->setCurrentWidget(FileDetails);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(Treeview);
    splitter->addWidget(m_fileViews);
    splitter->setSizes({250, 440});

    // Bottom: what is saved, and under which name.
    auto *saveLabel = new QLabel(QStringLiteral("Save:"), this);
    CurrentChart = new QRadioButton(QStringLiteral("&Current chart"), this);
    CurrentChart->setObjectName(QStringLiteral("CurrentChart"));
    CurrentChart->setChecked(true);
    AllCharts = new QRadioButton(QStringLiteral("&All charts"), this);
    AllCharts->setObjectName(QStringLiteral("AllCharts"));
    Label2 = new QLabel(QStringLiteral("File &Name:"), this);
    Label5 = new QLabel(QStringLiteral("File &Prefix:"), this);
    Label5->hide();
    Prefix = new QLineEdit(this);
    Prefix->setObjectName(QStringLiteral("Prefix"));
    Label2->setBuddy(Prefix);
    Label5->setBuddy(Prefix);
    Label6 = new QLabel(QStringLiteral("xxx.BMP"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto *bottom = new QGridLayout;
    bottom->addWidget(saveLabel, 0, 0);
    bottom->addWidget(CurrentChart, 0, 1);
    bottom->addWidget(AllCharts, 0, 2);
    bottom->addWidget(Label2, 1, 0);
    // Label2 and Label5 share this cell; ResetButtons() shows one and hides the other.
    bottom->addWidget(Label5, 1, 0);
    bottom->addWidget(Prefix, 1, 1, 1, 2);
    bottom->addWidget(Label6, 1, 3);
    bottom->addWidget(BitBtn2, 0, 4);
    bottom->addWidget(BitBtn3, 1, 4);
    bottom->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // activated and clicked are not emitted when code sets the controls. Restoring them in
    // showEvent() therefore runs no handler, and what has to follow is called there by hand.
    connect(FilterComboBox1, qOverload<int>(&QComboBox::activated), this, &TExportChartDlg::FilterComboBox1Change);
    connect(CurrentChart, &QRadioButton::clicked, this, &TExportChartDlg::CurrentChartClick);
    connect(AllCharts, &QRadioButton::clicked, this, &TExportChartDlg::AllChartsClick);
    connect(SelectView, &QToolButton::clicked, this, &TExportChartDlg::SelectViewClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TExportChartDlg::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(Treeview->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { listFolder(m_folders->filePath(current)); });

    // The first opening of a run starts in the current folder.
    if (ExportFolder.isEmpty())
        ExportFolder = QDir::currentPath();
    selectFolder(ExportFolder);
}

TExportChartDlg::~TExportChartDlg() = default;

// The remembered format and scope are restored on the first show only; later shows keep the
// controls as they are and just list the folder again.
void TExportChartDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_firstActivation) {
        m_firstActivation = false;
        FilterComboBox1->setCurrentIndex(ExportFormatIndex);
        FilterComboBox1Change();
        (ExportCurrentOnly ? CurrentChart : AllCharts)->setChecked(true);
        ResetButtons();
    }
    listFolder(selectedFolder());
}

void TExportChartDlg::selectFolder(const QString &folder)
{
    const QModelIndex index = m_folders->index(folder);
    if (index.isValid()) {
        Treeview->setCurrentIndex(index);
        Treeview->scrollTo(index);
    }
    // An index found above may have listed the folder through the selection signal already; this
    // call also covers a folder the tree cannot find.
    listFolder(folder);
}

QString TExportChartDlg::selectedFolder() const
{
    const QModelIndex index = Treeview->currentIndex();
    return index.isValid() ? m_folders->filePath(index) : ExportFolder;
}

void TExportChartDlg::listFolder(const QString &folder)
{
    // Views do not follow the model's root path by themselves, so each is given the returned
    // index.
    const QModelIndex root = m_files->setRootPath(folder);
    FileList->setRootIndex(root);
    FileDetails->setRootIndex(root);
}

QAbstractItemView *TExportChartDlg::shownFileView() const
{
    return qobject_cast<QAbstractItemView *>(m_fileViews->currentWidget());
}

// Takes the extension from the sample text: "xxx.BMP" from position 3 on gives ".BMP", hence the
// filter "*.BMP". This relies on exactly three characters before the dot. With nothing selected
// the box returns -1, which becomes format 0.
void TExportChartDlg::FilterComboBox1Change()
{
    const int index = std::max(0, FilterComboBox1->currentIndex());
    Label6->setText(ExportFormatSample(index));
    ExportFormatIndex = index;
    ExportExtension = Label6->text().mid(3, 10).toUpper();
    // Only files of the chosen format, whatever the case of their extension.
    m_files->setNameFilters({QLatin1Char('*') + ExportExtension});
}

void TExportChartDlg::CurrentChartClick()
{
    ExportCurrentOnly = true;
    ResetButtons();
}

void TExportChartDlg::AllChartsClick()
{
    ExportCurrentOnly = false;
    ResetButtons();
}

// Reads the radio button rather than ExportCurrentOnly, so the button must be set before the call.
// The sample name is shown only for all charts, where the text field holds a prefix.
void TExportChartDlg::ResetButtons()
{
    Prefix->show();
    const bool all = AllCharts->isChecked();
    Label2->setVisible(!all);
    Label5->setVisible(all);
    Label6->setVisible(all);
    FilterComboBox1Change();
}

// Without a usable name the message appears and the dialog stays open. Otherwise the name as
// returned goes back into the field, from where choice() reads it, and the folder is remembered
// before accept() closes the dialog.
void TExportChartDlg::BitBtn2Click()
{
    const std::optional<QString> name = ExportNameAfterOk(Prefix->text(), CurrentChart->isChecked(), ExportExtension);
    if (!name) {
        ShowErrorMessage(GetIntlString(942));
        Prefix->setFocus();
        return;
    }
    Prefix->setText(*name);
    ExportFolder = selectedFolder();
    accept();
}

// Meaningful after OK only: until then ExportFolder is still the folder remembered before, not the
// one selected in the tree.
ExportChoice TExportChartDlg::choice() const
{
    return {ExportFolder, FilterComboBox1->currentIndex(), CurrentChart->isChecked(), Prefix->text()};
}

void TExportChartDlg::SelectViewClick()
{
    ViewPopup->popup(SelectView->mapToGlobal(QPoint(0, SelectView->height())));
}

// Details uses the tree view; the other three styles reshape the single list view.
void TExportChartDlg::setViewStyle(QAction *item)
{
    item->setChecked(true);
    if (item == Detail1) {
        m_fileViews->setCurrentWidget(FileDetails);
        return;
    }
    m_fileViews->setCurrentWidget(FileList);
    // setViewMode() leaves properties alone that were set explicitly, so each branch sets its own
    // flow; otherwise the previous style's flow would remain.
    if (item == LargeIcons1) {
        FileList->setViewMode(QListView::IconMode);
        FileList->setIconSize(QSize(32, 32));
        FileList->setFlow(QListView::LeftToRight);
    } else if (item == SmallIcons1) {
        FileList->setViewMode(QListView::ListMode);
        FileList->setIconSize(QSize(16, 16));
        FileList->setFlow(QListView::LeftToRight);
    } else {
        FileList->setViewMode(QListView::ListMode);
        FileList->setIconSize(QSize(16, 16));
        FileList->setFlow(QListView::TopToBottom);
    }
    // With wrapping, the icon styles fill row by row and the List style column by column; Adjust
    // lays the items out again when the view is resized.
    FileList->setWrapping(true);
    FileList->setResizeMode(QListView::Adjust);
}
