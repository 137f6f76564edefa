#pragma once
// The choosing dialogs of the append-variables and find-duplicates
// commands: "Append variables" (keys among the common variables), "Select
// variables" (which of the other file's variables are added) and "Find
// duplicates" (key variables of the open file). Each is filled by its
// command and read after it closes; the lists follow one TwoListModel.
#include "data/two_list_model.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// A left list, a right list and the move button between them, kept in
// step with a TwoListModel.
class TwoListBinding : public QObject
{
    Q_OBJECT
public:
    TwoListBinding(TwoListModel &model, QListWidget *left, QListWidget *right, QPushButton *button,
                   QObject *parent);
    // Shows the model's lists (selection cleared).
    void show();
    void moveSelected();

private:
    TwoListModel &m_model;
    QListWidget *m_left;
    QListWidget *m_right;
    QPushButton *m_button;
};

class TSelectVar : public QDialog
{
    Q_OBJECT
public:
    // `model`: left the variables not added, right the ones to add.
    explicit TSelectVar(const TwoListModel &model, QWidget *parent = nullptr);
    QListWidget *ListBox1; // "&New variables:"
    QListWidget *VarToAdd; // "&Variables to add:"
    QPushButton *IncludeBtn;
    const TwoListModel &model() const { return m_model; }
    // Beeps and stays open while no variable is left to add.
    void OKBtnClick();

private:
    TwoListModel m_model;
    TwoListBinding *m_binding;
};

class TJoinMatch : public QDialog
{
    Q_OBJECT
public:
    TJoinMatch(const QStringList &common, const QStringList &toAdd, QWidget *parent = nullptr);
    QListWidget *ListBox1; // "&Common variables:"
    QListWidget *ListBox2; // "&Key variables:"
    QPushButton *IncludeBtn;
    QPushButton *BitBtn1;  // "&Select"

    QStringList keys() const { return m_keys.right(); }
    QStringList variablesToAdd() const { return m_select.right(); }
    // The user left some of the other file's variables out.
    bool narrowed() const { return !m_select.left().isEmpty(); }

    // Beeps and stays open while no key is chosen.
    void OKBtnClick();
    // Shows "Select variables"; its lists are kept when it closes with OK.
    void BitBtn1Click();
    // Tests answer the "Select variables" dialog here.
    std::function<int(TSelectVar &)> execSelect;

private:
    TwoListModel m_keys;
    TwoListModel m_select;
    TwoListBinding *m_binding;
};

class TFindDupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDupDlg(QWidget *parent = nullptr);
    QComboBox *ListType;
    QListWidget *VarList;   // "&Variable list:"
    QCheckBox *VarSorted;   // "&Sorted"
    QPushButton *IncludeBtn;
    QListWidget *IndepList; // the key variables
    QStringList keys() const { return m_model.right(); }
    // Refills the variable list for the type filter's entry.
    void ListTypeChange();

private:
    TwoListModel m_model;
    TwoListBinding *m_binding;
};
