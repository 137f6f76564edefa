#pragma once
// "Case description": edits the template that describes each case of the
// open data file ("Case #{CASENUM}"). One instance, created at start-up and
// reached through CaseDescForm; the data window opens it from its case
// panel and shows the current case's description there.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TCaseDescForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCaseDescForm(QWidget *parent = nullptr);

    QLineEdit *DescString;
    QListWidget *VarList;
    QPushButton *ApplyBtn;
    QPushButton *BitBtn2;  // "Close"

    // The data file's template (at open and after each change of file).
    void setTemplate(const QString &text);
    // The markers of the open table into VarList.
    void ReadCaseDescriptor();
    // The edited template is the one in force.
    void ActivateDesc();

    void VarListClick(QListWidgetItem *item);
    void DescStringChange(const QString &text);
    void ApplyBtnClick();

    // Before showing: the list follows the table, the edit the template.
    void prepare();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern TCaseDescForm *CaseDescForm;

// The description of the current case of the open data file, values shown
// as the case description form shows them (labels, the variable's
// decimals, missing values empty).
QString CurrentCaseDescription();
