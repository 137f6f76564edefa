#pragma once
// The controls of a dialog, as the settings file, the script options and the
// recorder see them: an ordered list of entries.
//
// Each entry has a name (the control's name, which is also its settings key),
// a kind, a keyword hint (the script keyword the control answers to; empty
// for none), its own visible and enabled flags, and accessors for its value.
// The order of the list is the dialog's creation order: it decides the order
// in which settings are restored and saved, script options consumed and
// options recorded.
//
// This layer knows no widgets. ModelEntry holds a control's state itself (the
// option sets of the analyses use it, so an analysis runs without a window);
// the Qt adapter in widgets/widget_entries.h reads and writes real widgets. Both
// are SettingsEntry objects, so LoadFormSettings / SaveFormSettings
// (core/form_settings.h), the script-option readers and the recorder work on
// either. Subclasses may add what their users need (caption, default, range,
// parent group) and still go into the same list.
//
// Value accessors by kind (the others read as empty and ignore writes):
//   CheckBox, RadioButton        checked / setChecked
//   RadioGroup                   itemIndex / setItemIndex (-1: none), items
//   Edit, NumericEdit, MaskEdit  text / setText
//   SpinEdit                     value / setValue
//   Shape                        brushColor / penColor and their setters
//   EditableCombo                items (the history, newest first), text (the edit line)
//   DropDownList                 items, itemIndex; text is the selected item's text,
//                                and setText selects the item with that text (-1 when none)
// Radio buttons whose name holds "_" form a group named by the part before
// the first "_"; the part after it is the button's value ("Tails_Two").
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

enum class ControlKind {
    CheckBox,
    RadioButton,
    RadioGroup,
    Edit,
    NumericEdit,
    MaskEdit,
    SpinEdit,
    Shape,
    EditableCombo,
    DropDownList,
    Group,  // a frame holding other controls; stores nothing
    Grid,   // stores nothing
    Other,  // anything else; stores nothing
};

// A colour as the settings file writes it: 0x00BBGGRR (red in the low byte).
using ColorValue = std::uint32_t;

class SettingsEntry
{
public:
    virtual ~SettingsEntry();

    virtual QString name() const = 0;
    virtual ControlKind kind() const = 0;
    virtual QString hint() const = 0;

    // The control's own flags, not whether it is on screen: a dialog that is
    // not shown still has visible, enabled controls.
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

    virtual bool checked() const { return false; }
    virtual void setChecked(bool) {}
    virtual int itemIndex() const { return -1; }
    virtual void setItemIndex(int) {}
    virtual QStringList items() const { return {}; }
    virtual void setItems(const QStringList &) {}
    virtual QString text() const { return {}; }
    virtual void setText(const QString &) {}
    virtual int value() const { return 0; }
    virtual void setValue(int) {}
    virtual ColorValue brushColor() const { return 0; }
    virtual void setBrushColor(ColorValue) {}
    virtual ColorValue penColor() const { return 0; }
    virtual void setPenColor(ColorValue) {}

    // For radio buttons named "Key_Value": the key and the value; empty for
    // every other entry and for buttons without "_".
    QString radioKey() const;
    QString radioValue() const;
};

// An entry that keeps its state itself.
class ModelEntry : public SettingsEntry
{
public:
    ModelEntry(const QString &name, ControlKind kind, const QString &hint = {});

    QString name() const override { return m_name; }
    ControlKind kind() const override { return m_kind; }
    QString hint() const override { return m_hint; }
    bool isVisible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

    bool checked() const override { return m_checked; }
    void setChecked(bool checked) override { m_checked = checked; }
    int itemIndex() const override { return m_itemIndex; }
    void setItemIndex(int index) override;
    QStringList items() const override { return m_items; }
    void setItems(const QStringList &items) override;
    QString text() const override;
    void setText(const QString &text) override;
    int value() const override { return m_value; }
    void setValue(int value) override { m_value = value; }
    ColorValue brushColor() const override { return m_brush; }
    void setBrushColor(ColorValue c) override { m_brush = c; }
    ColorValue penColor() const override { return m_pen; }
    void setPenColor(ColorValue c) override { m_pen = c; }

private:
    QString m_name;
    ControlKind m_kind;
    QString m_hint;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_checked = false;
    int m_itemIndex = -1;
    QStringList m_items;
    QString m_text;
    int m_value = 0;
    ColorValue m_brush = 0xFFFFFF;  // white brush, black pen: a new shape
    ColorValue m_pen = 0;
};

// The ordered, owning list of a dialog's entries.
class SettingsEntryList
{
public:
    // Appends an entry and returns it.
    SettingsEntry &add(std::unique_ptr<SettingsEntry> entry);
    template <class E, class... Args>
    E &emplace(Args &&...args)
    {
        auto entry = std::make_unique<E>(std::forward<Args>(args)...);
        E &ref = *entry;
        add(std::move(entry));
        return ref;
    }

    // The first entry of that name (names compare without case), or none.
    SettingsEntry *find(const QString &name) const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    SettingsEntry &operator[](std::size_t i) const { return *m_entries[i]; }

    class const_iterator
    {
    public:
        explicit const_iterator(std::vector<std::unique_ptr<SettingsEntry>>::const_iterator it) : m_it(it) {}
        SettingsEntry &operator*() const { return **m_it; }
        SettingsEntry *operator->() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &o) const { return m_it != o.m_it; }
        bool operator==(const const_iterator &o) const { return m_it == o.m_it; }

    private:
        std::vector<std::unique_ptr<SettingsEntry>>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_entries.begin()); }
    const_iterator end() const { return const_iterator(m_entries.end()); }

private:
    std::vector<std::unique_ptr<SettingsEntry>> m_entries;
};
