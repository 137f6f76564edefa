#pragma once
// The state of one option dialog: its controls as entries of a settings
// entry list (core/settings_entry.h), built from the dialog's table
// (analysis/option_table.h). GUI-free: an analysis reads its options from
// the set by control name whether the dialog was shown, set from a hidden
// script command or filled by a test:
//
//     const OptionSet &opt = *AnalysisOptions(4);
//     if (opt.item("Design") == 1) ... opt.text("Value1") ...
//     opt.checked("DualHistogram"); opt.value("NbHisto");
//
// The dialog on screen (ui/notebook/option_dialog.h) only mirrors the set.
// The set runs the dialog's reactions itself: every change of a control
// runs the table's `changed` and `update` reactions, so dependent controls
// are shown, hidden, enabled or disabled in the set with or without a window.
//
// Radio buttons keep their state one by one; checking one unchecks the
// other buttons of its group (the name part before "_", without case).
// After a script a group may have no checked button.
#include "analysis/option_table.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class OptionSet;

// One control of a set: a ModelEntry that tells its set of every change.
class OptionEntry : public ModelEntry
{
public:
    OptionEntry(OptionSet &set, const OptionRow &row);

    const OptionRow &row() const { return *m_row; }

    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    void setChecked(bool checked) override;
    void setItemIndex(int index) override;
    void setItems(const QStringList &items) override;
    void setText(const QString &text) override;
    void setValue(int value) override;

private:
    OptionSet &m_set;
    const OptionRow *m_row;
};

// A grid of the dialog (the order grids): header and rows of cell texts.
struct OptionGrid
{
    QStringList header;
    QList<QStringList> rows;
    int currentRow = -1;  // 0-based row of rows, -1 for none
};

class OptionSet
{
public:
    explicit OptionSet(const DialogTable &table);
    OptionSet(const OptionSet &) = delete;
    OptionSet &operator=(const OptionSet &) = delete;

    const DialogTable &table() const { return *m_table; }
    const SettingsEntryList &entries() const { return m_entries; }
    QString instance() const { return m_table->instance; }
    QString section() const { return m_table->section; }

    // The caption of the dialog, and of a control, as shown now (the option
    // application changes some).
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString controlCaption(const QString &name) const;
    void setControlCaption(const QString &name, const QString &caption);

    // The control of that name (without case); an unknown name is a
    // programming error and throws std::out_of_range.
    SettingsEntry &entry(const QString &name) const;
    bool has(const QString &name) const { return m_entries.find(name) != nullptr; }

    // Reading options by control name.
    bool checked(const QString &name) const;
    int item(const QString &name) const;       // radio group, drop-down list: -1 for none
    QString text(const QString &name) const;   // edits, combos; a drop-down list's item text
    // Spin edit: its value. Numeric edit: its text as a number ("," or "."
    // as decimal point), 0 when empty, its range minimum when no number.
    double value(const QString &name) const;
    bool isVisible(const QString &name) const;
    bool isEnabled(const QString &name) const;

    void setChecked(const QString &name, bool on);
    void setItem(const QString &name, int index);
    void setText(const QString &name, const QString &text);
    void setValue(const QString &name, int value);
    void setVisible(const QString &name, bool visible);
    void setEnabled(const QString &name, bool enabled);

    // Pages hidden or captioned by the dialog's reactions.
    QString pageCaption(const QString &page) const;
    void setPageCaption(const QString &page, const QString &caption);
    bool isPageVisible(const QString &page) const { return !m_hiddenPages.contains(page); }
    void setPageVisible(const QString &page, bool visible);

    // The grids of the dialog.
    OptionGrid &grid(const QString &name);
    const OptionGrid &grid(const QString &name) const;
    void setGridRow(const QString &name, int row);  // runs rowSelected
    void gridChanged(const QString &name);          // tells the window after direct edits

    // ---- The dialog's life ------------------------------------------------------
    // Shown (FormActivate): outside a script the controls that the dialog
    // resets are set to their design values and the settings section is
    // restored; then the activation steps and reactions run.
    void activate();
    // OK pressed: true when the chosen variables meet the requirement; the
    // settings are then saved. Otherwise the message (if any) is shown, the
    // chooser opens and the dialog stays.
    bool confirm();
    // What OK would refuse with: nothing when met; an empty text when the
    // chooser opens without a message.
    bool requirementMet(QString *message = nullptr) const;
    // The Choose button.
    void choose();
    // Focus moved into / out of a control.
    void enter(const QString &name);
    void leave(const QString &name);
    // A double click on a group: toggles its check boxes.
    void toggleGroup(const QString &name);
    // The up-down button of a grid.
    void step(int direction);
    // A push button of the table (a row with an action); nothing for others.
    void press(const QString &name);

    // The result of the dialog when it was shown: mrOk, mrCancel, or mrNone.
    int modalResult = 0;

    // Reactions that couple two controls set this while they write, so that
    // the write does not come back.
    bool couplingGuard = false;

    // The window mirroring the set: told of every change (empty name: all).
    std::function<void(const QString &name)> observer;

    // For OptionEntry.
    void entryChanged(OptionEntry &entry, bool valueChanged);

private:
    void runUpdate();
    void notify(const QString &name);

    const DialogTable *m_table;
    SettingsEntryList m_entries;
    QString m_caption;
    QHash<QString, QString> m_captions;
    QHash<QString, QString> m_pageCaptions;
    QStringList m_hiddenPages;
    QHash<QString, OptionGrid> m_grids;
    bool m_updating = false;
    bool m_building = true;
};

// The value of a numeric edit's text: empty reads 0, "," and "." both read
// as the decimal point, anything else that is no number reads rangeMinimum.
double NumEditValue(const QString &text, double rangeMinimum);

// The hooks through which a set reaches windows: the chooser shown from OK
// and Choose (the main block fills it with the chooser window, shown only
// on a screen; unset: nothing is shown), and the case-label selection of
// the Labels button.
struct OptionSetHooks
{
    std::function<void()> openChooser;
    std::function<void()> recordLabels;
};
extern OptionSetHooks OptionSetServices;

// Shows the variable chooser modally (through the hook).
void OpenChooserFromOptions();
