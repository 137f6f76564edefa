/*
 * Moves one set of chart settings between three places: the dialog's controls, the settings file
 * and the chart window. form and setForm convert between the controls and a ChartPrefsForm;
 * ReadPreferences fills the controls from the file, and SetPreferences saves them and passes
 * colours, scheme and fonts on. The item fonts are not held in the dialog: an edit goes straight
 * to TestGr, and form fetches them back from there. MainIni and TestGr may each be null, and the
 * steps that need them are then skipped. The constructor has to create the controls before it
 * reads, because reading touches them all.
 */
#include "ui/charts/gr_preferences.h"

#include "chartbook/chart_preferences.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "ui/charts/test_gr.h"
#include "widgets/dialog_helpers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The constructor does not set this pointer; whoever creates the dialog has to.
TGrPreferences *GrPreferences = nullptr;

namespace {

// Dynamic property in which a colour button keeps its value, so the number is read back exactly
// and never parsed out of the style sheet.
const char *const kColourProperty = "colourValue";

// The font colours of the "Color:" list, as $00BBGGRR.
constexpr std::array<ColorValue, 16> kItemColours = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
// Same order as kItemColours, because the index chosen in ItemColor is used directly as an index
// into that array: "Maroon" is entry 1 and gives 0x000080, red 128 in the low byte. An entry added
// to one array must be added to the other at the same place.
const char *const kItemColourNames[] = {"Black", "Maroon", "Green",  "Olive", "Navy",    "Purple", "Teal", "Gray",
                                        "Silver", "Red",   "Lime",   "Yellow", "Blue",   "Fuchsia", "Aqua", "White"};

// A button without the property would read as 0, which is black; colourButton sets it at creation,
// so its buttons have a value from the start.
ColorValue colourOf(const QPushButton *button)
{
    return button->property(kColourProperty).toUInt();
}

// Stores the value and paints the button in one step, so what the user sees and what form reads
// cannot drift apart.
void setColour(QPushButton *button, ColorValue value)
{
    button->setProperty(kColourProperty, uint(value));
    const QColor c = ColorFromValue(value);
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}

// The button starts white and gets its real colour later from setForm. It is also the context
// object of its own connection, so the handler goes away with the button.
QPushButton *colourButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    setColour(b, 0xFFFFFF);
    // The colour picker is modal and waits for a user, so a click made without an interactive
    // session does nothing.
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        if (!InteractionService::instance().isInteractive())
            return;
        const QColor chosen = QColorDialog::getColor(ColorFromValue(colourOf(b)), b->window());
        // A cancelled picker returns an invalid colour, and the old value then stays. Red goes in
        // the low byte: 255, 128, 0 becomes 0x0080FF.
        if (chosen.isValid())
            setColour(b, ColorValue(chosen.red()) | ColorValue(chosen.green()) << 8 | ColorValue(chosen.blue()) << 16);
    });
    return b;
}

// The chart window's item fonts go with the dialog's values: all nine, the
// chart's own font where none was chosen.
ChartPrefsForm withWindowFonts(ChartPrefsForm form)
{
    // With no chart window the fonts stay as the caller passed them.
    if (TestGr)
        for (int n = 0; n < ChartFontItemCount; ++n)
            form.fonts[std::size_t(n)] = TestGr->ItemFont(n);
    return form;
}

} // namespace

// Fills the lists before connecting their signals, then loads the stored values. The dialog is
// usable, and its values are applied, before it is first shown.
TGrPreferences::TGrPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GrPreferences"));
    setWindowTitle(QStringLiteral("Chart Preferences"));
    Pages = new QTabWidget(this);

    // ---- Colors ----
    auto *colours = new QWidget(Pages);
    auto *frameBox = new QGroupBox(QStringLiteral("Frame colors:"), colours);
    BackGroundColor = colourButton(frameBox, QStringLiteral("BackGroundColor"), QStringLiteral("Background"));
    LegendColor = colourButton(frameBox, QStringLiteral("LegendColor"), QStringLiteral("Legend"));
    FrameColor = colourButton(frameBox, QStringLiteral("FrameColor"), QStringLiteral("Frame"));
    auto *frameLayout = new QHBoxLayout(frameBox);
    frameLayout->addWidget(BackGroundColor);
    frameLayout->addWidget(LegendColor);
    frameLayout->addWidget(FrameColor);
    auto *seriesBox = new QGroupBox(QStringLiteral("Series color:"), colours);
    auto *seriesLayout = new QGridLayout(seriesBox);
    // Two rows of eight: n = 9 is captioned 10 and lands in row 1, column 1.
    for (int n = 0; n < 16; ++n) {
        Series[std::size_t(n)] = colourButton(seriesBox, QStringLiteral("Serie%1").arg(n + 1), QString::number(n + 1));
        seriesLayout->addWidget(Series[std::size_t(n)], n / 8, n % 8);
    }
    auto *linesBox = new QGroupBox(QStringLiteral("Lines:"), colours);
    auto *linesLayout = new QGridLayout(linesBox);
    linesLayout->addWidget(new QLabel(QStringLiteral("COLOR"), linesBox), 0, 1);
    linesLayout->addWidget(new QLabel(QStringLiteral("TYPE"), linesBox), 0, 2);
    linesLayout->addWidget(new QLabel(QStringLiteral("WIDTH"), linesBox), 0, 3);
    // The captions follow the line index that ChartLinePrefix takes, and there must be one for
    // each of the ChartLineCount lines.
    const char *rows[] = {"Trend or regression lines:", "Smoothed curve:", "Control bars:", "Normal curve lines:"};
    for (int l = 0; l < ChartLineCount; ++l) {
        const QString prefix = ChartLinePrefix(l);
        linesLayout->addWidget(new QLabel(QLatin1String(rows[l]), linesBox), l + 1, 0);
        LineColors[std::size_t(l)] = colourButton(linesBox, prefix + QLatin1String("Color"), QString());
        auto *type = new QComboBox(linesBox);
        type->setObjectName(prefix + QLatin1String("Type"));
        type->addItems(LineTypeItems());
        LineTypes[std::size_t(l)] = type;
        auto *width = new QSpinBox(linesBox);
        width->setObjectName(prefix + QLatin1String("Width"));
        // The spin box clamps to this range by itself, so setForm can pass a stored width
        // unchecked: 9 becomes 5.
        width->setRange(0, 5);
        width->setValue(1);
        LineWidths[std::size_t(l)] = width;
        linesLayout->addWidget(LineColors[std::size_t(l)], l + 1, 1);
        linesLayout->addWidget(type, l + 1, 2);
        linesLayout->addWidget(width, l + 1, 3);
        // Connected only after addItems, because adding the first item changes the current index.
        // updateWidthVisibility walks all the lines, and the ones not built yet are still null
        // pointers.
        connect(type, &QComboBox::currentIndexChanged, this, &TGrPreferences::updateWidthVisibility);
    }
    auto *coloursLayout = new QVBoxLayout(colours);
    coloursLayout->addWidget(frameBox);
    coloursLayout->addWidget(seriesBox);
    coloursLayout->addWidget(linesBox);
    Pages->addTab(colours, QStringLiteral("Colors"));

    // ---- Font/Misc ----
    auto *misc = new QWidget(Pages);
    auto *legendBox = new QGroupBox(QStringLiteral("Default legend:"), misc);
    ShowLegend = new QCheckBox(QStringLiteral("&Show legend"), legendBox);
    ShowLegend->setObjectName(QStringLiteral("ShowLegend"));
    ShowLegend->setChecked(true);
    Location_Bottom = new QRadioButton(QStringLiteral("Bottom"), legendBox);
    Location_Left = new QRadioButton(QStringLiteral("Left"), legendBox);
    Location_Right = new QRadioButton(QStringLiteral("Right"), legendBox);
    Location_Top = new QRadioButton(QStringLiteral("Top"), legendBox);
    Location_Bottom->setObjectName(QStringLiteral("Location_Bottom"));
    Location_Left->setObjectName(QStringLiteral("Location_Left"));
    Location_Right->setObjectName(QStringLiteral("Location_Right"));
    Location_Top->setObjectName(QStringLiteral("Location_Top"));
    // Radio buttons with the same parent exclude one another, so from here on exactly one location
    // is checked.
    Location_Right->setChecked(true);
    auto *legendLayout = new QVBoxLayout(legendBox);
    for (QWidget *w : std::initializer_list<QWidget *>{ShowLegend, Location_Bottom, Location_Left, Location_Right,
                                                        Location_Top})
        legendLayout->addWidget(w);
    auto *miscBox = new QGroupBox(QStringLiteral("Miscellaneous:"), misc);
    Frame3D = new QCheckBox(QStringLiteral("&3-D Frame"), miscBox);
    Frame3D->setObjectName(QStringLiteral("Frame3D"));
    // Never shown to the user, yet setForm and form still carry its state, so the stored setting
    // survives a save.
    Frame3D->hide();
    MarkerSize = new QSpinBox(miscBox);
    MarkerSize->setObjectName(QStringLiteral("MarkerSize"));
    MarkerSize->setRange(0, 20);
    MarkerSize->setValue(2);
    ColorScheme = new QComboBox(miscBox);
    ColorScheme->setObjectName(QStringLiteral("ColorScheme"));
    ColorScheme->addItems(ColorSchemeItems());
    auto *miscLayout = new QFormLayout(miscBox);
    miscLayout->addRow(Frame3D);
    miscLayout->addRow(QStringLiteral("&Point marker size:"), MarkerSize);
    miscLayout->addRow(QStringLiteral("&Color scheme:"), ColorScheme);
    auto *fontsBox = new QGroupBox(QStringLiteral("Fonts:"), misc);
    FontList = new QListWidget(fontsBox);
    FontList->setObjectName(QStringLiteral("FontList"));
    // The row number is the chart item number handed to TestGr, so the order matters: row 7 is the
    // legend box. Reordering the entries would attach fonts to the wrong items.
    FontList->addItems({QStringLiteral("Left Title"), QStringLiteral("Right Title"), QStringLiteral("Top Title"),
                        QStringLiteral("Bottom Title"), QStringLiteral("Left Labels"), QStringLiteral("Right Labels"),
                        QStringLiteral("BottomLabels"), QStringLiteral("Legend Box"), QStringLiteral("Value point")});
    ItemFontName = new QComboBox(fontsBox);
    ItemFontName->setObjectName(QStringLiteral("ItemFontName"));
    QStringList families;
    // Names with a leading @ are the vertical-writing variants that Windows lists beside the
    // normal fonts.
    for (const QString &family : QFontDatabase::families())
        if (!family.startsWith(QLatin1Char('@')))
            families << family;
    families.sort();
    ItemFontName->addItems(families);
    ItemFontSIze = new QSpinBox(fontsBox);
    ItemFontSIze->setObjectName(QStringLiteral("ItemFontSIze"));
    ItemFontSIze->setRange(6, 48);
    ItemColor = new QComboBox(fontsBox);
    ItemColor->setObjectName(QStringLiteral("ItemColor"));
    for (const char *name : kItemColourNames)
        ItemColor->addItem(QLatin1String(name));
    ItemBold = new QCheckBox(QStringLiteral("Bold"), fontsBox);
    ItemItalic = new QCheckBox(QStringLiteral("Italic"), fontsBox);
    ItemUnderline = new QCheckBox(QStringLiteral("Underline"), fontsBox);
    ItemStrikeOut = new QCheckBox(QStringLiteral("Strikeout"), fontsBox);
    SampleFont = new QLabel(QStringLiteral("Sample text"), fontsBox);
    SampleFont->setObjectName(QStringLiteral("SampleFont"));
    auto *fontsLayout = new QGridLayout(fontsBox);
    fontsLayout->addWidget(new QLabel(QStringLiteral("&String:"), fontsBox), 0, 0);
    fontsLayout->addWidget(FontList, 1, 0, 6, 1);
    fontsLayout->addWidget(new QLabel(QStringLiteral("&Font:"), fontsBox), 0, 1);
    fontsLayout->addWidget(ItemFontName, 1, 1, 1, 2);
    fontsLayout->addWidget(new QLabel(QStringLiteral("&Size:"), fontsBox), 2, 1);
    fontsLayout->addWidget(ItemFontSIze, 2, 2);
    fontsLayout->addWidget(new QLabel(QStringLiteral("&Color:"), fontsBox), 3, 1);
    fontsLayout->addWidget(ItemColor, 3, 2);
    fontsLayout->addWidget(ItemBold, 4, 1);
    fontsLayout->addWidget(ItemItalic, 4, 2);
    fontsLayout->addWidget(ItemUnderline, 5, 1);
    fontsLayout->addWidget(ItemStrikeOut, 5, 2);
    fontsLayout->addWidget(SampleFont, 6, 1, 1, 2);
    auto *miscPageLayout = new QGridLayout(misc);
    miscPageLayout->addWidget(legendBox, 0, 0);
    miscPageLayout->addWidget(miscBox, 0, 1);
    miscPageLayout->addWidget(fontsBox, 1, 0, 1, 2);
    Pages->addTab(misc, QStringLiteral("Font/Misc"));

    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);

    // The font signals are connected after the lists are filled, so filling them does not count as
    // a font edit.
    connect(FontList, &QListWidget::currentRowChanged, this, &TGrPreferences::chooseFontItem);
    connect(ItemFontName, &QComboBox::currentTextChanged, this, &TGrPreferences::fontControlsChanged);
    connect(ItemFontSIze, &QSpinBox::valueChanged, this, &TGrPreferences::fontControlsChanged);
    connect(ItemColor, &QComboBox::currentIndexChanged, this, &TGrPreferences::fontControlsChanged);
    for (QCheckBox *box : {ItemBold, ItemItalic, ItemUnderline, ItemStrikeOut})
        connect(box, &QCheckBox::toggled, this, &TGrPreferences::fontControlsChanged);

    // The controls come from the settings file even while a script runs.
    const bool wasRunning = ScriptRunning;
    // The earlier value is put back afterwards, not simply true, because the dialog may also be
    // built while no script runs.
    ScriptRunning = false;
    ReadPreferences();
    ScriptRunning = wasRunning;
    // Moves the row from -1 to 0, which fires chooseFontItem, so that the list selection and the
    // font controls agree. Without a selected row fontControlsChanged would ignore edits.
    FontList->setCurrentRow(0);
    // Building the dialog therefore already saves the controls and updates an existing chart
    // window.
    SetPreferences();
}

// The reverse of setForm, except for the fonts: setForm ignores those in its argument, and here
// they come from the chart window.
ChartPrefsForm TGrPreferences::form() const
{
    ChartPrefsForm f;
    f.background = colourOf(BackGroundColor);
    f.frame = colourOf(FrameColor);
    f.legend = colourOf(LegendColor);
    for (int n = 0; n < 16; ++n)
        f.series[std::size_t(n)] = colourOf(Series[std::size_t(n)]);
    for (int l = 0; l < ChartLineCount; ++l) {
        f.lineColors[std::size_t(l)] = colourOf(LineColors[std::size_t(l)]);
        // A combo box without a selection reports -1, which is stored as 0.
        f.lineTypes[std::size_t(l)] = std::max(LineTypes[std::size_t(l)]->currentIndex(), 0);
        f.lineWidths[std::size_t(l)] = LineWidths[std::size_t(l)]->value();
    }
    f.showLegend = ShowLegend->isChecked();
    // "Right" is what remains when none of the other three is checked, matching the fallback in
    // setForm.
    f.location = Location_Bottom->isChecked() ? QStringLiteral("Bottom")
                 : Location_Left->isChecked() ? QStringLiteral("Left")
                 : Location_Top->isChecked()  ? QStringLiteral("Top")
                                              : QStringLiteral("Right");
    f.frame3D = Frame3D->isChecked();
    f.markerSize = MarkerSize->value();
    f.colorScheme = std::max(ColorScheme->currentIndex(), 0);
    return withWindowFonts(f);
}

// Changes controls only; the chart window is not touched. An unknown location name selects
// "Right".
void TGrPreferences::setForm(const ChartPrefsForm &f)
{
    setColour(BackGroundColor, f.background);
    setColour(FrameColor, f.frame);
    setColour(LegendColor, f.legend);
    for (int n = 0; n < 16; ++n)
        setColour(Series[std::size_t(n)], f.series[std::size_t(n)]);
    for (int l = 0; l < ChartLineCount; ++l) {
        setColour(LineColors[std::size_t(l)], f.lineColors[std::size_t(l)]);
        // An index beyond the list would clear the selection, so a stored 9 picks entry 5 and -3
        // picks entry 0.
        LineTypes[std::size_t(l)]->setCurrentIndex(std::clamp(f.lineTypes[std::size_t(l)], 0, 5));
        LineWidths[std::size_t(l)]->setValue(f.lineWidths[std::size_t(l)]);
    }
    ShowLegend->setChecked(f.showLegend);
    const QString &where = f.location;
    (where == QLatin1String("Bottom") ? Location_Bottom
     : where == QLatin1String("Left") ? Location_Left
     : where == QLatin1String("Top")  ? Location_Top
                                      : Location_Right)
        ->setChecked(true);
    Frame3D->setChecked(f.frame3D);
    MarkerSize->setValue(f.markerSize);
    ColorScheme->setCurrentIndex(std::clamp(f.colorScheme, 0, 2));
    // Called directly because a combo box sends no signal when its index stays the same, so the
    // connections alone might not run it.
    updateWidthVisibility();
}

// Without a settings file the controls get the defaults of ChartPrefsForm. Edits in the controls
// that were not saved are overwritten.
void TGrPreferences::ReadPreferences()
{
    ChartPrefsForm f;
    if (MainIni)
        ReadChartPrefsForm(*MainIni, f);
    setForm(f);
    // Only fonts present in the form are passed on; for the others the window keeps what it has.
    if (TestGr)
        for (int n = 0; n < ChartFontItemCount; ++n)
            if (f.fonts[std::size_t(n)])
                TestGr->SetItemFont(n, *f.fonts[std::size_t(n)], false);
    // The window's fonts may just have changed under an unchanged list row, so the font controls
    // are filled again. With no row selected, item 0 is shown.
    chooseFontItem(std::max(FontList->currentRow(), 0));
}

// Saves first, then updates the window. A failed save does not stop the second part.
void TGrPreferences::SetPreferences()
{
    if (MainIni) {
        try {
            SaveChartPrefsControls(*MainIni, form());
        } catch (const IniError &) {
            // The colours still reach the charts; OK reports the file.
        }
    }
    if (!TestGr)
        return;
    // Starts from the stored preferences so that the fields not assigned below keep their values.
    ChartPreferences prefs = ReadChartPreferences();
    const ChartPrefsForm f = form();
    prefs.backgroundColor = ColorFromValue(f.background);
    prefs.frameColor = ColorFromValue(f.frame);
    prefs.legendColor = ColorFromValue(f.legend);
    prefs.scheme = f.colorScheme;
    // Font edits live in the window, so its current fonts are carried over; otherwise those just
    // read would replace them.
    prefs.fonts = TestGr->Preferences().fonts;
    TestGr->SetChartPreferences(prefs);
}

// The full write comes first, so when it fails the charts are not changed and the dialog stays
// open with the user's entries. Without a settings file there is nothing to fail, and the result
// is true.
bool TGrPreferences::OkButtonClick()
{
    if (MainIni) {
        try {
            WriteChartPrefsOk(*MainIni, form());
        } catch (const IniError &e) {
            ShowErrorMessage(e.message());
            return false;
        }
    }
    SetPreferences();
    return true;
}

void TGrPreferences::accept()
{
    if (OkButtonClick())
        QDialog::accept();
}

// Reads again at each showing, before the base class handles the event, so colours left over from
// a cancelled session give way to the saved ones.
void TGrPreferences::showEvent(QShowEvent *event)
{
    ReadPreferences();
    QDialog::showEvent(event);
}

// Entry 0 is the solid line, and a combo box without a selection (-1) counts as solid too. A
// hidden spin box keeps its number, so form still returns it.
void TGrPreferences::updateWidthVisibility()
{
    // The width of a line that is not solid is fixed.
    for (int l = 0; l < ChartLineCount; ++l)
        LineWidths[std::size_t(l)]->setVisible(LineTypes[std::size_t(l)]->currentIndex() <= 0);
}

// Copies one item's font from the chart window into the controls; fontControlsChanged is the way
// back.
void TGrPreferences::chooseFontItem(int item)
{
    // The list reports row -1 when its selection is cleared, and the controls then stay as they
    // are.
    if (item < 0 || item >= ChartFontItemCount)
        return;
    const ChartFont f = TestGr ? TestGr->ItemFont(item) : ChartFont{};
    // The setters below fire fontControlsChanged. Without this flag it would build a font from
    // half-filled controls and store it over the item being shown.
    m_fillingFont = true;
    // This match ignores case, so "arial" finds "Arial".
    const int at = ItemFontName->findText(f.font.family(), Qt::MatchFixedString);
    if (at >= 0)
        ItemFontName->setCurrentIndex(at);
    else
        ItemFontName->setEditText(f.font.family());
    // A font sized in pixels has a point size of -1 and is shown as 10. The spin box raises
    // anything under 6 to 6.
    ItemFontSIze->setValue(f.font.pointSize() > 0 ? f.font.pointSize() : 10);
    ItemColor->setCurrentIndex(FontColorIndex(f.color));
    ItemBold->setChecked(f.font.bold());
    ItemItalic->setChecked(f.font.italic());
    ItemUnderline->setChecked(f.font.underline());
    ItemStrikeOut->setChecked(f.font.strikeOut());
    SampleFont->setFont(f.font);
    m_fillingFont = false;
}

// Any edit rebuilds the whole font from all the controls and gives it to the window at once,
// without waiting for OK.
void TGrPreferences::fontControlsChanged()
{
    if (m_fillingFont)
        return;
    const int item = FontList->currentRow();
    if (item < 0 || item >= ChartFontItemCount)
        return;
    ChartFont f;
    // Built from scratch, so font attributes that have no control here return to their defaults.
    f.font = QFont(ItemFontName->currentText(), ItemFontSIze->value());
    f.font.setBold(ItemBold->isChecked());
    f.font.setItalic(ItemItalic->isChecked());
    f.font.setUnderline(ItemUnderline->isChecked());
    f.font.setStrikeOut(ItemStrikeOut->isChecked());
    // No selection (-1) is taken as entry 0, black; entry 9, "Red", gives 0x0000FF.
    f.color = ColorFromValue(kItemColours[std::size_t(std::clamp(ItemColor->currentIndex(), 0, 15))]);
    SampleFont->setFont(f.font);
    // The window holds the only lasting copy, which form reads later. Without a window just the
    // sample label changes.
    if (TestGr)
        TestGr->SetItemFont(item, f, true);
}
