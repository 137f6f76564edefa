#pragma once
// The condition builder of the data editor, in two modes: the filter of the
// cases (caption "Filter cases", settings section "FILTER") and the sort
// order (caption "Sorting expression", section "SORT", with the direction
// buttons). The expression is typed into Condition1 or built with the
// operator buttons, the variables of FieldList and the engine's functions
// of FunctionList; Condition keeps the last ten expressions.
//
// "&Apply" accepts an expression the engine takes (empty, or of logical
// type for a filter; logical, numeric or text for a sort; else "Invalid
// expression" and the dialog stays open), "&Ignore" accepts without the
// check; both keep the history and the settings. The caller reads the
// result: kApply, kIgnore, or QDialog::Rejected for Cancel.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace xbase {
class Table;
}

class TOpFilter : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Filter, Sort };
    static constexpr int kApply = QDialog::Accepted;
    static constexpr int kIgnore = 2;

    // The table the expression is checked against must stay open while
    // the dialog lives.
    TOpFilter(Mode mode, const xbase::Table &table, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QGroupBox *Frame;
    QLineEdit *Condition1;
    QComboBox *Condition;  // history
    QRadioButton *SortOrder_Ascending;
    QRadioButton *SortOrder_Descending;
    QComboBox *ListType;
    QCheckBox *Sorted;
    QListWidget *FieldList;
    QListWidget *FunctionList;
    QPushButton *ApplyBtn;
    QPushButton *IgnoreBtn;
    QPushButton *CancelBtn;
    QPushButton *DecimalBtn;

    // The expression without surrounding blanks.
    QString conditionText() const;

    void ApplyClick();
    void IgnoreClick();
    // An operator button's text (" >", " ( )", " ''" ...), a list item
    // (" NAME"), or a digit or the decimal point, by the dialog's rules.
    void InsertText(const QString &text);
    void InsertDigit(QChar digit);
    void FillFieldList();

    // The items of FunctionList.
    static const QStringList &FunctionItems();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepHistoryAndSettings();
    // The selection of Condition1: live while it has the focus, else as it
    // was when the focus left.
    void currentSelection(int &start, int &length) const;

    Mode m_mode;
    const xbase::Table &m_table;
    int m_selStart = 0;
    int m_selLength = 0;
    bool m_selKnown = false;
};
