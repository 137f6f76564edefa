#pragma once
// The shared progress window: a caption, a bar from 0 to 100 and an optional
// Stop button. One instance, created at start-up and reached through
// ProgressDlg; ShowProgress (core/message_boxes.h) drives it.
#include "core/interaction.h"

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressDlg(QWidget *parent = nullptr);

    // Shows, updates or hides the window for a progress state.
    void ShowState(const ProgressState &state);
    void ShowStop();
    void HideStop();
    // Asks the running operation to stop (StopRequested).
    void StopButtonClick();

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *StopButton = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
};

extern TProgressDlg *ProgressDlg;
