/*
 * Holds the live state of one option dialog and runs the table's reactions when that state
 * changes, with or without a window. A write goes to an OptionEntry, which compares old and new
 * state and reports a real change to entryChanged; that runs `changed` for values, then `update`,
 * then tells the observer. Two flags steer this: m_building silences reports while entries are
 * created, and m_updating keeps `update` from starting itself again. activate, confirm and choose
 * put the same state through restoring, checking and saving. The set keeps a pointer to its table,
 * so the table must outlive it.
 */
#include "analysis/option_set.h"

#include "core/form_settings.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "analysis/chooser_model.h"

#include <stdexcept>

OptionSetHooks OptionSetServices;

namespace {

// Applies a value written as the table writes defaults.
void applyValueText(SettingsEntry &e, const QString &value)
{
    // Check boxes and radio buttons are on for "1" alone. Index and spin texts go through toInt,
    // which gives 0 for text that is no number. Kinds without such a value, grids among them, fall
    // to default and stay as they are.
    switch (e.kind()) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        e.setChecked(value == QLatin1String("1"));
        break;
    case ControlKind::RadioGroup:
    case ControlKind::DropDownList:
        e.setItemIndex(value.toInt());
        break;
    case ControlKind::SpinEdit:
        e.setValue(value.toInt());
        break;
    case ControlKind::Edit:
    case ControlKind::NumericEdit:
    case ControlKind::MaskEdit:
    case ControlKind::EditableCombo:
        e.setText(value);
        break;
    default:
        break;
    }
}

} // namespace

double NumEditValue(const QString &text, double rangeMinimum)
{
    // The two fallbacks differ: with a range minimum of 1, an empty text gives 0, while a text
    // that ReadDecimal refuses gives 1.
    if (text.isEmpty())
        return 0;
    double value = 0;
    return ReadDecimal(text.trimmed(), value) ? value : rangeMinimum;
}

void OpenChooserFromOptions()
{
    if (OptionSetServices.openChooser)
        OptionSetServices.openChooser();
}

// ---- OptionEntry -------------------------------------------------------------------

OptionEntry::OptionEntry(OptionSet &set, const OptionRow &row)
    : ModelEntry(row.name, row.kind, row.hint), m_set(set), m_row(&row)
{
    // Items go in before the value, so that a list's start index has items to refer to. The
    // base-class setters are named outright because this is a starting state, not a change to
    // report.
    ModelEntry::setItems(row.items);
    // The virtual setters called from here already resolve to OptionEntry's own, so m_set and
    // m_row must be set by now. Their reports are dropped because the set is still building.
    applyValueText(*this, row.creationValue());
    ModelEntry::setVisible(!row.hidden);
    ModelEntry::setEnabled(!row.disabled);
}

void OptionEntry::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    ModelEntry::setVisible(visible);
    // Visibility is no value: false skips `changed`, while `update` and the observer still run.
    m_set.entryChanged(*this, false);
}

void OptionEntry::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    ModelEntry::setEnabled(enabled);
    m_set.entryChanged(*this, false);
}

void OptionEntry::setChecked(bool on)
{
    if (on && kind() == ControlKind::RadioButton) {
        // Checking a button unchecks the others of its group.
        const QString group = m_row->radioGroup();
        // The others go off before this button goes on, and each write reports itself, so
        // reactions can run while the group has no checked button. These writes pass false and so
        // do not enter this loop again.
        for (SettingsEntry &other : m_set.entries()) {
            auto *button = static_cast<OptionEntry *>(&other);
            if (button != this && other.kind() == ControlKind::RadioButton && other.checked()
                && button->row().radioGroup() == group)
                other.setChecked(false);
        }
    }
    if (on == checked())
        return;
    ModelEntry::setChecked(on);
    m_set.entryChanged(*this, true);
}

void OptionEntry::setItemIndex(int index)
{
    // The index is read back after the write, so the report depends on what the base class kept,
    // not on what was asked for.
    const int before = itemIndex();
    ModelEntry::setItemIndex(index);
    if (itemIndex() != before)
        m_set.entryChanged(*this, true);
}

void OptionEntry::setItems(const QStringList &items)
{
    if (items == this->items())
        return;
    ModelEntry::setItems(items);
    m_set.entryChanged(*this, true);
}

void OptionEntry::setText(const QString &text)
{
    const QString before = this->text();
    // Setting a text can also move the selected item, so a change of either one counts.
    const int beforeIndex = itemIndex();
    ModelEntry::setText(text);
    if (this->text() != before || itemIndex() != beforeIndex)
        m_set.entryChanged(*this, true);
}

// The comparison follows the clamping: with a range of 1 to 10 and a current value of 10, asking
// for 15 changes nothing and runs no reaction. A row whose max is not above its min is treated as
// having no range.
void OptionEntry::setValue(int value)
{
    // A spin edit keeps its value within its range.
    if (kind() == ControlKind::SpinEdit && m_row->max > m_row->min)
        value = std::clamp(value, int(m_row->min), int(m_row->max));
    if (value == this->value())
        return;
    ModelEntry::setValue(value);
    m_set.entryChanged(*this, true);
}

// ---- OptionSet ---------------------------------------------------------------------

OptionSet::OptionSet(const DialogTable &table) : m_table(&table), m_caption(table.caption)
{
    for (const OptionRow &row : table.rows) {
        m_entries.emplace<OptionEntry>(*this, row);
        if (row.kind == ControlKind::Grid)
            m_grids.insert(row.name, OptionGrid());
    }
    // From here on writes count as changes. The flag must drop before the first update, or values
    // set by that update would not reach `changed`.
    m_building = false;
    runUpdate();
}

void OptionSet::setCaption(const QString &caption)
{
    m_caption = caption;
    notify({});
}

QString OptionSet::controlCaption(const QString &name) const
{
    const auto it = m_captions.find(name);
    if (it != m_captions.end())
        return *it;
    const OptionRow *row = m_table->find(name);
    return row ? row->caption : QString();
}

void OptionSet::setControlCaption(const QString &name, const QString &caption)
{
    // entry() throws for an unknown name before anything is stored, and supplies the key in the
    // entry's own spelling.
    m_captions.insert(entry(name).name(), caption);
    notify(entry(name).name());
}

SettingsEntry &OptionSet::entry(const QString &name) const
{
    SettingsEntry *e = m_entries.find(name);
    if (!e)
        throw std::out_of_range("no control " + name.toStdString() + " in " + m_table->className.toStdString());
    return *e;
}

bool OptionSet::checked(const QString &name) const
{
    return entry(name).checked();
}

int OptionSet::item(const QString &name) const
{
    return entry(name).itemIndex();
}

QString OptionSet::text(const QString &name) const
{
    return entry(name).text();
}

double OptionSet::value(const QString &name) const
{
    const SettingsEntry &e = entry(name);
    switch (e.kind()) {
    case ControlKind::SpinEdit:
        return e.value();
    case ControlKind::Edit:
    case ControlKind::NumericEdit:
    case ControlKind::MaskEdit:
        // The cast holds because the constructor builds each entry as an OptionEntry.
        return NumEditValue(e.text(), static_cast<const OptionEntry &>(e).row().min);
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        return e.checked() ? 1 : 0;
    // An editable combo ends here too, so it yields its item index and not a number typed into it;
    // text() gives the typed text.
    default:
        return e.itemIndex();
    }
}

bool OptionSet::isVisible(const QString &name) const
{
    return entry(name).isVisible();
}

bool OptionSet::isEnabled(const QString &name) const
{
    return entry(name).isEnabled();
}

void OptionSet::setChecked(const QString &name, bool on)
{
    entry(name).setChecked(on);
}

void OptionSet::setItem(const QString &name, int index)
{
    entry(name).setItemIndex(index);
}

void OptionSet::setText(const QString &name, const QString &text)
{
    entry(name).setText(text);
}

void OptionSet::setValue(const QString &name, int value)
{
    entry(name).setValue(value);
}

void OptionSet::setVisible(const QString &name, bool visible)
{
    entry(name).setVisible(visible);
}

void OptionSet::setEnabled(const QString &name, bool enabled)
{
    entry(name).setEnabled(enabled);
}

QString OptionSet::pageCaption(const QString &page) const
{
    // The key is the caption the page has in the table, so a renamed page is still addressed by
    // its first caption.
    return m_pageCaptions.value(page, page);
}

void OptionSet::setPageCaption(const QString &page, const QString &caption)
{
    if (pageCaption(page) == caption)
        return;
    m_pageCaptions.insert(page, caption);
    notify({});
}

void OptionSet::setPageVisible(const QString &page, bool visible)
{
    // Leaving early also keeps a page from being listed twice in m_hiddenPages.
    if (visible == isPageVisible(page))
        return;
    if (visible)
        m_hiddenPages.removeAll(page);
    else
        m_hiddenPages << page;
    notify({});
}

OptionGrid &OptionSet::grid(const QString &name)
{
    const auto it = m_grids.find(entry(name).name());
    // entry() has already thrown for a name that is no control; this catches a control that is not
    // a grid.
    if (it == m_grids.end())
        throw std::out_of_range("no grid " + name.toStdString());
    return *it;
}

const OptionGrid &OptionSet::grid(const QString &name) const
{
    return const_cast<OptionSet *>(this)->grid(name);
}

void OptionSet::setGridRow(const QString &name, int row)
{
    OptionGrid &g = grid(name);
    // With three rows, 0 to 2 are kept, while 3 or -2 become -1. The reaction below runs even when
    // the row stays the same.
    g.currentRow = row >= 0 && row < g.rows.size() ? row : -1;
    if (m_table->rowSelected)
        m_table->rowSelected(*this, entry(name).name());
    runUpdate();
    notify(entry(name).name());
}

void OptionSet::gridChanged(const QString &name)
{
    notify(entry(name).name());
}

void OptionSet::entryChanged(OptionEntry &e, bool valueChanged)
{
    if (m_building)
        return;
    // A reaction that writes another control comes back into this method for it, so that control's
    // reactions and notice are done before this one goes on.
    if (valueChanged && m_table->changed)
        m_table->changed(*this, e.name());
    runUpdate();
    notify(e.name());
}

void OptionSet::runUpdate()
{
    // Controls written by a running `update` still get `changed` and a notice, but no second pass,
    // so `update` has to reach a consistent state in one go.
    if (m_updating || !m_table->update)
        return;
    m_updating = true;
    try {
        m_table->update(*this);
    } catch (...) {
        // Without this reset, one throwing `update` would block all later ones of this set.
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void OptionSet::notify(const QString &name)
{
    if (observer)
        observer(name);
}

// ---- The dialog's life -----------------------------------------------------------------

void OptionSet::activate()
{
    // In a script run the controls keep what the command set.
    if (!ScriptRunning) {
        // Design values come first and saved settings after them, so a saved value wins over the
        // reset. This writes row.def, whereas the entry was built with creationValue().
        for (SettingsEntry &e : m_entries) {
            const OptionRow &row = static_cast<OptionEntry &>(e).row();
            if (row.resetOnActivate)
                applyValueText(e, row.def);
        }
        if (m_table->beforeRestore)
            m_table->beforeRestore(*this);
        if (MainIni)
            LoadFormSettings(m_entries, m_table->section);
    }
    // This and the update below run in a script too, on the values the command set.
    if (m_table->afterRestore)
        m_table->afterRestore(*this);
    runUpdate();
    notify({});
}

bool OptionSet::requirementMet(QString *message) const
{
    const auto refuse = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    // A limit of 0 means no limit. With maxX at 5, a sixth X variable is refused with maxXMessage
    // before the kind of requirement is looked at.
    if (m_table->maxX > 0 && NbVarX() > m_table->maxX)
        return refuse(m_table->maxXMessage);
    if (m_table->maxVars > 0 && NbVarXY() > m_table->maxVars)
        return refuse(m_table->maxVarsMessage);
    bool met = false;
    switch (m_table->requirement) {
    case VarRequirement::Any:
        met = NbVarXY() > 0;
        break;
    case VarRequirement::Both:
        met = NbVarX() > 0 && NbVarY() > 0;
        break;
    case VarRequirement::Matrix:
        met = checked(QStringLiteral("TypeOfMatrix_Square")) ? NbVarXY() > 0 : NbVarX() > 0 && NbVarY() > 0;
        break;
    case VarRequirement::Rule:
        // A table that names a rule but supplies no variablesMet counts as met.
        met = !m_table->variablesMet || m_table->variablesMet(*this);
        break;
    }
    // The empty text makes confirm open the chooser without showing a message first.
    return met || refuse(QString());
}

bool OptionSet::confirm()
{
    modalResult = mrNone;
    if (m_table->beforeOk)
        m_table->beforeOk(*this);
    QString message;
    if (!requirementMet(&message)) {
        if (!message.isEmpty())
            ShowErrorMessage(message);
        // The dialog stays open even if the variables picked now would do; confirm has to be
        // called again.
        choose();
        return false;
    }
    // A refusal here comes before saving, so the stored settings stay as they were.
    if (m_table->accepted && !m_table->accepted(*this))
        return false;
    if (MainIni) {
        try {
            SaveFormSettings(m_entries, m_table->section);
        } catch (const std::exception &error) {
            // The analysis still runs; the user learns that the settings were not kept.
            ShowErrorMessage(QString::fromLocal8Bit(error.what()));
        }
    }
    modalResult = mrOk;
    return true;
}

void OptionSet::choose()
{
    OpenChooserFromOptions();
    // Runs after the chooser hook returns, so the reaction works on the new selection. No update
    // pass follows by itself.
    if (m_table->chosen)
        m_table->chosen(*this);
    notify({});
}

void OptionSet::press(const QString &name)
{
    const OptionRow *row = m_table->find(name);
    // Unlike entry(), an unknown name is ignored here and does not throw.
    if (!row || !row->action)
        return;
    row->action(*this);
    // Covers an action that changed something other than an entry, which would not have started an
    // update.
    runUpdate();
    notify({});
}

void OptionSet::enter(const QString &name)
{
    if (m_table->entered)
        m_table->entered(*this, entry(name).name());
}

void OptionSet::leave(const QString &name)
{
    if (m_table->left)
        m_table->left(*this, entry(name).name());
}

void OptionSet::toggleGroup(const QString &name)
{
    const OptionRow *group = m_table->find(name);
    if (!group || group->kind != ControlKind::Group || !group->toggles)
        return;
    // The target is settled before the first write, since the writes alter what is being tested.
    // Boxes on, off, on all become checked; a further call finds none unchecked and clears all
    // three.
    bool anyUnchecked = false;
    for (const SettingsEntry &e : m_entries)
        if (e.kind() == ControlKind::CheckBox && static_cast<const OptionEntry &>(e).row().parent == group->name)
            anyUnchecked = anyUnchecked || !e.checked();
    for (SettingsEntry &e : m_entries)
        if (e.kind() == ControlKind::CheckBox && static_cast<const OptionEntry &>(e).row().parent == group->name)
            e.setChecked(anyUnchecked);
}

void OptionSet::step(int direction)
{
    if (m_table->stepped)
        m_table->stepped(*this, direction);
    // Grid cells are not entries, so a change `stepped` makes to them would not start an update on
    // its own.
    runUpdate();
}
