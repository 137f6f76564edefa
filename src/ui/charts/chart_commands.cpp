// The chart window's file, print, export and clipboard commands.
#include "ui/charts/test_gr.h"

#include "chartbook/chart_file.h"
#include "core/file_helpers.h"
#include "core/file_history.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "ui/charts/chart_print.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/export_chart_dlg.h"
#include "ui/charts/print_progress.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

// An empty result stands for both a cancelled dialog and a session without a user to ask, and the
// callers treat the two alike. The proposed name is used when saving and ignored when opening.
QString askChartFile(QWidget *parent, const QString &folder, const QString &proposed, bool save)
{
    if (!InteractionService::instance().isInteractive())
        return {};
    QFileDialog dialog(parent, save ? QStringLiteral("Save charts") : QStringLiteral("Open charts"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // BOOK.CHX is listed as well as book.chx.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(save ? QStringLiteral("charts file (*.chx)") : QStringLiteral("chart file (*.chx)"));
    dialog.setDefaultSuffix(QStringLiteral("CHX"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(proposed);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The folders of the books opened last.
        QStringList folders;
        for (const QString &entry : FileHistoryEntries(kChartFilesHistory))
            folders << QFileInfo(entry).absolutePath();
        // Several books opened from one folder would otherwise list that folder once for each
        // book.
        folders.removeDuplicates();
        dialog.setHistory(folders);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Where the file dialogs start when nothing better is known: the output
// folder of the preferences, else the folder of the open project.
QString defaultChartFolder()
{
    QString folder = ListingDirectory();
    if (folder.isEmpty() && !ProjectFileName.isEmpty())
        folder = QFileInfo(ProjectFileName).absolutePath();
    return folder;
}

// Rounded to the nearest whole percent, so 1 of 3 gives 33 and 2 of 3 gives 67. A total of 0 gives
// 0 instead of dividing by it.
int percentOf(int k, int n)
{
    return n > 0 ? int(std::lround(100.0 * k / n)) : 0;
}

} // namespace

// ---- The chart-book file -----------------------------------------------------------------------

void TTestGr::OpenChartFile(const QString &fileName)
{
    m_book.NewlyCreated = false;
    StopRequested = false;
    // Taken before any page is added, because after the append the book can no longer tell whether
    // it started empty. The answer decides below whether the book takes over the file's name and
    // counts as unmodified.
    const bool wasEmpty = m_book.NbGPages() == 0;
    // Each way out of this method runs this, so the menus are also brought up to date after a
    // cancelled dialog or a file that could not be read.
    const auto finish = [this] {
        m_book.TempGPage = GraphPage{};
        UpdateMainMenus();
    };

    QString file = fileName;
    if (file.isEmpty()) {
        const QString folder = OpenChartFolder.isEmpty() ? defaultChartFolder() : OpenChartFolder;
        file = askOpenChart ? askOpenChart(folder) : askChartFile(this, folder, QString(), false);
        if (file.isEmpty()) {
            finish();
            return;
        }
        // A file picked in the dialog sets the folder where the next dialog starts and enters the
        // history. A name passed in by the caller does neither: it clears the folder, so the next
        // dialog falls back to defaultChartFolder.
        OpenChartFolder = QFileInfo(file).absolutePath();
        AddToFileHistory(kChartFilesHistory, file);
    } else {
        OpenChartFolder.clear();
    }

    ScopedBusyIndicator busy;
    ChartFileReadResult read;
    QString error;
    if (!ReadChartFile(file, read, &error)) {
        // The busy indicator ends before the message, which waits for the user.
        busy.restore();
        ShowErrorMessage(error);
        StopRequested = true;
        finish();
        return;
    }
    // A book appended to one with pages keeps its own name: a later Save
    // must not put those pages into the file they came from.
    if (wasEmpty && !read.pages.empty())
        m_book.ChartFileName = file;
    // Moving the pages out may leave read.pages empty, so the test for the file name has to come
    // before this. Pages read from a damaged file are added too, and the damage is reported
    // afterwards.
    m_book.AppendStoredPages(std::move(read.pages));
    busy.restore();
    if (!read.valid)
        reportInvalidFileFormat(file, read.damage);
    // A book that now holds nothing but the file's pages has nothing to save. One that already had
    // pages keeps whatever flag the append left.
    if (wasEmpty)
        m_book.Modified = false;
    RecordLine(QStringLiteral("OPEN \"") + file + QStringLiteral("\";"));
    if (m_book.NbGPages() > 0)
        m_book.setCurrentGpage(1);
    ShowGpage();
    finish();
}

void TTestGr::reportInvalidFileFormat(const QString &fileName, const QString &damage)
{
    ShowErrorMessage(GetIntlString(699) + QStringLiteral("\n") + fileName + QStringLiteral(", ") + damage);
    StopRequested = true;
}

// Cancelling the name dialog and failing to write both return false. SaveCancelled, cleared here
// and set in SaveAsgraphic, tells the caller which of the two happened.
bool TTestGr::SaveChartFile()
{
    SaveCancelled = false;
    if (m_book.ChartFileName.isEmpty())
        return SaveAsgraphic();
    return writeBook(m_book.ChartFileName);
}

// Writes the pages in book order to the given name without touching m_book.ChartFileName, which is
// the caller's task. The vector holds plain pointers, and the pages stay with the book.
bool TTestGr::writeBook(const QString &fileName)
{
    ScopedBusyIndicator busy;
    std::vector<const GraphPage *> pages;
    for (int i = 1; i <= m_book.NbGPages(); ++i)
        pages.push_back(m_book.page(i));
    QString error;
    const bool written =
        WriteChartFile(fileName, pages, &error, [](int i, int n) { SetMainGauge(percentOf(i, n)); });
    // Cleared on success and failure alike, so that no half-filled gauge stays behind.
    SetMainGauge(0);
    busy.restore();
    if (!written) {
        ShowErrorMessage(error.isEmpty() ? QStringLiteral("Cannot write %1").arg(fileName) : error);
        return false;
    }
    // Saved; error may still say that the backup could not be renewed.
    if (!error.isEmpty())
        ShowErrorMessage(error);
    ShowGpage();
    // Reached only once the file is written, so a failed save leaves the book marked as it was.
    m_book.Modified = false;
    return true;
}

bool TTestGr::SaveAsgraphic()
{
    // The folder of the last open dialog counts only for a book that has a file name. A new book,
    // or one opened by a name passed in, starts from the default folder.
    QString folder = m_book.ChartFileName.isEmpty() ? QString() : OpenChartFolder;
    if (folder.isEmpty())
        folder = defaultChartFolder();
    const QString proposed = QFileInfo(m_book.ChartFileName).fileName();
    QString file = askSaveChart ? askSaveChart(folder, proposed) : askChartFile(this, folder, proposed, true);
    if (file.isEmpty()) {
        SaveCancelled = true;
        return false;
    }
    // The dialog adds its default suffix itself, but a name from askSaveChart may come without
    // one. "results" becomes "results.CHX", while "results.old" already has a suffix and stays as
    // it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".CHX");
    const QString previous = m_book.ChartFileName;
    // The new name is in place while writeBook runs and is put back when the write fails, so a
    // later Save still goes to the former file.
    m_book.ChartFileName = file;
    if (!writeBook(file)) {
        m_book.ChartFileName = previous;
        return false;
    }
    updatePageInfo();
    AddToFileHistory(kChartFilesHistory, file);
    return true;
}

void TTestGr::NewChartWindow()
{
    m_book.NewChartWindow();
    UpdateMainMenus();
}

// ---- Printing --------------------------------------------------------------------------------------

void TTestGr::Print1Click()
{
    // Three sources can supply the page range: a running script, the askPrint hook or the print
    // dialog. They meet at ClampPrintRange, so none of them has to check the numbers against the
    // book.
    const int count = m_book.NbGPages();
    QPrinter printer(QPrinter::ScreenResolution);
    int from = m_book.CurrentGpage();
    int to = from;
    if (ScriptRunning) {
        // A script prints one copy without asking, on the default printer.
        const bool ready = scriptPrinter ? scriptPrinter(printer) : [&printer] {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            if (info.isNull())
                return false;
            printer.setPrinterName(info.printerName());
            return true;
        }();
        if (!ready) {
            ScriptError(QStringLiteral("No printer is available"));
            return;
        }
        printer.setCopyCount(1);
        from = PrintFromPage;
        to = PrintToPage;
    } else {
        bool allPages = false;
        bool accepted = false;
        if (askPrint) {
            accepted = askPrint(printer, count, from, to, allPages);
        } else if (InteractionService::instance().isInteractive()) {
            QPrintDialog dialog(&printer, this);
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
            dialog.setMinMax(1, std::max(1, count));
            dialog.setFromTo(from, to);
            accepted = dialog.exec() == QDialog::Accepted;
            // Whatever the dialog offers besides a page range counts as all pages, and its page
            // numbers are then replaced by 1 and count.
            allPages = dialog.printRange() != QAbstractPrintDialog::PageRange;
            from = dialog.fromPage();
            to = dialog.toPage();
        }
        if (!accepted)
            return;
        if (allPages) {
            from = 1;
            to = count;
            RecordLine(QStringLiteral("PRINT CHART;"));
        } else {
            // The line holds the numbers as they were asked for, since the range is clamped to the
            // book afterwards.
            RecordLine(QStringLiteral("PRINT CHART FROM=%1 TO=%2;").arg(from).arg(to));
        }
    }
    const PrintRange range = ClampPrintRange(from, to, count);
    if (range.empty()) {
        // Nothing to print: no job starts.
        ShowErrorMessage(GetIntlString(706));
        if (ScriptRunning)
            StopRequested = true;
        return;
    }
    printRange(printer, range.from, range.to);
}

// Prints through the chart on screen: each page is made the current one, shown and then painted on
// the sheet. The window therefore runs through the range while the job lasts.
void TTestGr::printRange(QPrinter &printer, int from, int to)
{
    const int perSheet = ChartsPerSheetPreference();
    const SheetLayout layout = SheetLayoutFor(perSheet);
    const auto sheets = SheetsOfRange(from, to, perSheet);
    const int total = to - from + 1;
    // The printer belongs to the caller, so the orientation the layout asks for is undone at the
    // end.
    const QPageLayout::Orientation oldOrientation = printer.pageLayout().orientation();
    printer.setPageOrientation(layout.orientation);
    printer.setDocName(QStringLiteral("Tolvara chart ") + QString::number(from));
    // A stop left over from an earlier command would otherwise end the job after its first sheet.
    StopRequested = false;

    auto *progress = new TPrintProgress(this);
    m_printProgress = progress;
    progress->setAttribute(Qt::WA_DeleteOnClose);
    if (InteractionService::instance().isInteractive())
        progress->show();
    ScopedBusyIndicator busy;

    QCPPainter painter;
    QString error;
    // Starts as the page now shown, so that it stays when no sheet gets printed. Later it moves on
    // only after a whole sheet has succeeded.
    int lastPrinted = m_book.CurrentGpage();
    if (!painter.begin(&printer)) {
        error = QStringLiteral("Printing could not start on %1")
                    .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
    } else {
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            const std::vector<int> &sheet = sheets[s];
            // The place of the sheet's first chart within the range. For pages 3 to 10, a sheet
            // that begins with page 7 gives k = 5 of 8, and the gauge shows 63.
            const int k = sheet.front() - from + 1;
            SetMainGauge(percentOf(k, total));
            progress->ChartPage->setText(QString::number(k) + GetIntlString(700) + QString::number(total));
            // The first sheet is there once the painter has begun, so a new one is requested from
            // the second on.
            if (s > 0 && !printer.newPage()) {
                error = QStringLiteral("The printer refused a new sheet");
                break;
            }
            if (!printSheet(printer, painter, sheet, perSheet, &error))
                break;
            lastPrinted = sheet.back();
            emit sheetPrinted(int(s) + 1);
            // Lets a stop request come in between two sheets. The loop looks at StopRequested
            // right after this, so a sheet once begun is finished.
            QCoreApplication::processEvents();
            if (StopRequested)
                break;
        }
        // An error drops the job. A stop by the user leaves error empty, so the sheets painted so
        // far are still ended normally.
        if (!error.isEmpty())
            printer.abort();
        painter.end();
    }
    // The last page printed stays shown.
    m_book.setCurrentGpage(lastPrinted);
    ShowGpage();
    SetMainGauge(0);
    progress->close();
    printer.setPageOrientation(oldOrientation);
    busy.restore();
    if (!error.isEmpty())
        ShowErrorMessage(error);
}

bool TTestGr::printSheet(QPrinter &printer, QCPPainter &painter, const std::vector<int> &pages, int perSheet,
                         QString *error)
{
    const SheetLayout layout = SheetLayoutFor(perSheet);
    const QSizeF sheetSize(printer.width(), printer.height());
    const QSize chartSize = exportSize();
    // The position of a chart on the sheet is its index in the layout, so charts beyond the
    // layout's positions are not drawn.
    for (std::size_t i = 0; i < pages.size() && i < layout.positions.size(); ++i) {
        m_book.setCurrentGpage(pages[i]);
        ShowGpage();
        const GraphPage *page = m_book.AGpage();
        if (!page) {
            *error = QStringLiteral("The chart of page %1 is gone").arg(pages[i]);
            return false;
        }
        PrintMargins margins = layout.positions[i];
        // A chart alone on its sheet takes the layout's margins as they are. Where several share a
        // sheet, the margins are worked out again from the chart's size and the sheet's.
        if (layout.positions.size() > 1)
            margins = SetPrintMargins(page->GraphType == 1, QSizeF(chartSize), sheetSize,
                                      layout.orientation == QPageLayout::Portrait, margins);
        const QRect rect = PrintRect(sheetSize, margins).toRect();
        if (rect.width() <= 0 || rect.height() <= 0)
            continue;
        painter.save();
        // The chart is drawn from the painter's origin, so the origin is moved to the chart's
        // place. Save and restore keep that shift from adding up over the charts of a sheet.
        painter.translate(rect.topLeft());
        Chart1->toPainter(&painter, rect.width(), rect.height());
        painter.restore();
    }
    return true;
}

// ---- Export and clipboard ----------------------------------------------------------------------------

QSize TTestGr::exportSize() const
{
    // Before the window has been laid out the widget has no useful size, and 800 by 600 stands in.
    // Printing, export and both clipboard commands take their size from here.
    if (m_laidOut && Chart1->width() > 1 && Chart1->height() > 1)
        return Chart1->size();
    return QSize(800, 600);
}

bool TTestGr::exportShownChart(int formatIndex, const QString &fileName)
{
    GraphPage *page = m_book.AGpage();
    if (!page)
        return false;
    // Redraws only when the widget holds another page than the current one. ExportChart has
    // usually shown the page already.
    if (Chart1->page() != page)
        ShowGpage();
    QString error;
    if (!WriteChartExport(*Chart1, *page, formatIndex, fileName, exportSize(), &error)) {
        ShowErrorMessage(error);
        return false;
    }
    return true;
}

void TTestGr::ExportChart()
{
    // Stays empty when the dialog is cancelled or there is no user to ask, and the export then
    // ends without touching a file.
    std::optional<ExportChoice> choice;
    if (askExport) {
        choice = askExport();
    } else if (InteractionService::instance().isInteractive()) {
        TExportChartDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            choice = dialog.choice();
    }
    if (!choice || m_book.NbGPages() == 0)
        return;
    const QString extension = ExportExtensionOf(choice->formatIndex);
    const QString folder = choice->folder.endsWith(u'/') ? choice->folder : choice->folder + u'/';
    ScopedBusyIndicator busy;
    if (choice->currentOnly) {
        exportShownChart(choice->formatIndex, folder + choice->name);
    } else {
        const int count = m_book.NbGPages();
        for (int a = 1; a <= count; ++a) {
            // The export writes what the chart widget shows, so each page must become the current
            // one first. The last page reached stays current afterwards.
            m_book.setCurrentGpage(a);
            SetMainGauge(percentOf(a, count));
            ShowGpage();
            // A file that cannot be written ends the export; the files
            // written before it stay.
            if (!exportShownChart(choice->formatIndex, folder + NumberedExportName(choice->name, a, extension)))
                break;
        }
    }
    SetMainGauge(0);
}

void TTestGr::Bitmap1Click()
{
    if (!m_book.AGpage())
        return;
    if (Chart1->page() != m_book.AGpage())
        ShowGpage();
    QGuiApplication::clipboard()->setImage(Chart1->toImage(exportSize()));
}

void TTestGr::Metafile1Click()
{
    GraphPage *page = m_book.AGpage();
    if (!page)
        return;
    if (Chart1->page() != page)
        ShowGpage();
    QGuiApplication::clipboard()->setMimeData(ChartMimeData(*Chart1, exportSize(), ListTitleOf(*page)));
}

// ---- The main window's shared commands ---------------------------------------------------------------

bool TTestGr::ExecuteChildCommand(ChildCommand command)
{
    // The result says whether the command is one this window handles, not whether it succeeded: a
    // cancelled save or a print without pages still returns true.
    switch (command) {
    case ChildCommand::Delete:
        MnuDeleteClick();
        return true;
    case ChildCommand::Print:
        if (m_book.NbGPages() > 0)
            Print1Click();
        return true;
    case ChildCommand::New:
        NewChartWindow();
        return true;
    case ChildCommand::Open:
        NewChartWindow();
        if (!StopRequested)
            OpenChartFile();
        return true;
    case ChildCommand::Save:
        SaveChartFile();
        UpdateMainMenus();
        return true;
    default:
        return false;
    }
}
