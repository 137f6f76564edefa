#pragma once
// The two small dialogs of the notebook's tree commands.
#include <QDialog>

class QLineEdit;
class QRadioButton;

// "Tabs edition": the new tab's name and where it starts.
class TTabEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TTabEdit(QWidget *parent = nullptr);

    QLineEdit *TabName;
    QRadioButton *isBefore;  // "Before" (the default)
    QRadioButton *isAfter;   // "After current item"
};

// "Insert page": a note page before or after the selected item.
class TNewPage : public QDialog
{
    Q_OBJECT
public:
    explicit TNewPage(QWidget *parent = nullptr);

    QRadioButton *Before;  // "&Before" (the default)
    QRadioButton *After;   // "&After current page"
};
