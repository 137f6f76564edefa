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

class ChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;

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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refillList();
    void updatePageInfo();
    void scheduleDraw();

    ChartBook &m_book;
    ChartPreferences m_prefs;
    QStackedWidget *m_work = nullptr;
    bool m_drawPending = false;
};

extern TTestGr *TestGr;
