#pragma once
// The variable chooser shared by all analyses ("Choices Dialog"): the
// variables still to choose on the left, the X (independent) and Y
// (dependent) lists and the weight variable on the right. It shows the
// GUI-free chooser state (TheChooser(), analysis/chooser_model.h) and
// forwards every move to it. Shown modally; Cancel keeps the moves made.
// One instance, created at start-up and reached through ChooseXY.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ChooserModel;

class TChooseXY : public QDialog
{
    Q_OBJECT
public:
    explicit TChooseXY(QWidget *parent = nullptr);

    ChooserModel &Chooser() const;

    QComboBox *ListType;
    QListWidget *VarList;
    QCheckBox *VarSorted;
    QListWidget *IndepList;
    QListWidget *DepList;
    QLineEdit *WeightVarName;
    QPushButton *IncludeBtn;
    QPushButton *IncdepBtn;
    QPushButton *PutWeight;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;
    QPushButton *ClearVariables;
    QPushButton *BitBtn1;  // "&Exchange"
    QLabel *Panel1;        // description of the variable last clicked or moved

    // Rebuilds VarList from the data file and the filter.
    void RefreshChooserVarList();
    void MarkActiveChooserButton();
    void ClearVariablesClick();

    void FormActivate();
    void VarListClick();
    void IndepListClick();
    void DepListClick();
    void IncDepBntClick();  // the X button
    void IncDepBtnClick();  // the Y button
    void ExDepBtnClick();   // Y names back to VarList
    void PutWeightClick();
    void VarListDblClick();
    void VarSortedClick();
    void ListTypeChange();
    void SpeedButton1Click();  // "&Exchange"
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLists();
    void showDescription(const QString &name);
    void selectRow(QListWidget *list, int row);
    void includeInto(int target);
    void excludeFrom(int target);
    bool m_filling = false;
};

extern TChooseXY *ChooseXY;

// Fills a list with the variable names of a type-filter entry (see
// VariableListNames), hidden while it fills.
void FillVariableListBox(int kind, QListWidget *listBox, bool sorted);
// Fills the type filter ("All" ... "Boolean", then the variable sets),
// keeping the selected entry when it is still there, else "Numeric".
void FillVarTypeFilterCombo(QComboBox *combo);
