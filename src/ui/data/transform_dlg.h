#pragma once
// The transformation dialogs of the data editor: "Variable transformation"
// (TDlgTransform, settings section "TRANSFORM": formulas of the program's
// evaluator, with its function templates) and "Alphanumeric
// transformation" (TDlgTransform1, section "XTRANSFORM": text expressions
// of the table engine, with the size of a new text variable).
//
// The target variable goes into NewVar; with Conditional checked the
// dialog takes IF condition THEN value ELSE value, otherwise one formula.
// Buttons and lists insert into the box the user was last in (the target),
// by the dialog's rules. OK checks THEN, ELSE and IF, the name, whether the
// operation may run at all (rights, a target the active filter names, the
// variable limit: the operation then ends), and asks before creating or
// replacing a variable as the preferences say; an error keeps the dialog
// open with the caret where it was found.
#include "analysis/transformations.h"

#include <QComboBox>
#include <QDialog>

#include <functional>

class QCheckBox;
class SettingsEntryList;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// A history combo whose list, when it drops down, may first take an item
// the dialog offers (the target's stored formula).
class HistoryCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

class TDlgTransform : public QDialog
{
    Q_OBJECT
public:
    // textMode: the alphanumeric transformation.
    explicit TDlgTransform(bool textMode = false, QWidget *parent = nullptr);

    bool textMode() const { return m_text; }

    QLineEdit *NewVar;
    QLineEdit *IfStr;
    QLineEdit *ThenStr;
    QLineEdit *ElseStr;
    HistoryCombo *IfStr2;
    HistoryCombo *ThenStr2;
    HistoryCombo *ElseStr2;
    HistoryCombo *NewVar2;  // hidden
    QCheckBox *Conditional;
    QComboBox *VarType;
    QListWidget *FieldList;
    QListWidget *FunctionList;  // numeric transformation only
    QListWidget *xBaseList;
    QLabel *IfLabel;
    QLabel *ThenLabel;
    QLabel *ElseLabel;
    QLabel *Label4;
    QLabel *SizeLabel;
    QSpinBox *StringSize;  // alphanumeric transformation only
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    // Relational, logical, parenthesis, quote, arithmetic and digit buttons
    // by their names (Rel1..Rel6, Bool1..Bool3, SB1, SB2, Num2..Num17).
    QPushButton *button(const QString &name) const;

    // Field position of the target (a new name: the number of fields).
    int NewVarPos = -1;

    // The box buttons and lists insert into.
    QLineEdit *target() const { return m_target; }
    void setTarget(QLineEdit *box);
    // A button's text by the dialog's rules (" =", " ( )", "ABS (numeric)").
    void InsertText(const QString &text);
    void InsertDigit(QChar digit);
    // A click in FieldList with the selected items.
    void InsertSelectedFields();

    void OKBtnClick();
    // What the dialog asks for.
    TransformRequest request() const;

    static const QStringList &FunctionItems();
    static const QStringList &XBaseItems();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void conditionalChanged();
    void updateButtons();
    void fillFieldList();
    void showError(QLineEdit *box, const QString &message, int position);
    QString section() const;
    void addSettingsEntries(SettingsEntryList &controls);

    bool m_text;
    QLineEdit *m_target = nullptr;
};

// The alphanumeric transformation dialog.
class TDlgTransform1 : public TDlgTransform
{
    Q_OBJECT
public:
    explicit TDlgTransform1(QWidget *parent = nullptr) : TDlgTransform(true, parent) {}
};
