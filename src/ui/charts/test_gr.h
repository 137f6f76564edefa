#pragma once
// The chart window: the book of chart pages made by the analyses. The page
// list on the left, the page counter with previous and next above, the shown
// page in the work area ("No chart" while the book is empty).
//
// The book itself is the GUI-free ChartBook (TheChartBook()); this window
// shows it and forwards the user's commands to it. Engines fill TempGPage
// and call AddGpage(), here or on the book.
#include "widgets/mdi_child.h"
#include "chartbook/chart_book.h"
#include "chartbook/chart_preferences.h"
#include "ui/charts/chart_export.h"
#include "ui/charts/print_progress.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class ChartView;
class QCPPainter;
class QComboBox;
class QDialog;
class QMenu;
class QLabel;
class QListWidget;
class QPrinter;
class QStackedWidget;
class QToolButton;
class TPrintProgress;

class TTestGr : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TTestGr(QWidget *parent = nullptr);
    ~TTestGr() override;

    ChartBook &Book() const { return m_book; }
    // The staging page of the book.
    GraphPage &TempGPage;
    void AddGpage() { m_book.AddGpage(); }

    // Draws the shown page now (or the empty state).
    void ShowGpage();
    // Stores what the chart shows into the shown page.
    void ChartToPage();

    // Page commands.
    void SpeedButton1Click();  // previous page
    void SpeedButton2Click();  // next page
    void ListGraphClick(int row);
    void MnuDeleteClick();
    void Rename1Click();

    // ---- The chart-book file -----------------------------------------------------------
    // Appends the pages of a book file to the book and shows page 1. With
    // no name the open dialog asks (and the chosen file joins the history
    // "CHART FILES"). A damaged file keeps the pages before the damage and
    // shows "Invalid file format"; an unreadable one changes nothing. Both
    // set StopRequested.
    void OpenChartFile(const QString &fileName = QString());
    // Saves the book under ChartFileName (Save As without one); the old
    // file becomes "<name>._HX". False when cancelled or failed (the error
    // was shown; Modified stays set).
    bool SaveChartFile();
    // Asks for a name, then saves; false when cancelled (SaveCancelled) or
    // failed.
    bool SaveAsgraphic();
    // The new-book question, then an empty book (StopRequested when kept).
    void NewChartWindow();
    // Set when the save-as dialog was cancelled by the last save.
    bool SaveCancelled = false;
    // The open dialog's folder (kept between openings).
    QString OpenChartFolder;

    // ---- Printing, export, clipboard ---------------------------------------------------------------------
    // Prints pages one, two, four or eight to a sheet (preference
    // "ChartsPerPage"): after the print dialog, or in a script run the range
    // PrintFromPage..PrintToPage on the default printer, as one job.
    void Print1Click();
    // The export dialog, then the shown chart or every page written in the
    // chosen format.
    void ExportChart();
    // Writes what the chart shows (the current page) to a file; false with
    // the error shown.
    bool exportShownChart(int formatIndex, const QString &fileName);
    // The clipboard: the chart's image, or its SVG drawing with the image.
    void Bitmap1Click();
    void Metafile1Click();
    // The size charts are exported and copied at: the chart's size on the
    // screen, 800 x 600 while it was never laid out.
    QSize exportSize() const;

    bool ExecuteChildCommand(ChildCommand command) override;

    // ---- Chart commands and dialogs (nothing while the book is empty) -------------------------------
    void Labels1Click();          // "Title editing"
    void Legend1Click();          // "Legend & Data Labels Options"; also a click on the legend
    void Axis1Click();            // "Axis setting"
    void ChangeSpecific();        // "Specific chart options"
    void Preferences1Click();     // "Chart Preferences" on its first page
    void View3DClick();           // "3D Options" (the main window's rotate command)
    void RotateButtonClick();
    void Button3DClick();         // the 3-D view on or off
    void ShowDataValues1Click();  // data labels off, or on in the default style
    void ChartOrderClick();       // "Chart order"
    void ZoomIn1Click();
    void ZoomReset1Click();
    bool zoomArmed() const;
    // The chart window's pop-up menu for the shown page (built fresh).
    QMenu *buildPopupMenu(QWidget *parent);

    // The font of chart item n (ChartFontItem), the chart's own while none
    // is set. `writeKey` also writes "GFont" n at once.
    ChartFont ItemFont(int item) const;
    void SetItemFont(int item, const ChartFont &font, bool writeKey);

    // Shows a chart dialog modally: true for OK. Tests replace it; without
    // a screen a dialog is cancelled.
    std::function<bool(QDialog &dialog)> runDialog;

    // ---- What the commands ask (tests replace these) ----------------------------------------------------------
    // The open dialog (filter "chart file (*.chx)"): the file, empty when cancelled.
    std::function<QString(const QString &folder)> askOpenChart;
    // The save dialog ("charts file (*.chx)", overwrite question): the
    // file, empty when cancelled.
    std::function<QString(const QString &folder, const QString &proposedName)> askSaveChart;
    // The print dialog: pages 1..pageCount offered, from and to filled with
    // the shown page. False when cancelled; allPages when no range was chosen.
    std::function<bool(QPrinter &printer, int pageCount, int &from, int &to, bool &allPages)> askPrint;
    // The printer of a script run: the default printer; false when there is none.
    std::function<bool(QPrinter &printer)> scriptPrinter;
    // The export dialog: the choice, none when cancelled.
    std::function<std::optional<ExportChoice>()> askExport;
    // The progress window while printing.
    TPrintProgress *PrintProgress() const { return m_printProgress; }

    // The chart preferences the pages are drawn with.
    void SetChartPreferences(const ChartPreferences &prefs);
    const ChartPreferences &Preferences() const { return m_prefs; }

    // The window's parts.
    QListWidget *ListGraph = nullptr;
    ChartView *Chart1 = nullptr;
    QLabel *PageInfo = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QComboBox *OldListGraph = nullptr;
    QLabel *NoChartLabel = nullptr;

signals:
    // The mouse read-out of the chart, for the main window's status bar.
    void readoutChanged(const QString &text);
    // A printed sheet is done (1 for the first of a job).
    void sheetPrinted(int sheet);
    // The shown page was drawn, or zooming ended: the main window's
    // chart buttons and items follow.
    void chartStateChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool execDialog(QDialog &dialog);
    // Draws a scratch copy of the shown page (a dialog's live preview).
    void preview(const GraphPage &scratch);
    void fitListWidth();
    void refillList();
    void updatePageInfo();
    void scheduleDraw();
    bool writeBook(const QString &fileName);
    void reportInvalidFileFormat(const QString &fileName, const QString &damage);
    void printRange(QPrinter &printer, int from, int to);
    bool printSheet(QPrinter &printer, QCPPainter &painter, const std::vector<int> &pages, int perSheet,
                    QString *error);

    ChartBook &m_book;
    ChartPreferences m_prefs;
    // The copy of the shown page a dialog's preview draws.
    GraphPage m_previewPage;
    QStackedWidget *m_work = nullptr;
    bool m_drawPending = false;
    bool m_laidOut = false;
    QPointer<TPrintProgress> m_printProgress;
};

extern TTestGr *TestGr;
