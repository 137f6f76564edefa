#pragma once
// The option dialog on screen: widgets generated from the dialog's table,
// mirroring an option set (analysis/option_set.h). Every user action goes
// to the set; every change of the set (its reactions included) is shown.
// Pages become tabs, groups group boxes, radio groups RadioGroup, numeric
// edits TNumEdit. OK closes only when the set accepts it (variable
// requirement met, settings saved); Cancel leaves the settings alone.
#include <QDialog>
#include <QHash>
#include <QString>

class OptionSet;
class QButtonGroup;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

class TOptionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionDialog(OptionSet &set, QWidget *parent = nullptr);
    ~TOptionDialog() override;

    OptionSet &options() const { return m_set; }
    // The widget of a control (a QCheckBox, QRadioButton, RadioGroup,
    // QComboBox, QLineEdit, TNumEdit, QSpinBox, QGroupBox, QTableWidget), or
    // null for none.
    QWidget *control(const QString &name) const;
    // The widget shown for a control together with its labels.
    QWidget *holder(const QString &name) const;
    QTabWidget *pages() const { return m_tabs; }

    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *ChooseBtn = nullptr;
    QPushButton *LabelsBtn = nullptr;

    // Shows the set's state: one control, or everything for an empty name.
    void refresh(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void addControl(int rowIndex);
    void refreshControl(const QString &name);
    void refreshGrid(const QString &name);
    QVBoxLayout *layoutFor(int rowIndex);

    OptionSet &m_set;
    QTabWidget *m_tabs = nullptr;
    QHash<QString, QVBoxLayout *> m_pageLayouts;
    QHash<QString, QVBoxLayout *> m_groupLayouts;
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QWidget *> m_holders;
    QHash<QString, QButtonGroup *> m_buttonGroups;
    QHash<QObject *, QString> m_names;  // widget -> control name, for events
    bool m_syncing = false;
};
