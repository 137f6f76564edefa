#pragma once
// Search in the data grid.
// One instance, created at start-up and reached through SearchDlg; it keeps
// the last search for Find Again.
#include "data/data_search.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class TSearchDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSearchDlg(QWidget *parent = nullptr);

    QComboBox *SearchStr;  // with a history of 10
    QCheckBox *CaseSensitive;
    QCheckBox *WholeWord;
    QRadioButton *RdataBase;
    QRadioButton *RVariable;
    QRadioButton *FromCursor;
    QRadioButton *TopOfFile;
    QPushButton *OKBtn;

    // The text last confirmed with OK; empty before the first search.
    QString SearchText() const { return m_confirmed; }
    TextMatchOptions Options() const;
    SearchScope Scope() const;

    void accept() override;

private:
    QString m_confirmed;
};

extern TSearchDlg *SearchDlg;
