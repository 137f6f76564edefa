#pragma once
// The declaration of an option dialog: one table of its controls.
//
// Every option dialog of an analysis is declared once, as a DialogTable:
// the dialog's caption, settings section and variable requirement, and one
// row per control in creation order (name, kind, caption and items, keyword
// hint, design default, script default, range, parent group). From that
// table come the option set that holds the controls' state
// (analysis/option_set.h), the widgets of the dialog on screen
// (ui/notebook/option_dialog.h), the settings save and restore, the setting
// from script options and the recorded options. Creation order decides the
// order in which script options are consumed and options recorded.
//
// The dialog's own reactions (controls shown or enabled by others, values
// coupled, grids) are functions of the table, so they act alike with and
// without a window.
#include "core/settings_entry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class OptionSet;

// What the chosen variables must be before OK closes the dialog.
enum class VarRequirement {
    Any,     // at least one variable in X or Y
    Both,    // at least one X and at least one Y variable
    Matrix,  // "any" with TypeOfMatrix_Square checked, else "both"
    Rule,    // the table's variablesMet decides
};

struct OptionRow
{
    QString name;
    ControlKind kind = ControlKind::Other;
    QString caption;      // the control's caption, or the label before it
    QStringList items;    // radio group, drop-down list, editable combo
    QString hint;         // the script keyword (grammar in core/script_options.h)
    // Design default: "1"/"0" for boxes and buttons, the item index of a
    // list, the value of a spin edit, the text of an edit.
    QString def;
    // The value the control is created with, where it differs from the
    // design default (a script run starts from it; the dialog resets the
    // control to its design default when it is shown without a script).
    QString scriptDef;
    bool hasScriptDef = false;
    double min = 0;       // spin edit range; numeric edit range
    double max = 0;
    bool rangeCheck = false;    // numeric edit: forced into min..max when left
    bool positiveOnly = false;  // numeric edit: no minus sign
    bool integerOnly = false;   // numeric edit: no decimal separator
    int maxLength = 0;          // edits: 0 for no limit
    QString keyChars;           // edits and combos: the only characters accepted
                                // besides backspace ("0123456789 ": spans)
    bool localeSeparator = false;  // with keyChars: the locale's decimal separator too
    QString parent;       // the group holding the control
    QString page;         // the page holding it (dialogs with pages)
    bool hidden = false;
    bool disabled = false;
    bool toggles = false;  // group: a double click toggles its check boxes
    bool resetOnActivate = false;  // set to its design default when the dialog is
                                   // shown outside a script, before the restore
    int columns = 1;       // radio group
    bool editable = false; // grid: its cells can be typed into
    QString label;         // boxes and buttons: a label before the control ("Direction:")
    QString after;         // a label after the control ("values.")
    // A push button: what pressing it does to the set (OptionSet::press);
    // the dialog shows a row with an action as a button.
    std::function<void(OptionSet &)> action;

    QString creationValue() const { return hasScriptDef ? scriptDef : def; }
    // The group a radio button belongs to: the upper-cased part of its name
    // before "_", or for a name without one, its parent group.
    QString radioGroup() const;
};

struct DialogTable
{
    QString className;  // TopTtest
    QString instance;   // opTtest: the name the option set is registered under
    QString caption;
    int helpContext = 0;
    QString section;    // settings section
    VarRequirement requirement = VarRequirement::Any;
    // More X (or X and Y together) than this refuses OK with the message.
    int maxX = 0;
    QString maxXMessage;
    int maxVars = 0;
    QString maxVarsMessage;
    QStringList pages;
    bool labelsButton = false;  // the case-label selection ("Labels")
    std::vector<OptionRow> rows;
    // VarRequirement::Rule: whether the chosen variables let OK close.
    std::function<bool(const OptionSet &)> variablesMet;

    // Script runs: keyword pairs of which exactly one is given (the first
    // when neither is), and words accepted in place of a keyword.
    std::vector<std::pair<QString, QString>> exclusivePairs;
    std::vector<std::pair<QString, QString>> aliases;  // {accepted, keyword}
    // The smoothing span of the series dialogs: default of the settings key
    // "SmoothString"; empty for dialogs without one.
    QString smoothDefault;

    // Reactions. Each may stay unset.
    // Dependent controls shown, hidden, enabled or disabled; run after every
    // change and on activation.
    std::function<void(OptionSet &)> update;
    // A control's value changed (by the user, a restore or a script).
    std::function<void(OptionSet &, const QString &name)> changed;
    // Activation steps before the settings are restored (dialog runs only)
    // and after them (every activation).
    std::function<void(OptionSet &)> beforeRestore;
    std::function<void(OptionSet &)> afterRestore;
    // Script runs: before the controls are set from the command's options,
    // and after.
    std::function<void(OptionSet &)> beforeScript;
    std::function<void(OptionSet &)> afterScript;
    // The focus entered or left a control.
    std::function<void(OptionSet &, const QString &name)> entered;
    std::function<void(OptionSet &, const QString &name)> left;
    // OK pressed: before the variable requirement is checked, and once it
    // is met (false keeps the dialog open).
    std::function<void(OptionSet &)> beforeOk;
    std::function<bool(OptionSet &)> accepted;
    // The chooser was shown from the dialog.
    std::function<void(OptionSet &)> chosen;
    // A grid's current row changed, or its up-down button was pressed (+1, -1).
    std::function<void(OptionSet &, const QString &grid)> rowSelected;
    std::function<void(OptionSet &, int step)> stepped;

    const OptionRow *find(const QString &name) const;
};

// Declaring a table row by row: each call appends a row (in the current
// page and group) and returns it for the modifiers.
class DialogBuilder
{
public:
    class Row
    {
    public:
        Row(DialogTable &table, std::size_t index) : m_table(table), m_index(index) {}
        Row &range(double min, double max);      // numeric edit: also checked when left
        Row &positive();
        Row &integer();
        Row &maxLength(int n);
        Row &keys(const QString &chars, bool localeSeparator = false);
        Row &hidden();
        Row &disabled();
        Row &toggles();
        Row &columns(int n);
        Row &editable();
        Row &label(const QString &text);
        Row &after(const QString &label);
        Row &created(const QString &value);      // the creation value (script default); implies reset()
        Row &reset();                            // design default again on each activation

    private:
        OptionRow &row() { return m_table.rows[m_index]; }
        DialogTable &m_table;
        std::size_t m_index;
    };

    DialogBuilder(const QString &className, const QString &instance, const QString &caption, int helpContext,
                  const QString &section, VarRequirement requirement);

    // A new page; it ends the current group.
    void page(const QString &caption);
    // A group: the rows after it belong to it, until the next group, page or endGroup.
    Row group(const QString &name, const QString &caption);
    void endGroup() { m_group.clear(); }

    Row check(const QString &name, const QString &caption, const QString &hint, bool checked);
    Row radio(const QString &name, const QString &caption, const QString &hint, bool checked);
    Row radioGroup(const QString &name, const QString &caption, const QStringList &items, const QString &hint,
                   int index);
    Row list(const QString &name, const QString &label, const QStringList &items, const QString &hint, int index);
    Row combo(const QString &name, const QString &label, const QString &hint);
    Row edit(const QString &name, const QString &label, const QString &hint, const QString &text);
    Row numEdit(const QString &name, const QString &label, const QString &hint, const QString &text);
    Row spin(const QString &name, const QString &label, const QString &hint, int min, int max, int value);
    Row grid(const QString &name, const QString &caption);
    Row other(const QString &name, const QString &caption);
    Row button(const QString &name, const QString &caption, std::function<void(OptionSet &)> action);

    DialogTable &table() { return m_table; }
    DialogTable take() { return std::move(m_table); }

private:
    Row add(OptionRow row);
    DialogTable m_table;
    QString m_page;
    QString m_group;
};

// Every dialog table of the program, in a fixed order; the tables of later
// analyses are added to this list where they are declared.
const std::vector<const DialogTable *> &AllDialogTables();
// The table of an instance name ("opTtest"), compared without case; null for none.
const DialogTable *FindDialogTable(const QString &instance);

// The groups of tables (one source file each).
void AddListDialogTables(std::vector<const DialogTable *> &tables);    // lists, frequencies, tables, banners
void AddModelDialogTables(std::vector<const DialogTable *> &tables);   // t-test, anova, correlation, regression
void AddSeriesDialogTables(std::vector<const DialogTable *> &tables);  // reliability, ROC, single case, series
void AddNparDialogTables(std::vector<const DialogTable *> &tables);    // nonparametric tests
void AddResamplingDialogTables(std::vector<const DialogTable *> &tables);  // bootstrap, full analysis
void AddMvspDialogTables(std::vector<const DialogTable *> &tables);        // the MVSP analyses
void AddBridgeDialogTables(std::vector<const DialogTable *> &tables);  // factor, logistic, item analysis
