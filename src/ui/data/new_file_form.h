#pragma once
// The variable definitions form: variables listed one by one, then either
// a new packed project holding them (CreatingNewFile set) or new variables
// of the open data file. Its companion, the value editor, edits the
// values of one categorical variable or links it to another variable's
// labels.
#include "data/variable_definitions.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

class TValueEditForm : public QDialog
{
    Q_OBJECT
public:
    // `fileLabels`: the open file's variables with labels (add mode);
    // `gridRows`: the rows already defined.
    TValueEditForm(const QStringList &values, const QString &link, const std::vector<VariableDefinition> &gridRows,
                   bool addMode, QWidget *parent = nullptr);

    QComboBox *LinkTo;
    QPlainTextEdit *Memo1;

    // After OK: the cleaned values, and the link (empty for "<none>").
    QStringList values() const;
    QString link() const;

private:
    void LinkToChange();
    std::vector<VariableDefinition> m_gridRows;
    bool m_addMode;
    QString m_ownText;
};

class TNewFileForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewFileForm(QWidget *parent = nullptr);

    QLineEdit *varName;
    QLineEdit *varDesc;
    QComboBox *DataType;
    QRadioButton *isInteger;
    QRadioButton *isFloat;
    QSpinBox *VarNbDec;
    QSpinBox *StringLen;
    QListWidget *ValueList;
    QPushButton *EditBtn;
    QLabel *LinkToVar;  // hidden: the variable whose labels the next row shares
    QTableWidget *VarGrid;
    QPushButton *AddBtn;
    QPushButton *RemoveBtn;
    QPushButton *UpBtn;
    QPushButton *DownBtn;
    QPushButton *CreateBtn;
    QPushButton *CancelBtn;

    const std::vector<VariableDefinition> &rows() const { return m_rows; }

    void AddVarBtnClick();
    void EditBtnClick();
    void CreateBtnClick();
    void ClearData();

    // The save dialog of the new project: the file and whether the legacy
    // filter was chosen; empty when cancelled (tests replace it).
    std::function<QString(bool &legacy)> askSaveProject;
    // The value editor; false when cancelled (tests replace it).
    std::function<bool(TValueEditForm &)> runValueEditor;

private:
    void DataTypeChange();
    void updateButtons();
    void refillGrid(int selected);
    void moveRow(int delta);
    bool createNewFile();
    bool addToOpenFile();

    std::vector<VariableDefinition> m_rows;
};
