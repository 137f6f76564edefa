#pragma once
// The dialogs of the data editor's recodings: "Value recoding"
// (TRecodeDlg, settings section "RECODE"), "Numeric recoding"
// (TNumRecodeDlg), "Dummy recoding" (TDummyDlg), the quick transformation's
// constant ("Quick transform", TAddConst) and "Aggretate file"
// (TAggregateDlg). Each OK checks what the user typed and keeps the dialog
// open on an error; the operations themselves are analysis/recodings.h and
// analysis/aggregate.h.
#include "analysis/aggregate.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TRecodeDlg : public QDialog
{
    Q_OBJECT
public:
    // source: the variable selected in the grid.
    explicit TRecodeDlg(const QString &source, QWidget *parent = nullptr);
    QComboBox *RecodeS;
    QLineEdit *NewVar;
    int NewVarPos = -1;
    QString spec() const;
    QString target() const;
    void OKBtnClick();
};

class TNumRecodeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNumRecodeDlg(const QString &source, QWidget *parent = nullptr);
    QLineEdit *NewVarName;
    QRadioButton *fvZero;
    QRadioButton *fvOne;
    void OKBtnClick();
};

class TDummyDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TDummyDlg(const QString &variable, QWidget *parent = nullptr);
    QLineEdit *Prefix;
    QRadioButton *DummyType;
    QRadioButton *EffectType;
    QCheckBox *AllVar;
    void OKBtnClick();
};

class TAddConst : public QDialog
{
    Q_OBJECT
public:
    explicit TAddConst(QWidget *parent = nullptr);
    QLineEdit *AddC;
    // Refuses an empty or invalid constant (798 "Illegal value: ").
    void OKBtnClick();
};

class TAggregateDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAggregateDlg(QWidget *parent = nullptr);
    QComboBox *ListType;  // All, Numeric, Strings, Date, Boolean
    QListWidget *ListVar;
    QCheckBox *IsSorted;
    QListWidget *BreakVarList;
    QListWidget *IncludeVarList;
    QPushButton *MoveButton;   // between ListVar and BreakVarList
    QPushButton *MoveButton2;  // between ListVar and IncludeVarList
    QCheckBox *StatSum, *StatMean, *StatSD, *StatCount, *StatMin, *StatMax, *StatFirst, *StatLast;

    // The request the choices make (without the file).
    AggregateRequest request() const;
    void fillListVar();
    // Moves the selected variables of the list the arrow points from.
    void MoveButtonClick(QPushButton *button);
    void OKBtnClick();

private:
    QCheckBox *stat(int index) const;
};

// Asks for the aggregated file: the name (empty when cancelled) and
// whether the legacy kind (".kpj", the dialog's second filter) was chosen.
// Tests put their answer here.
extern std::function<QString(QWidget *parent, bool &legacy)> ChooseAggregateFile;
