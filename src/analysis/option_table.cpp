/*
 * Describes dialogs as plain data: a DialogTable of OptionRows, put together by DialogBuilder and
 * looked up by name. The builder works in sequence: page and group set the current place, and each
 * control method makes a row that add stamps with that place. The Row handle that comes back lets
 * modifiers be chained onto the row just added. Defaults are kept as text, in the form the option
 * set reads when it builds its entries. The finished tables are gathered once into a list that
 * FindDialogTable searches.
 */
#include "analysis/option_table.h"

QString OptionRow::radioGroup() const
{
    // "TypeOfMatrix_Square" gives "TYPEOFMATRIX", in upper case so that spelling does not split a
    // group. With no underscore, or one in first place, the enclosing group box decides: inside
    // "Design" the result is "#Design". Such buttons outside any group box all share "#",
    // whichever page they are on.
    const auto underscore = name.indexOf(QLatin1Char('_'));
    return underscore <= 0 ? QLatin1Char('#') + parent : name.left(underscore).toUpper();
}

const OptionRow *DialogTable::find(const QString &name) const
{
    // The first match wins. The pointer leads into rows, so it holds only as long as the table's
    // rows are not added to or moved.
    for (const OptionRow &row : rows)
        if (row.name.compare(name, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

// ---- Row modifiers -------------------------------------------------------------

DialogBuilder::Row &DialogBuilder::Row::range(double min, double max)
{
    row().min = min;
    row().max = max;
    // Only numeric edits are marked for checking; a spin edit is clamped by OptionEntry::setValue
    // instead. For a numeric edit, min is also what OptionSet::value returns when the text is no
    // number.
    row().rangeCheck = row().kind == ControlKind::NumericEdit;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::positive()
{
    // OptionSet does not test this flag, so code that reads a value through the set must not count
    // on it.
    row().positiveOnly = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::integer()
{
    row().integerOnly = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::maxLength(int n)
{
    row().maxLength = n;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::keys(const QString &chars, bool localeSeparator)
{
    row().keyChars = chars;
    row().localeSeparator = localeSeparator;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::hidden()
{
    // Sets the starting state alone; a reaction can show the control later through
    // OptionSet::setVisible.
    row().hidden = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::disabled()
{
    row().disabled = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::toggles()
{
    // Has an effect on group rows only: OptionSet::toggleGroup turns away other kinds, and groups
    // without this flag.
    row().toggles = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::columns(int n)
{
    row().columns = n;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::label(const QString &text)
{
    row().label = text;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::editable()
{
    row().editable = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::after(const QString &label)
{
    row().after = label;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::created(const QString &value)
{
    row().scriptDef = value;
    // A flag of its own lets an empty value be told from no value at all.
    row().hasScriptDef = true;
    // The control starts with a value other than its design value, so activate has to put the
    // design value back outside a script.
    row().resetOnActivate = true;
    return *this;
}

DialogBuilder::Row &DialogBuilder::Row::reset()
{
    row().resetOnActivate = true;
    return *this;
}

// ---- The builder --------------------------------------------------------------------

DialogBuilder::DialogBuilder(const QString &className, const QString &instance, const QString &caption,
                             int helpContext, const QString &section, VarRequirement requirement)
{
    m_table.className = className;
    m_table.instance = instance;
    m_table.caption = caption;
    m_table.helpContext = helpContext;
    m_table.section = section;
    m_table.requirement = requirement;
}

void DialogBuilder::page(const QString &caption)
{
    m_table.pages << caption;
    m_page = caption;
    // A group ends with its page: rows added before the next group call get an empty parent.
    m_group.clear();
}

DialogBuilder::Row DialogBuilder::add(OptionRow row)
{
    row.page = m_page;
    // Group rows get no parent, so groups do not nest. The parent name is what ties check boxes to
    // OptionSet::toggleGroup and plain radio buttons to their group.
    if (row.kind != ControlKind::Group)
        row.parent = m_group;
    m_table.rows.push_back(std::move(row));
    // The handle takes an index and not a pointer, because adding further rows may move the stored
    // ones.
    return Row(m_table, m_table.rows.size() - 1);
}

DialogBuilder::Row DialogBuilder::group(const QString &name, const QString &caption)
{
    OptionRow row;
    row.name = name;
    row.kind = ControlKind::Group;
    row.caption = caption;
    Row r = add(std::move(row));
    // Rows added from now on belong to this group, until the next group or page call.
    m_group = name;
    return r;
}

namespace {

OptionRow makeRow(const QString &name, ControlKind kind, const QString &caption, const QString &hint,
                  const QString &def)
{
    OptionRow row;
    row.name = name;
    row.kind = kind;
    row.caption = caption;
    row.hint = hint;
    row.def = def;
    return row;
}

QString boolText(bool on)
{
    // These are the texts applyValueText expects; anything but "1" reads as off.
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

DialogBuilder::Row DialogBuilder::check(const QString &name, const QString &caption, const QString &hint,
                                        bool checked)
{
    return add(makeRow(name, ControlKind::CheckBox, caption, hint, boolText(checked)));
}

// One row per button; the buttons are tied together by OptionRow::radioGroup, so their names or
// their group box must agree.
DialogBuilder::Row DialogBuilder::radio(const QString &name, const QString &caption, const QString &hint,
                                        bool checked)
{
    return add(makeRow(name, ControlKind::RadioButton, caption, hint, boolText(checked)));
}

DialogBuilder::Row DialogBuilder::radioGroup(const QString &name, const QString &caption, const QStringList &items,
                                             const QString &hint, int index)
{
    // The whole group is a single row whose value is the item index. An index of -1 is stored as
    // "-1" and read back as -1, for no choice.
    OptionRow row = makeRow(name, ControlKind::RadioGroup, caption, hint, QString::number(index));
    row.items = items;
    return add(std::move(row));
}

DialogBuilder::Row DialogBuilder::list(const QString &name, const QString &label, const QStringList &items,
                                       const QString &hint, int index)
{
    OptionRow row = makeRow(name, ControlKind::DropDownList, label, hint, QString::number(index));
    row.items = items;
    return add(std::move(row));
}

// Starts with neither items nor text; OptionSet::entry(name).setItems can supply the list later.
DialogBuilder::Row DialogBuilder::combo(const QString &name, const QString &label, const QString &hint)
{
    return add(makeRow(name, ControlKind::EditableCombo, label, hint, QString()));
}

DialogBuilder::Row DialogBuilder::edit(const QString &name, const QString &label, const QString &hint,
                                       const QString &text)
{
    return add(makeRow(name, ControlKind::Edit, label, hint, text));
}

DialogBuilder::Row DialogBuilder::numEdit(const QString &name, const QString &label, const QString &hint,
                                          const QString &text)
{
    return add(makeRow(name, ControlKind::NumericEdit, label, hint, text));
}

// The limits are set here, so no range call is needed. The start value is clamped when the set is
// built: limits 2 and 50 with a value of 1 start at 2.
DialogBuilder::Row DialogBuilder::spin(const QString &name, const QString &label, const QString &hint, int min,
                                       int max, int value)
{
    OptionRow row = makeRow(name, ControlKind::SpinEdit, label, hint, QString::number(value));
    row.min = min;
    row.max = max;
    return add(std::move(row));
}

// The row holds no value of its own; its kind makes the OptionSet constructor create an empty grid
// under this name.
DialogBuilder::Row DialogBuilder::grid(const QString &name, const QString &caption)
{
    return add(makeRow(name, ControlKind::Grid, caption, QString(), QString()));
}

DialogBuilder::Row DialogBuilder::other(const QString &name, const QString &caption)
{
    return add(makeRow(name, ControlKind::Other, caption, QString(), QString()));
}

DialogBuilder::Row DialogBuilder::button(const QString &name, const QString &caption,
                                         std::function<void(OptionSet &)> action)
{
    OptionRow row = makeRow(name, ControlKind::Other, caption, QString(), QString());
    // OptionSet::press goes by the action and not by the kind, so this is what sets a button apart
    // from a row made by other().
    row.action = std::move(action);
    return add(std::move(row));
}

// ---- The program's tables -----------------------------------------------------------

const std::vector<const DialogTable *> &AllDialogTables()
{
    // Built on the first call and kept from then on. The list holds plain pointers and does not
    // own the tables, so they must stay alive as long as it is used.
    static const std::vector<const DialogTable *> tables = [] {
        std::vector<const DialogTable *> all;
        AddListDialogTables(all);
        AddModelDialogTables(all);
        AddSeriesDialogTables(all);
        AddNparDialogTables(all);
        AddResamplingDialogTables(all);
        AddMvspDialogTables(all);
        AddBridgeDialogTables(all);
        return all;
    }();
    return tables;
}

const DialogTable *FindDialogTable(const QString &instance)
{
    // If two tables shared an instance name, the one added earlier to the list would be found. An
    // unknown name gives nullptr, which callers have to expect.
    for (const DialogTable *table : AllDialogTables())
        if (table->instance.compare(instance, Qt::CaseInsensitive) == 0)
            return table;
    return nullptr;
}
