// The dialog settings saved from and restored into Qt widgets.
#include "form_settings_cases.h"
#include "widgets/radio_group.h"
#include "widgets/shape_widget.h"
#include "widgets/widget_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

namespace {

// Builds a new form on each call. The widgets take w as parent, so they live as long as the form's
// window.
std::unique_ptr<TestForm> makeWidgetForm()
{
    auto form = std::make_unique<TestForm>();
    auto *w = new QWidget;
    form->window.reset(w);
    // Returns the widget it names, which lets the list below name and collect in one expression.
    auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(name);
        return widget;
    };
    auto *mask = new QLineEdit(w);
    // Under this mask an untouched field reads as "-", not as an empty string.
    mask->setInputMask("99-99");
    auto *spin = new QSpinBox(w);
    spin->setRange(0, 100);
    spin->setValue(10);
    auto *history = new QComboBox(w);
    history->setEditable(true);
    auto *method = new QComboBox(w);
    method->addItems({"Mean", "Median", "Mode"});
    method->setCurrentIndex(2);
    // Both radio buttons share the parent w, so Qt keeps them exclusive: checking Two would
    // uncheck One.
    auto *one = new QRadioButton("One", w);
    one->setChecked(true);
    auto *design = new RadioGroup("Design", {"A", "B", "C"}, w);
    design->setItemIndex(0);
    AddWidgetEntries(form->controls,
                     {named(new QCheckBox("Listwise", w), "Listwise"), named(design, "Design"),
                      named(new QLineEdit(w), "Title"), named(mask, "Phone"), named(spin, "NbBars"),
                      named(new ShapeWidget(w), "Marker"), named(history, "History"), named(method, "Method"),
                      named(one, "Tails_One"), named(new QRadioButton("Two", w), "Tails_Two"),
                      named(new QGroupBox(w), "Frame")});
    return form;
}

// Passing the builder and not a finished form delays widget creation until it is called, as a
// QWidget needs an existing QApplication.
INSTANTIATE_TEST_SUITE_P(Widgets, FormSettingsTest, ::testing::Values(&makeWidgetForm));

} // namespace
