#pragma once
// The Qt adapter of the settings entries (core/settings_entry.h): a
// WidgetEntry reads and writes one widget, so a Qt form hands its controls,
// in creation order, to LoadFormSettings / SaveFormSettings:
//
//     SettingsEntryList controls;
//     AddWidgetEntries(controls, {ListwiseBox, Design, Tails_One, Tails_Two, NbBars});
//     LoadFormSettings(controls, "T-TEST");
//
// The entry's name is the widget's objectName(). The kind follows from the
// widget's class unless given:
//   QCheckBox CheckBox, QRadioButton RadioButton, RadioGroup RadioGroup,
//   QLineEdit Edit (MaskEdit with an input mask), QSpinBox SpinEdit,
//   ShapeWidget Shape, QComboBox EditableCombo when editable else
//   DropDownList, QGroupBox Group, item views Grid, anything else Other.
#include "core/settings_entry.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

ControlKind WidgetKind(const QWidget *widget);

QColor ToQColor(ColorValue color);
ColorValue FromQColor(const QColor &color);

class WidgetEntry : public SettingsEntry
{
public:
    explicit WidgetEntry(QWidget *widget, const QString &hint = {});
    WidgetEntry(QWidget *widget, ControlKind kind, const QString &hint);

    QWidget *widget() const { return m_widget; }

    QString name() const override;
    ControlKind kind() const override { return m_kind; }
    QString hint() const override { return m_hint; }
    bool isVisible() const override;
    void setVisible(bool visible) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    bool checked() const override;
    void setChecked(bool checked) override;
    int itemIndex() const override;
    void setItemIndex(int index) override;
    QStringList items() const override;
    void setItems(const QStringList &items) override;
    QString text() const override;
    void setText(const QString &text) override;
    int value() const override;
    void setValue(int value) override;
    ColorValue brushColor() const override;
    void setBrushColor(ColorValue color) override;
    ColorValue penColor() const override;
    void setPenColor(ColorValue color) override;

private:
    QPointer<QWidget> m_widget;  // entries never outlive a widget's deletion unnoticed
    ControlKind m_kind;
    QString m_hint;
};

// Appends one entry per widget, in the order given.
void AddWidgetEntries(SettingsEntryList &list, std::initializer_list<QWidget *> widgets);
