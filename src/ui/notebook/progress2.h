#pragma once
// The run window "Execute": the page counter, the case counter and the
// status line of the running analysis, with the Cancel button that stops
// it. Not modal: while it is shown the main window is disabled, so Cancel is
// the only way into the program during a run.
// One instance, created at start-up and reached through Progress2.
#include <QDialog>

class QLabel;
class QPushButton;

class TProgress2 : public QDialog
{
    Q_OBJECT
public:
    explicit TProgress2(QWidget *parent = nullptr);
    ~TProgress2() override;

    QLabel *ShowNbAnal;   // "1 of 6"
    QLabel *ShowNbCases;  // cases read so far
    QLabel *TaskName;     // what the run is doing
    QPushButton *BitBtn2; // " Cancel "

    // Shows the window when it is hidden; hides it.
    void ShowRun();
    void HideRun();

    // Cancel: hides the window and stops the analysis and any script.
    void BitBtn2Click();

    // The status line: Text + "...", shown at once; pending events are
    // processed at most every 0.5 s, so Cancel is seen during long work.
    void SetTask(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    qint64 m_lastEvents = 0;
};

extern TProgress2 *Progress2;
