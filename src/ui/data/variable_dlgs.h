#pragma once
// The small variable dialogs of the Data menu: "Delete Variables",
// "Variable order" and "Find variable". Each is filled by its caller and
// read after it closes.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Picks variables to delete: ListVar (the variables left) and
// DeleteVarList (the chosen), the move button between them.
class TDelVarDlg : public QDialog
{
    Q_OBJECT
public:
    TDelVarDlg(const QStringList &names, QWidget *parent = nullptr);
    QListWidget *ListVar, *DeleteVarList;
    QPushButton *MoveButton;
    QCheckBox *CheckBox1;  // "&Sorted"
    QStringList chosen() const;
    void MoveButtonClick();
    void OKBtnClick();
    // Asked before deleting (preference ConfirmDelVar); unset: no question.
    std::function<bool()> confirm;

private:
    void ResetVarList();
    QStringList m_names;
};

// Puts the variables into a new order: arrows move the selected item, a
// drag moves it onto another item's place.
class TVarOrderDlg : public QDialog
{
    Q_OBJECT
public:
    TVarOrderDlg(const QStringList &names, QWidget *parent = nullptr);
    QListWidget *ListOfCharts;
    QStringList order() const;
    void UpClick();
    void DownClick();
};

// Picks a variable by typing the start of its name.
class TFindVariable : public QDialog
{
    Q_OBJECT
public:
    TFindVariable(const QStringList &names, QWidget *parent = nullptr);
    QLineEdit *Edit1;
    QListWidget *ListVar;
    QCheckBox *CheckBox1;
    // The selected name; empty when none is selected.
    QString selectedName() const;
    void Edit1Change(const QString &text);

private:
    QStringList m_names;
};
