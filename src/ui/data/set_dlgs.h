#pragma once
// The variable-set dialogs of the Data menu: "Define set of variables" with
// its name dialog "Add new set", and "Case Labels Selection". Each edits a
// copy and is read by its caller after it closes.
#include "data/variable_sets_editor.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The names of a type-filter entry (0 "All" ... 4 "Boolean", 5 and above
// the sets), in display order.
using VariableNamesOfKind = std::function<QStringList(int kind, bool sorted)>;

// Asks for a set's name (at most 30 characters); OK needs a non-blank name.
class TSetNameDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSetNameDlg(const QString &current = {}, QWidget *parent = nullptr);
    QLineEdit *NewSetName;
    QPushButton *OKBtn;
};

class TSetOfVariables : public QDialog
{
    Q_OBJECT
public:
    TSetOfVariables(VariableSetsEditor editor, VariableNamesOfKind names, QWidget *parent = nullptr);

    QComboBox *CurrentSet, *ListType;
    QPushButton *AddBtn, *DeleteBtn, *RenameBtn, *MoveButton, *Up, *DN;
    QListWidget *ListVar, *SetVarList;
    QCheckBox *IsSorted;
    // Asks a set name (tests replace it); unset: TSetNameDlg.
    std::function<std::optional<QString>(const QString &current)> askName;

    const VariableSetsEditor &editor() const { return m_editor; }
    void MoveButtonClick();
    void UpClick();
    void DNClick();
    void AddClick();
    void RenameClick();
    void DeleteClick();
    void CurrentSetChange(int index);

private:
    void ResetVarList();
    void showMembers(const QList<int> &selected = {});
    void fillSetNames();
    void enableControls();
    VariableSetsEditor m_editor;
    VariableNamesOfKind m_names;
};

class TRecordLabelDlg : public QDialog
{
    Q_OBJECT
public:
    // filterItems: "All" ... "Boolean", then the set names.
    TRecordLabelDlg(const QStringList &filterItems, VariableNamesOfKind names, const QString &current,
                    QWidget *parent = nullptr);
    QComboBox *ListType;
    QListWidget *ListVar;
    QCheckBox *CheckBox1;
    QPushButton *MoveButton;
    QLineEdit *RecordLabel;
    void MoveButtonClick();
    // The case-label variable to store: the edit's text cut to 10.
    QString caseLabel() const;
    void refill();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VariableNamesOfKind m_names;
};
