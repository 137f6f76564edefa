#pragma once
// "Partial correlation": the window over the partial-correlation model. The
// grid shows the correlation of each X variable (rows) with each Y variable
// (columns), partialled for the control variables; the pop-up menu (on the
// grid, on the control panel and under "Controlling for:") moves X
// variables into the controls and back. Display options redraw the grid;
// control changes recompute it from the zero-order matrix. OK closes the
// window with the result Accepted; the handler then writes the page.
#include <QDialog>

class OptionSet;
class PartialCorrelationModel;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

class TOpRoveRozo : public QDialog
{
    Q_OBJECT
public:
    TOpRoveRozo(PartialCorrelationModel &model, OptionSet &options, QWidget *parent = nullptr);

    QTableWidget *Matrix = nullptr;
    QPushButton *Button1 = nullptr;   // "Controlling for:"
    QLabel *Panel1 = nullptr;         // the control list
    QCheckBox *Probability = nullptr;
    QRadioButton *Prob_1Tail = nullptr;
    QRadioButton *Prob_2tails = nullptr;
    QCheckBox *Confidence = nullptr;
    QSpinBox *Width = nullptr;
    QCheckBox *ValidN = nullptr;
    QSpinBox *Precision = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QMenu *PopupMenu1 = nullptr;      // rebuilt at every redraw

    // The pop-up's actions, by the variable they carry.
    void ControlFor(const QString &name);
    void RemoveControl(const QString &name);
    void RedrawMatrix();

private:
    void optionsFromControls();
    PartialCorrelationModel &m_model;
    OptionSet &m_options;
};
