/*
 * Builds a dialog from the rows of an option set's table and keeps its controls and the set in
 * step. A user's change goes from the control's signal into m_set; the set calls its observer with
 * an entry name, or an empty one for everything, and refresh() writes the entries' state back into
 * the controls. While that runs, m_syncing mutes the change handlers, so nothing read from the set
 * is written back to it. Controls, and the holders that carry them with their labels, are found by
 * row name. OK closes the dialog only if the set confirms.
 */
#include "ui/notebook/option_dialog.h"

#include "core/interaction.h"
#include "widgets/radio_group.h"
#include "ui/notebook/num_edit.h"
#include "analysis/option_set.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The character a key puts into an edit limited to some characters, or a
// null QChar: a small letter is taken as its capital when only that is
// allowed; "," and "." as the locale's decimal separator where one is allowed.
QChar filterLimitedKey(const OptionRow &row, QChar key)
{
    // An exact match wins: where both "a" and "A" are allowed, a typed "a" stays small; where only
    // "A" is, it becomes "A".
    if (row.keyChars.contains(key))
        return key;
    if (row.keyChars.contains(key.toUpper()))
        return key.toUpper();
    if (row.localeSeparator
        && (key == QLatin1Char(',') || key == QLatin1Char('.') || key == LocaleDecimalSeparator()))
        return LocaleDecimalSeparator();
    return {};
}

// Refills the combo only when its items differ, because clearing it also resets the current item
// and the text being edited. Callers must set the index or text after this call, not before.
void showItems(QComboBox *combo, const QStringList &items)
{
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
}

} // namespace

// The order matters: build() creates controls without their current values, the observer is
// attached once they exist, and the full refresh then fills them. The set has a single observer
// slot, so one dialog at a time can follow it.
TOptionDialog::TOptionDialog(OptionSet &set, QWidget *parent) : QDialog(parent), m_set(set)
{
    setObjectName(set.table().className);
    build();
    m_set.observer = [this](const QString &name) { refresh(name); };
    refresh(QString());
}

TOptionDialog::~TOptionDialog()
{
    // The observer holds a pointer to this dialog, while the set is only referenced and can
    // outlive it; a later change would otherwise call into a destroyed object.
    m_set.observer = nullptr;
}

QWidget *TOptionDialog::control(const QString &name) const
{
    // The key is the name the entry itself reports, not the spelling passed in. An entry without a
    // control gives null.
    return m_controls.value(m_set.entry(name).name());
}

QWidget *TOptionDialog::holder(const QString &name) const
{
    return m_holders.value(m_set.entry(name).name());
}

// Creates the page layouts first, since addControl() looks them up, then the rows, then the
// buttons. A table without pages gets one layout under an empty key.
void TOptionDialog::build()
{
    const DialogTable &table = m_set.table();
    auto *main = new QVBoxLayout(this);
    if (table.pages.isEmpty()) {
        auto *page = new QVBoxLayout;
        main->addLayout(page);
        m_pageLayouts.insert(QString(), page);
    } else {
        m_tabs = new QTabWidget(this);
        for (const QString &caption : table.pages) {
            auto *page = new QWidget(m_tabs);
            auto *layout = new QVBoxLayout(page);
            m_pageLayouts.insert(caption, layout);
            // Tabs are added in the order of table.pages; refresh() relies on tab i being page i.
            m_tabs->addTab(page, caption);
        }
        main->addWidget(m_tabs);
    }
    // Rows are added in table order, so a group must stand before its members: layoutFor() finds
    // only groups that already exist and otherwise puts the member straight on the page.
    for (int i = 0; i < int(table.rows.size()); ++i)
        addControl(i);
    // The stretch has to come after the last row to keep the controls together at the top.
    for (QVBoxLayout *layout : std::as_const(m_pageLayouts))
        layout->addStretch();

    auto *buttons = new QHBoxLayout;
    ChooseBtn = new QPushButton(tr("&Choose"), this);
    buttons->addWidget(ChooseBtn);
    if (table.labelsButton) {
        LabelsBtn = new QPushButton(tr("Labels"), this);
        LabelsBtn->setEnabled(bool(OptionSetServices.recordLabels));
        buttons->addWidget(LabelsBtn);
        connect(LabelsBtn, &QPushButton::clicked, this, [] {
            // Tested again at the click, because the service can have been removed since the
            // button was enabled.
            if (OptionSetServices.recordLabels)
                OptionSetServices.recordLabels();
        });
    }
    buttons->addStretch();
    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    main->addLayout(buttons);

    connect(ChooseBtn, &QPushButton::clicked, this, [this] { m_set.choose(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // A refused confirmation leaves the dialog open with its contents as they are.
        if (m_set.confirm())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        m_set.modalResult = mrCancel;
        reject();
    });
}

// Picks the layout a row goes into: that of its parent group if already built, else that of its
// page. A page name that is not known falls back to the first key of m_pageLayouts, which is the
// only one when the table has no pages.
QVBoxLayout *TOptionDialog::layoutFor(int rowIndex)
{
    const OptionRow &row = m_set.table().rows[std::size_t(rowIndex)];
    if (!row.parent.isEmpty() && m_groupLayouts.contains(row.parent))
        return m_groupLayouts.value(row.parent);
    return m_pageLayouts.value(row.page, m_pageLayouts.value(m_pageLayouts.keys().value(0)));
}

// Creates the control for one row, connects its change signal to the set, registers it by name and
// places it, with any label, in its layout. The handlers capture a copy of the name, as they run
// long after this call has ended.
void TOptionDialog::addControl(int rowIndex)
{
    const OptionRow &row = m_set.table().rows[std::size_t(rowIndex)];
    const QString name = row.name;
    QVBoxLayout *container = layoutFor(rowIndex);
    QWidget *widget = nullptr;
    bool labelled = false;

    switch (row.kind) {
    case ControlKind::Group: {
        auto *box = new QGroupBox(row.caption, this);
        // Registered at once, so that the following rows naming this group as parent land inside
        // the box.
        m_groupLayouts.insert(name, new QVBoxLayout(box));
        // The filter catches the double-click that toggles the group; it takes the entry name from
        // the object name set after the switch.
        box->installEventFilter(this);
        widget = box;
        break;
    }
    case ControlKind::CheckBox: {
        auto *box = new QCheckBox(row.caption, this);
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
            if (!m_syncing)
                m_set.setChecked(name, on);
        });
        widget = box;
        break;
    }
    case ControlKind::RadioButton: {
        auto *button = new QRadioButton(row.caption, this);
        // A reference into the map: the first button of a radio group finds null and stores the
        // new QButtonGroup there, later ones join it. Buttons thus exclude each other by
        // radioGroup(), whatever widget they sit in.
        QButtonGroup *&group = m_buttonGroups[row.radioGroup()];
        if (!group)
            group = new QButtonGroup(this);
        group->addButton(button);
        connect(button, &QRadioButton::toggled, this, [this, name](bool on) {
            // Choosing another button toggles two of them, one off and one on; only the one
            // switched on is reported.
            if (!m_syncing && on)
                m_set.setChecked(name, true);
        });
        widget = button;
        break;
    }
    case ControlKind::RadioGroup: {
        auto *group = new RadioGroup(row.caption, row.items, this);
        connect(group, &RadioGroup::itemIndexChanged, this, [this, name](int index) {
            if (!m_syncing)
                m_set.setItem(name, index);
        });
        widget = group;
        break;
    }
    case ControlKind::DropDownList: {
        auto *combo = new QComboBox(this);
        combo->addItems(row.items);
        // Connected after the items are added, because filling an empty combo selects its first
        // item, and that must not reach the set as a choice.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name](int index) {
            if (!m_syncing)
                m_set.setItem(name, index);
        });
        widget = combo;
        labelled = true;
        break;
    }
    case ControlKind::EditableCombo: {
        auto *combo = new QComboBox(this);
        combo->setEditable(true);
        // Without this, pressing Enter would add the typed text to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo, &QComboBox::editTextChanged, this, [this, name](const QString &text) {
            if (!m_syncing)
                m_set.setText(name, text);
        });
        combo->lineEdit()->installEventFilter(this);
        // The filter watches the inner line edit, so that is the key here, while m_controls holds
        // the combo itself.
        m_names.insert(combo->lineEdit(), name);
        widget = combo;
        labelled = true;
        break;
    }
    case ControlKind::Edit:
    case ControlKind::MaskEdit:
    case ControlKind::NumericEdit: {
        QLineEdit *edit = nullptr;
        if (row.kind == ControlKind::NumericEdit) {
            auto *number = new TNumEdit(this);
            number->IntegerOnly = row.integerOnly;
            number->PositiveOnly = row.positiveOnly;
            number->RangeCheck = row.rangeCheck;
            number->RangeMinimum = row.min;
            number->RangeMaximum = row.max;
            // Leaving is taken from the edit's own signal, which comes after the range was forced;
            // by then the corrected text has reached the set through textChanged.
            connect(number, &TNumEdit::left, this, [this, name] { m_set.leave(name); });
            edit = number;
        } else {
            edit = new QLineEdit(this);
        }
        // Zero or less means the row sets no limit, and QLineEdit keeps its default.
        if (row.maxLength > 0)
            edit->setMaxLength(row.maxLength);
        connect(edit, &QLineEdit::textChanged, this, [this, name](const QString &text) {
            if (!m_syncing)
                m_set.setText(name, text);
        });
        widget = edit;
        labelled = true;
        break;
    }
    case ControlKind::SpinEdit: {
        auto *spin = new QSpinBox(this);
        spin->setRange(int(row.min), int(row.max));
        // Connected after setRange(), which can move the value: with a range of 5 to 10 the
        // initial 0 becomes 5, and the set must not take that for input.
        connect(spin, &QSpinBox::valueChanged, this, [this, name](int value) {
            if (!m_syncing)
                m_set.setValue(name, value);
        });
        widget = spin;
        labelled = true;
        break;
    }
    case ControlKind::Grid: {
        auto *grid = new QTableWidget(this);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->verticalHeader()->hide();
        if (!row.editable)
            grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(grid, &QTableWidget::currentCellChanged, this, [this, name](int r) {
            if (!m_syncing)
                m_set.setGridRow(name, r);
        });
        connect(grid, &QTableWidget::itemChanged, this, [this, name](QTableWidgetItem *item) {
            if (m_syncing)
                return;
            OptionGrid &g = m_set.grid(name);
            // refreshGrid() pads short rows with cells that the grid does not store, so the
            // position is checked before the text is written into the set's own rows.
            if (item->row() < g.rows.size() && item->column() < g.rows[item->row()].size())
                g.rows[item->row()][item->column()] = item->text();
        });
        widget = grid;
        labelled = !row.caption.isEmpty();
        break;
    }
    case ControlKind::Other:
    default: {
        if (name == QLatin1String("SpinButton1")) {
            // The up-down button of an order grid.
            auto *buttons = new QWidget(this);
            auto *layout = new QHBoxLayout(buttons);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *up = new QToolButton(buttons);
            up->setArrowType(Qt::UpArrow);
            auto *down = new QToolButton(buttons);
            down->setArrowType(Qt::DownArrow);
            layout->addWidget(up);
            layout->addWidget(down);
            layout->addStretch();
            connect(up, &QToolButton::clicked, this, [this] { m_set.step(+1); });
            connect(down, &QToolButton::clicked, this, [this] { m_set.step(-1); });
            widget = buttons;
        } else if (row.action) {
            auto *button = new QPushButton(row.caption, this);
            // Push buttons in a dialog are auto-default, so Enter would press this one when it has
            // the focus; switched off, Enter stays with OK.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, name] { m_set.press(name); });
            widget = button;
        } else {
            widget = new QLabel(row.caption, this);
        }
        break;
    }
    }

    widget->setObjectName(name);
    m_controls.insert(name, widget);
    // These kinds need enter, leave or key handling in eventFilter(). The editable combo
    // registered its line edit above.
    if (row.kind == ControlKind::SpinEdit || row.kind == ControlKind::Edit || row.kind == ControlKind::MaskEdit
        || row.kind == ControlKind::NumericEdit) {
        widget->installEventFilter(this);
        m_names.insert(widget, name);
    }

    QWidget *holder = widget;
    // Edits, combos and spin boxes cannot show a caption themselves, so it goes into a label
    // before them. A check box or button draws its own and uses row.label here, as does a grid
    // without a caption.
    const QString before = labelled ? row.caption : row.label;
    // With text before or after it, the control sits in a holder together with its labels, so
    // hiding the holder hides them all. Without such text the control is its own holder.
    if (!before.isEmpty() || !row.after.isEmpty()) {
        holder = new QWidget(this);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        if (!before.isEmpty()) {
            auto *label = new QLabel(before, holder);
            label->setBuddy(widget);
            line->addWidget(label);
        }
        line->addWidget(widget);
        if (!row.after.isEmpty())
            line->addWidget(new QLabel(row.after, holder));
        line->addStretch();
    }
    m_holders.insert(name, holder);
    container->addWidget(holder);
}

// Handles a double-click on a group box, and focus and key events of the edits in m_names.
// Returning true swallows the event; all else goes on to QDialog and then to the control.
bool TOptionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *box = qobject_cast<QGroupBox *>(watched)) {
            m_set.toggleGroup(box->objectName());
            return true;
        }
    }
    const auto it = m_names.constFind(watched);
    if (it == m_names.constEnd())
        return QDialog::eventFilter(watched, event);
    const QString name = *it;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_set.enter(name);
        break;
    case QEvent::FocusOut:
        // A numeric edit reports leaving itself, after forcing its range.
        if (!qobject_cast<TNumEdit *>(watched))
            m_set.leave(name);
        break;
    case QEvent::KeyPress: {
        // The key limits are in the table row, which is reached through OptionEntry; the cast
        // needs the set's entries to be of that type.
        const OptionRow &row = static_cast<const OptionEntry &>(m_set.entry(name)).row();
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Rows without a character list, and keys that type no printable character, such as
        // Backspace, pass unchanged.
        if (row.keyChars.isEmpty() || typed.size() != 1 || typed.front().unicode() < 32
            || typed.front().unicode() == 127)
            break;
        const QChar c = filterLimitedKey(row, typed.front());
        // A key that needs no change goes on to the edit. With "YN" allowed, "N" passes, "y" is
        // swallowed and "Y" inserted in its place, and "x" is swallowed with nothing inserted.
        if (c != typed.front()) {
            if (!c.isNull()) {
                if (auto *edit = qobject_cast<QLineEdit *>(watched))
                    edit->insert(QString(c));
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TOptionDialog::refresh(const QString &name)
{
    m_syncing = true;
    // The window title, tab captions and tab visibility follow only a refresh with an empty name;
    // a named one touches a single control.
    if (name.isEmpty()) {
        setWindowTitle(m_set.caption());
        for (const SettingsEntry &entry : m_set.entries())
            refreshControl(entry.name());
        if (m_tabs) {
            for (int i = 0; i < m_tabs->count(); ++i) {
                // The caption from the table stays the key of the page, even when the tab shows
                // another text.
                const QString page = m_set.table().pages.value(i);
                m_tabs->setTabText(i, m_set.pageCaption(page));
                m_tabs->setTabVisible(i, m_set.isPageVisible(page));
            }
        }
    } else {
        refreshControl(name);
    }
    m_syncing = false;
}

// Copies one entry's state into its control. It must run inside refresh(), with m_syncing set,
// because the setters below fire the same signals as the user's input.
void TOptionDialog::refreshControl(const QString &name)
{
    const SettingsEntry &entry = m_set.entry(name);
    QWidget *widget = m_controls.value(entry.name());
    QWidget *holder = m_holders.value(entry.name());
    // addControl() fills both maps together, so a control that is found also has a holder.
    if (!widget)
        return;
    holder->setVisible(entry.isVisible());
    widget->setEnabled(entry.isEnabled());
    const QString caption = m_set.controlCaption(entry.name());

    switch (entry.kind()) {
    case ControlKind::Group:
        static_cast<QGroupBox *>(widget)->setTitle(caption);
        break;
    case ControlKind::CheckBox: {
        auto *box = static_cast<QCheckBox *>(widget);
        box->setText(caption);
        box->setChecked(entry.checked());
        break;
    }
    case ControlKind::RadioButton: {
        auto *button = static_cast<QRadioButton *>(widget);
        button->setText(caption);
        // A group may show no checked button after a script.
        QButtonGroup *group = button->group();
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for the assignment.
        if (group)
            group->setExclusive(false);
        button->setChecked(entry.checked());
        if (group)
            group->setExclusive(true);
        break;
    }
    case ControlKind::RadioGroup: {
        auto *group = static_cast<RadioGroup *>(widget);
        if (group->items() != entry.items())
            group->setItems(entry.items());
        group->setItemIndex(entry.itemIndex());
        break;
    }
    case ControlKind::DropDownList: {
        auto *combo = static_cast<QComboBox *>(widget);
        // Items come before the index, since refilling the list changes the current item.
        showItems(combo, entry.items());
        combo->setCurrentIndex(entry.itemIndex());
        break;
    }
    case ControlKind::EditableCombo: {
        auto *combo = static_cast<QComboBox *>(widget);
        showItems(combo, entry.items());
        // Setting the text moves the cursor to the end, so equal text is left alone and a refresh
        // does not disturb typing.
        if (combo->currentText() != entry.text())
            combo->setEditText(entry.text());
        break;
    }
    case ControlKind::NumericEdit: {
        auto *edit = static_cast<TNumEdit *>(widget);
        // A stored "0.4" differs from a shown "0,4" and is set again with the same result. As the
        // handlers are muted, the set keeps its "0.4".
        if (edit->text() != entry.text())
            edit->setNumberText(entry.text());
        break;
    }
    case ControlKind::Edit:
    case ControlKind::MaskEdit: {
        auto *edit = static_cast<QLineEdit *>(widget);
        if (edit->text() != entry.text())
            edit->setText(entry.text());
        break;
    }
    case ControlKind::SpinEdit:
        static_cast<QSpinBox *>(widget)->setValue(entry.value());
        break;
    case ControlKind::Grid:
        refreshGrid(entry.name());
        break;
    default:
        break;
    }
}

// Fills the table from the set's grid, reusing existing cells. Each cell change fires itemChanged,
// which must stay muted by m_syncing, or the half-filled table would be written back.
void TOptionDialog::refreshGrid(const QString &name)
{
    auto *table = static_cast<QTableWidget *>(m_controls.value(name));
    const OptionGrid &g = m_set.grid(name);
    int columns = int(g.header.size());
    // The widest row counts as well as the header: two header labels and a row of three cells give
    // three columns.
    for (const QStringList &row : g.rows)
        columns = std::max(columns, int(row.size()));
    // The column count goes first, because header labels are applied only to columns that exist.
    table->setColumnCount(columns);
    table->setHorizontalHeaderLabels(g.header);
    table->setRowCount(int(g.rows.size()));
    for (int r = 0; r < g.rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem *item = table->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // The table takes ownership of the item and deletes it when the row or column
                // goes.
                table->setItem(r, c, item);
            }
            // Beyond the end of a short row, value() gives an empty string.
            item->setText(g.rows[r].value(c));
            // Only the order column of an editable grid takes typing.
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == columns - 1 && m_set.table().find(name)->editable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    }
    // A current row outside the table, such as -1, leaves the table's selection as it is.
    if (g.currentRow >= 0 && g.currentRow < table->rowCount())
        table->setCurrentCell(g.currentRow, 0);
}
