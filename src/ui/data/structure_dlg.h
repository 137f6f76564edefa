#pragma once
// The structure editor: one variable's dictionary entry on three pages
// (description and display, missing and key values, value labels), with
// stepping to the neighbours, rename and Record. It mirrors a
// StructureEditor (data/structure_editor.h), which does the work.
#include "data/structure_editor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

class TStructureDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TStructureDlg(QWidget *parent = nullptr);

    StructureEditor editor;
    // The grid follows the shown variable (column index); unset: nothing.
    std::function<void(int index)> selectColumn;
    // The width or alignment changed: the grid shows it at once.
    std::function<void(int index)> applyDisplay;
    // "Find ": the go-to-variable command; gives the column chosen, -1.
    std::function<int()> findVariable;
    // "Rename": asks the new name (empty: cancelled).
    std::function<QString(const QString &current)> askNewName;

    // Shows variable `index`.
    void showVariable(int index);
    // The controls into editor.fields.
    void collect();

    QTabWidget *PageControl;
    QLabel *VarType;
    QSpinBox *NbDec, *DisplayWidth;
    QLabel *NbDecLabel;
    QRadioButton *VarLeft, *VarRight, *VarCenter;
    QCheckBox *VarReadOnly;
    QLineEdit *Description;
    QPlainTextEdit *LongDescription;
    QLineEdit *Formula;
    QPushButton *RecomputeBtn;
    QWidget *MissingGroup, *KeyGroup, *LabelGroup;
    QLineEdit *Missing1, *Missing2, *Missing3, *KeyValue;
    QRadioButton *MisEqual2, *MisLess2, *MisEqual3, *MisMore3;
    QComboBox *LinkVar;
    QLineEdit *ValueStr, *VarLabelStr;
    QPushButton *MoveBtn;
    QListWidget *ValueLabels;
    QToolButton *SpeedButton2, *SpeedButton1;  // "<", ">"
    QPushButton *BitBtn1, *BitBtn3, *BitBtn2;  // Find, Rename, Record

    void StepClick(int delta);
    void MoveBtnClick();
    void LinkVarChange(int item);
    void RenameClick();
    void RecordClick();
    void FindClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDisplay();
    void fillLabels();
    bool m_loading = false;
};
