#pragma once
// The main window: the MDI frame that holds the chart window, the data
// editor, the notebook and the script editor.
#include <QMainWindow>

class MdiChildForm;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;

class TMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdiArea; }
    // Wraps a child window into a sub-window of the MDI area. Closing the
    // sub-window hides it: the child windows live as long as the program.
    QMdiSubWindow *addMdiChild(MdiChildForm *child);
    // The child window of the active sub-window, or none.
    MdiChildForm *activeChild() const;

    QProgressBar *Gauge1 = nullptr;
    void UpdateMenusButtons() {}
    void ShowDataWindowClick() {}

    // Shows the chart window, restored when it was minimised, in front.
    void ShowGraphWindowClick();
    // The same for the notebook.
    void ShowAnalysisWindowClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bringChildForward(MdiChildForm *child);

    QMdiArea *m_mdiArea;
};

extern TMain *Main;
