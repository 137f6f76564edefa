/*
 * Builds the dialogs that edit a chart's titles, legend and data labels, axes, type-specific
 * options, page order and 3D look. Most follow one path: the constructor lays out the controls, a
 * setter fills them from a plain struct, and a getter reads them back into the same kind of
 * struct. The legend and 3D dialogs also signal changes while they are open, and a flag keeps them
 * quiet while the setter is filling the controls. The order dialog has no such struct: it moves
 * pages in the chart book directly and then lists them anew.
 */
#include "ui/charts/chart_dialogs.h"

#include "chartbook/chart_book.h"
#include "chartbook/chart_preferences.h"
#include "core/interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Custom buttons with roles are used rather than Qt's standard ones, so the captions are exactly
// those given here. The dialog owns the box, and accept and reject are already connected when it
// is returned.
QDialogButtonBox *okCancel(QDialog *dialog, const QString &cancelText = QStringLiteral("Cancel"))
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(cancelText, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// one expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A value set later outside min..max is pulled to the nearer end by the spin box: with 0 to 100,
// setting 120 stores 100.
QSpinBox *spin(QWidget *parent, const char *name, int min, int max, int step = 1)
{
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(min, max);
    s->setSingleStep(step);
    return s;
}

} // namespace

// ---- Title editing ---------------------------------------------------------------------------------

TLabelDlg::TLabelDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LabelDlg"));
    setWindowTitle(QStringLiteral("Title editing"));
    auto *group = new QGroupBox(QStringLiteral("Titles:"), this);
    auto *grid = new QGridLayout(group);
    // The three arrays run in parallel: entry i gives the memo's name, its caption and the font
    // item of its button. Their order must also match the assignments to TopTitle, LeftTitle,
    // RightTitle and BottomTitle after the loop.
    const char *names[] = {"TopTitle", "LeftTitle", "RightTitle", "BottomTitle"};
    const char *captions[] = {"&Top:", "&Left:", "&Right:", "&Bottom:"};
    // The chart items of the four titles' fonts.
    const int items[] = {TopTitleFont, LeftTitleFont, RightTitleFont, BottomTitleFont};
    std::array<QPlainTextEdit *, 4> memos{};
    for (int i = 0; i < 4; ++i) {
        memos[std::size_t(i)] = named(new QPlainTextEdit(group), names[i]);
        // The top title wraps at the width of its memo. The other three keep their lines as typed
        // and scroll sideways instead.
        memos[std::size_t(i)]->setLineWrapMode(i == 0 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        memos[std::size_t(i)]->setMaximumHeight(i == 0 ? 70 : 50);
        auto *label = new QLabel(QLatin1String(captions[i]), group);
        // A memo has no caption of its own, so the label's shortcut letter needs the buddy to move
        // the focus there.
        label->setBuddy(memos[std::size_t(i)]);
        auto *button = new QPushButton(QStringLiteral("Font..."), group);
        button->setObjectName(QStringLiteral("FontButton%1").arg(i + 1));
        FontButtons[std::size_t(i)] = button;
        grid->addWidget(label, i, 0);
        grid->addWidget(memos[std::size_t(i)], i, 1);
        grid->addWidget(button, i, 2);
        // Copied into a local so that the lambda can hold the value: the items array is gone by
        // the time the button is clicked.
        const int item = items[i];
        connect(button, &QPushButton::clicked, this, [this, item] {
            // The choice starts from the application's default font, not from the one the title
            // has now. Without a hook or a user to ask, chosen stays false and nothing is sent. A
            // chosen font goes out at once through fontChosen, without waiting for OK.
            QFont font;
            bool chosen = false;
            if (askFont)
                chosen = askFont(font);
            else if (InteractionService::instance().isInteractive())
                font = QFontDialog::getFont(&chosen, font, this, QStringLiteral("Font"));
            if (chosen)
                emit fontChosen(item, font);
        });
    }
    TopTitle = memos[0];
    LeftTitle = memos[1];
    RightTitle = memos[2];
    BottomTitle = memos[3];
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(okCancel(this));
}

void TLabelDlg::setTexts(const TitleTexts &t)
{
    TopTitle->setPlainText(t.top);
    LeftTitle->setPlainText(t.left);
    RightTitle->setPlainText(t.right);
    BottomTitle->setPlainText(t.bottom);
}

TitleTexts TLabelDlg::texts() const
{
    // The values fill TitleTexts by position, so their order here must follow the order of its
    // members.
    return {TopTitle->toPlainText(), LeftTitle->toPlainText(), RightTitle->toPlainText(),
            BottomTitle->toPlainText()};
}

// ---- Legend and data labels ---------------------------------------------------------------------------

TLegendDlg::TLegendDlg(int graphType, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LegendDlg"));
    setWindowTitle(QStringLiteral("Legend & Data Labels Options"));
    // Decides which tabs appear. Both pages are built in any case, so setChoice and choice can use
    // all the controls without asking for the graph type.
    const LegendPages pages = LegendPagesOf(graphType);
    Pages = new QTabWidget(this);

    LegendPage = named(new QWidget(Pages), "LegendPage");
    auto *appearance = new QGroupBox(QStringLiteral("Appearance:"), LegendPage);
    ShowLegend = named(new QCheckBox(QStringLiteral("Show legend"), appearance), "ShowLegend");
    // The starting states are set before any signal is connected, so building the dialog reports
    // no change.
    ShowLegend->setChecked(true);
    IsInverted = named(new QCheckBox(QStringLiteral("Inverted"), appearance), "IsInverted");
    auto *appearanceLayout = new QVBoxLayout(appearance);
    appearanceLayout->addWidget(ShowLegend);
    appearanceLayout->addWidget(IsInverted);
    auto *location = new QGroupBox(QStringLiteral("Location:"), LegendPage);
    Location_Right = named(new QRadioButton(QStringLiteral("Right"), location), "Location_Right");
    Location_Top = named(new QRadioButton(QStringLiteral("Top"), location), "Location_Top");
    Location_Left = named(new QRadioButton(QStringLiteral("Left"), location), "Location_Left");
    Location_Bottom = named(new QRadioButton(QStringLiteral("Bottom"), location), "Location_Bottom");
    Location_Right->setChecked(true);
    TopPos = spin(location, "TopPos", 0, 100);
    auto *locationLayout = new QGridLayout(location);
    locationLayout->addWidget(Location_Right, 0, 0);
    locationLayout->addWidget(Location_Top, 1, 0);
    locationLayout->addWidget(Location_Left, 2, 0);
    locationLayout->addWidget(Location_Bottom, 3, 0);
    locationLayout->addWidget(new QLabel(QStringLiteral("From top:"), location), 0, 1);
    locationLayout->addWidget(TopPos, 1, 1);
    auto *legendLayout = new QHBoxLayout(LegendPage);
    legendLayout->addWidget(appearance);
    legendLayout->addWidget(location);

    DataLabelsPage = named(new QWidget(Pages), "DataLabelsPage");
    auto *labels = new QGroupBox(QStringLiteral("Data labels"), DataLabelsPage);
    LabelType = named(new QComboBox(labels), "LabelType");
    // The list depends on the graph type, so a label type that is valid for one chart can lie
    // beyond the end of the list for another. setChoice deals with that case.
    LabelType->addItems(LabelTypeItems(pages.xValue));
    NbDec = spin(labels, "NbDec", 0, 9);
    auto *labelsLayout = new QFormLayout(labels);
    labelsLayout->addRow(QStringLiteral("Type:"), LabelType);
    labelsLayout->addRow(QStringLiteral("Number of decimals:"), NbDec);
    (new QVBoxLayout(DataLabelsPage))->addWidget(labels);

    // A page left out of the tabs is still a child of the tab widget and would show up loose on
    // top of it if it were not hidden.
    if (pages.legend)
        Pages->addTab(LegendPage, QStringLiteral("Legend"));
    else
        LegendPage->hide();
    if (pages.dataLabels)
        Pages->addTab(DataLabelsPage, QStringLiteral("Data Labels"));
    else
        DataLabelsPage->hide();
    Pages->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(okCancel(this));

    // The flag is tested when a signal arrives, not when it is connected, so one handler serves
    // both user edits and the filling by setChoice.
    const auto emitChanged = [this] {
        if (!m_filling)
            emit changed();
    };
    const std::pair<QRadioButton *, int> radios[] = {
        {Location_Left, kLegendLeft}, {Location_Right, kLegendRight},
        {Location_Top, kLegendTop}, {Location_Bottom, kLegendBottom}};
    // Changing the location toggles two radio buttons, one off and one on. Acting on the one
    // switched on gives a single call of locationChosen for each change.
    for (const auto &[radio, where] : radios) {
        // A plain int is captured because a lambda could not capture a structured binding before
        // C++20.
        const int at = where;
        connect(radio, &QRadioButton::toggled, this, [this, at](bool on) {
            if (on)
                locationChosen(at);
        });
    }
    for (QCheckBox *box : {ShowLegend, IsInverted})
        connect(box, &QCheckBox::toggled, this, emitChanged);
    connect(TopPos, &QSpinBox::valueChanged, this, emitChanged);
    connect(LabelType, &QComboBox::currentIndexChanged, this, emitChanged);
    connect(NbDec, &QSpinBox::valueChanged, this, emitChanged);
}

void TLegendDlg::locationChosen(int location)
{
    // The distance from the top depends on the old location as well as the new one, so it is
    // worked out before m_location is overwritten. While setChoice fills the dialog this is
    // skipped, as the stored distance is to be kept.
    if (!m_filling)
        TopPos->setValue(TopPosAfterLocation(m_location, location, TopPos->value()));
    m_location = location;
    // Sent after m_location has been updated, so a listener that calls choice() at this point
    // reads the new location.
    if (!m_filling)
        emit changed();
}

void TLegendDlg::setChoice(const LegendChoice &c)
{
    // Setting the controls fires their signals. With this flag on, the radio handler still records
    // the location but neither moves TopPos nor reports a change.
    m_filling = true;
    ShowLegend->setChecked(c.show);
    IsInverted->setChecked(c.inverted);
    m_location = c.location;
    // Indexed by the stored location, so the order must agree with the kLegend constants. The
    // clamp keeps a stray value inside the array: -1 selects Location_Left and 7 selects
    // Location_Bottom.
    QRadioButton *radios[] = {Location_Left, Location_Right, Location_Top, Location_Bottom};
    radios[std::clamp(c.location, 0, 3)]->setChecked(true);
    TopPos->setValue(c.topPos);
    // A type past the end of the list leaves nothing selected: with five entries, type 6 becomes
    // -1. choice() then returns that -1 unless the user picks an entry.
    LabelType->setCurrentIndex(c.labelType < LabelType->count() ? c.labelType : -1);
    NbDec->setValue(c.nbDec);
    m_filling = false;
}

LegendChoice TLegendDlg::choice() const
{
    LegendChoice c;
    c.show = ShowLegend->isChecked();
    c.inverted = IsInverted->isChecked();
    // Read from m_location, which locationChosen keeps up to date, rather than by asking the four
    // radio buttons.
    c.location = m_location;
    c.topPos = TopPos->value();
    c.labelType = LabelType->currentIndex();
    c.nbDec = NbDec->value();
    return c;
}

// ---- Axis setting -------------------------------------------------------------------------------------------

TAxisDlg3::TAxisDlg3(int graphType, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AxisDlg3"));
    setWindowTitle(QStringLiteral("Axis setting"));
    Pages = new QTabWidget(this);
    // One builder makes both pages, so they stay alike apart from the few points that test bottom.
    // The X or Y suffix keeps the object names apart, as in MinX and MinY.
    const auto build = [this](AxisPage &p, bool bottom) {
        const char *suffix = bottom ? "X" : "Y";
        const auto name = [suffix](const char *base) { return QLatin1String(base) + QLatin1String(suffix); };
        p.page = new QWidget(Pages);
        auto *scaling = new QGroupBox(QStringLiteral("Scaling"), p.page);
        p.log = new QRadioButton(QStringLiteral("Lo&garithmic"), scaling);
        p.log->setObjectName(name("Log"));
        // Starts disabled on both pages. setFields can enable it for the left axis, while the
        // bottom axis stays linear.
        p.log->setEnabled(false);
        p.linear = new QRadioButton(QStringLiteral("&Linear"), scaling);
        p.linear->setObjectName(name("Linear"));
        p.linear->setChecked(true);
        auto *scalingLayout = new QVBoxLayout(scaling);
        scalingLayout->addWidget(p.log);
        scalingLayout->addWidget(p.linear);
        auto *limits = new QGroupBox(QStringLiteral("Limits"), p.page);
        const auto edit = [&](const char *base) {
            auto *e = new QLineEdit(limits);
            e->setObjectName(name(base));
            return e;
        };
        p.min = edit("Min");
        p.max = edit("Max");
        p.gap = edit("Gap");
        if (bottom)
            p.gap->setMaxLength(10);
        auto *positive = new QDoubleValidator(p.gap);
        // The lower bound belongs to the range, so 0 is accepted as well. Minimum and maximum get
        // no validator and take any text.
        positive->setBottom(0);
        // The C locale makes the decimal sign a point whatever the system's language: 0.5 is
        // accepted everywhere.
        positive->setLocale(QLocale::c());
        p.gap->setValidator(positive);
        // The helper takes a fixed name, so an empty one is passed and the name with its suffix is
        // set on the next line.
        p.decimals = spin(limits, "", 0, 6);
        p.decimals->setObjectName(name("Dec"));
        auto *limitsLayout = new QFormLayout(limits);
        limitsLayout->addRow(QStringLiteral("&Minimum:"), p.min);
        limitsLayout->addRow(QStringLiteral("Ma&ximum:"), p.max);
        limitsLayout->addRow(QStringLiteral("In&crement:"), p.gap);
        limitsLayout->addRow(QStringLiteral("&Decimal:"), p.decimals);
        auto *gridBox = new QGroupBox(QStringLiteral("Grid"), p.page);
        p.grid = new QCheckBox(bottom ? QStringLiteral("&Vertical grid") : QStringLiteral("&Horizontal grid"), gridBox);
        p.grid->setObjectName(bottom ? QStringLiteral("VertGrid") : QStringLiteral("HorzGrid"));
        p.gridStyle = new QComboBox(gridBox);
        p.gridStyle->setObjectName(QStringLiteral("GridStyle") + QLatin1String(suffix));
        QStringList styles = GridStyleItems();
        // Needs at least three entries in GridStyleItems. The added space changes just the text on
        // display, since fields() reads the index.
        if (bottom)
            styles[2] += QLatin1Char(' ');
        p.gridStyle->addItems(styles);
        auto *gridLayout = new QVBoxLayout(gridBox);
        gridLayout->addWidget(p.grid);
        gridLayout->addWidget(p.gridStyle);
        auto *pageLayout = new QGridLayout(p.page);
        pageLayout->addWidget(scaling, 0, 0);
        pageLayout->addWidget(gridBox, 1, 0);
        // The limits fill the right column over both rows, beside the scaling and grid boxes.
        pageLayout->addWidget(limits, 0, 1, 2, 1);
    };
    build(Bottom, true);
    build(Left, false);
    // Both axes are built and can be filled even when the graph type shows one of them. The values
    // of a hidden page therefore pass through setFields and fields unchanged by the user.
    const AxisPages shown = AxisPagesOf(graphType);
    if (shown.bottom)
        Pages->addTab(Bottom.page, QStringLiteral("Bottom Axis"));
    else
        Bottom.page->hide();
    if (shown.left)
        Pages->addTab(Left.page, QStringLiteral("Left Axis"));
    else
        Left.page->hide();
    // The page shown first is one the user can see.
    Pages->setCurrentIndex(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(okCancel(this));
}

void TAxisDlg3::setFields(const AxisDialogFields &f)
{
    // The texts go in as they are, because setText does not ask the validator. Only typing is held
    // to it.
    const auto fill = [](AxisPage &p, const AxisFields &a) {
        p.min->setText(a.min);
        p.max->setText(a.max);
        p.gap->setText(a.gap);
        p.decimals->setValue(a.decimals);
        p.grid->setChecked(a.grid);
        p.gridStyle->setCurrentIndex(a.gridStyle);
    };
    fill(Bottom, f.x);
    fill(Left, f.y);
    // A logarithmic axis is selected only if it is also allowed: logY set with logEnabled off
    // still checks Linear. The bottom axis has no such choice to restore.
    Left.log->setEnabled(f.logEnabled);
    (f.logY && f.logEnabled ? Left.log : Left.linear)->setChecked(true);
}

AxisDialogFields TAxisDlg3::fields() const
{
    // Limits and increment come back as typed text, so an empty or unfinished number is left for
    // the caller to interpret.
    const auto read = [](const AxisPage &p) {
        AxisFields a;
        a.min = p.min->text();
        a.max = p.max->text();
        a.gap = p.gap->text();
        a.decimals = p.decimals->value();
        a.grid = p.grid->isChecked();
        // A combo box without a selection reports -1, which is turned into the first style so that
        // the index can be used directly.
        a.gridStyle = std::max(p.gridStyle->currentIndex(), 0);
        return a;
    };
    AxisDialogFields f;
    f.x = read(Bottom);
    f.y = read(Left);
    // Taken from the button's state, so the flag given to setFields comes back with the other
    // fields.
    f.logEnabled = Left.log->isEnabled();
    f.logY = Left.log->isChecked();
    return f;
}

// ---- Specific chart options ----------------------------------------------------------------------------------

THistogramDlg::THistogramDlg(QWidget *parent) : QDialog(parent)
{
    // One form serves all chart types with special options: it holds two labels, a spin box, two
    // lists and four check boxes. SpecificControls says which of them are shown, with what
    // captions and values.
    setObjectName(QStringLiteral("HistogramDlg"));
    setWindowTitle(QStringLiteral("Specific chart options"));
    Label1 = named(new QLabel(this), "Label1");
    Label2 = named(new QLabel(this), "Label2");
    const char *names[] = {"Checkbox1", "CheckBox2", "CheckBox3", "CheckBox4"};
    for (int i = 0; i < 4; ++i)
        CheckBoxes[std::size_t(i)] = named(new QCheckBox(this), names[i]);
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    Spin1 = named(new QSpinBox(this), "Spin1");
    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Spin1, 0, 1);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(ComboBox2, 2, 1);
    // The check boxes take rows 3 to 6 of the grid and span both columns, as they carry their own
    // captions.
    for (int i = 0; i < 4; ++i)
        grid->addWidget(CheckBoxes[std::size_t(i)], 3 + i, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(okCancel(this, QStringLiteral(" Cancel ")));
    // Starts from an empty description, so that m_controls and the widgets agree even before the
    // first real call.
    setControls(SpecificControls{});
}

void THistogramDlg::setControls(const SpecificControls &c)
{
    // The whole description is kept because controls() returns it with the user's changes laid
    // over it. Captions, ranges and visibility cannot be edited and come from this copy.
    m_controls = c;
    const auto label = [](QLabel *l, const SpecificControls::Label &s) {
        l->setVisible(s.shown);
        l->setText(s.caption);
    };
    label(Label1, c.label1);
    label(Label2, c.label2);
    for (int i = 0; i < 4; ++i) {
        QCheckBox *box = CheckBoxes[std::size_t(i)];
        box->setVisible(c.check[std::size_t(i)].shown);
        box->setText(c.check[std::size_t(i)].caption);
        box->setChecked(c.check[std::size_t(i)].checked);
    }
    const auto combo = [](QComboBox *box, const SpecificControls::Combo &s) {
        box->setVisible(s.shown);
        // The dialog can be filled more than once, so the old entries must go first. The index is
        // set last, since it refers to the new list, and -1 leaves nothing selected.
        box->clear();
        box->addItems(s.items);
        box->setCurrentIndex(s.index);
    };
    combo(ComboBox1, c.combo1);
    combo(ComboBox2, c.combo2);
    Spin1->setVisible(c.spinShown);
    // The range must come before the value. A new spin box runs from 0 to 99, so a value of 150
    // set first would be cut to 99 even if the range then allowed 200.
    Spin1->setRange(c.spinMin, c.spinMax);
    Spin1->setValue(c.spinValue);
}

SpecificControls THistogramDlg::controls() const
{
    // Hidden controls are read as well, and the user cannot have changed them, so they give back
    // what setControls put in.
    SpecificControls c = m_controls;
    for (int i = 0; i < 4; ++i)
        c.check[std::size_t(i)].checked = CheckBoxes[std::size_t(i)]->isChecked();
    c.combo1.index = ComboBox1->currentIndex();
    c.combo2.index = ComboBox2->currentIndex();
    c.spinValue = Spin1->value();
    return c;
}

// ---- Chart order --------------------------------------------------------------------------------------------------

void ChartOrderList::mousePressEvent(QMouseEvent *event)
{
    // The list handles the press first, so ordinary selection goes on working. The row is then
    // noted for a possible drag, with -1 for another button or an empty part of the list.
    QListWidget::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
}

void ChartOrderList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int from = m_pressedRow;
    // Cleared before the signal goes out, because its receiver rebuilds the list and the old row
    // number then means nothing.
    m_pressedRow = -1;
    // A release on the same row is a plain click, and one below the last title is no target.
    // Pressing on row 1 and releasing on row 4 emits titleDragged(1, 4).
    if (from >= 0 && index.isValid() && index.row() != from)
        emit titleDragged(from, index.row());
}

// The dialog keeps a reference to the book, which must outlive it. Each move is made in the book
// at once, not when OK is pressed.
TChartOrderDialog::TChartOrderDialog(ChartBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("ChartOrderDialog"));
    setWindowTitle(QStringLiteral("Chart order"));
    setSizeGripEnabled(true);
    auto *frame = new QGroupBox(this);
    ListOfCharts = named(new ChartOrderList(frame), "ListOfCharts");
    (new QVBoxLayout(frame))->addWidget(ListOfCharts);
    UpButton = named(new QToolButton(this), "UpButton");
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = named(new QToolButton(this), "DownButton");
    DownButton->setArrowType(Qt::DownArrow);
    // Held down, the buttons go on moving the title.
    for (QToolButton *b : {UpButton, DownButton}) {
        b->setAutoRepeat(true);
        // Once a button has been held for 300 ms, a further click follows every 35 ms, which is at
        // most about 28 moves a second.
        b->setAutoRepeatDelay(300);
        b->setAutoRepeatInterval(35);
    }
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(UpButton);
    buttons->addWidget(DownButton);
    buttons->addStretch(1);
    auto *box = okCancel(this);
    box->setOrientation(Qt::Vertical);
    buttons->addWidget(box);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);

    connect(UpButton, &QToolButton::clicked, this, &TChartOrderDialog::UpButtonClick);
    connect(DownButton, &QToolButton::clicked, this, &TChartOrderDialog::DownButtonClick);
    connect(ListOfCharts, &ChartOrderList::titleDragged, this, &TChartOrderDialog::dragTitle);
    // Lists the charts without choosing a row.
    refill(-1);
}

void TChartOrderDialog::refill(int chosen)
{
    // The titles are read afresh from the book after each move, so the list cannot drift from the
    // real page order. Clearing loses the selection, which is why the moved row is passed in and
    // selected again.
    ListOfCharts->clear();
    ListOfCharts->addItems(m_book.ListGraph());
    if (chosen >= 0 && chosen < ListOfCharts->count())
        ListOfCharts->setCurrentRow(chosen);
}

void TChartOrderDialog::UpButtonClick()
{
    const int row = ListOfCharts->currentRow();
    // The result is the row where the chart now stands. If it equals the old row nothing moved,
    // and the list with its selection is left alone.
    const int to = MoveChartUp(m_book, row);
    if (to != row)
        refill(to);
}

void TChartOrderDialog::DownButtonClick()
{
    const int row = ListOfCharts->currentRow();
    // Selecting the new row again lets a held button carry the same chart further down with each
    // repeat.
    const int to = MoveChartDown(m_book, row);
    if (to != row)
        refill(to);
}

void TChartOrderDialog::dragTitle(int from, int to)
{
    // Rows count from 0, so with five pages 0 to 4 pass and 5 is turned away. A drop on the
    // starting row would change nothing and is dropped here too.
    if (from < 0 || to < 0 || from >= m_book.NbGPages() || to >= m_book.NbGPages() || from == to)
        return;
    m_book.MovePage(from, to);
    refill(to);
}

// ---- 3D options -----------------------------------------------------------------------------------------------------

QImage ThreeDPicture(const QColor &tint)
{
    // Draws the small bar picture of the 3D dialog in greys and pure blue, then colours the greys
    // with the given tint. The blue front marks the pixels to be left alone.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&image);
    // Smoothed edges would mix blue with grey. Such pixels would not equal pure blue and would be
    // tinted, leaving a coloured rim around the front face.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A bar with its top and side, the front face pure blue.
    const QPolygon top({QPoint(14, 22), QPoint(26, 12), QPoint(50, 12), QPoint(38, 22)});
    const QPolygon side({QPoint(38, 22), QPoint(50, 12), QPoint(50, 46), QPoint(38, 56)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    painter.drawPolygon(top);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    painter.drawPolygon(side);
    // Covers x 14 to 37 and y 22 to 55, so it meets the top and side faces along x = 38 and y =
    // 22.
    painter.fillRect(QRect(14, 22, 24, 34), QColor(0, 0, 255));
    painter.end();
    // Every pixel but the pure blue ones takes the tint's hue and saturation
    // with its own lightness.
    const Hsl t = RGBToHSL(tint);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(0, 0, 255))
                continue;
            // The greys C0, 80 and 40 keep their lightness of about 75, 50 and 25 percent, so
            // background, top and side remain three distinct shades of the tint.
            image.setPixelColor(x, y, HSLToRGB(t.hue, t.saturation, RGBToHSL(c).lightness));
        }
    }
    return image;
}

TChange3DDlg::TChange3DDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Change3DDlg"));
    setWindowTitle(QStringLiteral("3D Options"));
    auto *angles = new QGroupBox(QStringLiteral("Angles / Depth"), this);
    AnglesGroup = angles;
    // The angles run from 1 to 360, so 0 cannot be set and becomes 1. The arrows move by 5, but
    // any whole number can be typed.
    Rotation = spin(angles, "Rotation", 1, 360, 5);
    Elevation = spin(angles, "Elevation", 1, 360, 5);
    Depth3D = spin(angles, "Depth3D", 1, 100, 5);
    Image1 = named(new QLabel(angles), "Image1");
    Image1->setPixmap(QPixmap::fromImage(ThreeDPicture(palette().color(QPalette::Button))));
    Image1->setCursor(Qt::OpenHandCursor);
    // A label has no signals for dragging, so its mouse events are caught in eventFilter.
    Image1->installEventFilter(this);
    auto *anglesLayout = new QGridLayout(angles);
    anglesLayout->addWidget(new QLabel(QStringLiteral("Rotation:"), angles), 0, 0);
    anglesLayout->addWidget(Rotation, 0, 1);
    anglesLayout->addWidget(new QLabel(QStringLiteral("Elevation:"), angles), 1, 0);
    anglesLayout->addWidget(Elevation, 1, 1);
    anglesLayout->addWidget(new QLabel(QStringLiteral("Depth:"), angles), 2, 0);
    anglesLayout->addWidget(Depth3D, 2, 1);
    anglesLayout->addWidget(Image1, 0, 2, 3, 1);
    auto *appearance = new QGroupBox(QStringLiteral("Appearance"), this);
    Is3D = named(new QCheckBox(QStringLiteral("3D"), appearance), "Is3D");
    IsFull3D = named(new QCheckBox(QStringLiteral("Orthogonal"), appearance), "IsFull3D");
    IsShadow = named(new QCheckBox(QStringLiteral("Shadow"), appearance), "IsShadow");
    auto *appearanceLayout = new QVBoxLayout(appearance);
    appearanceLayout->addWidget(Is3D);
    appearanceLayout->addWidget(IsFull3D);
    appearanceLayout->addWidget(IsShadow);
    auto *top = new QHBoxLayout;
    top->addWidget(angles);
    top->addWidget(appearance);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(okCancel(this));

    // m_ready is off until the constructor ends and again during setChoice, so only later edits
    // are reported as changes.
    const auto changedNow = [this] {
        if (m_ready)
            emit changed();
    };
    for (QCheckBox *box : {Is3D, IsFull3D}) {
        connect(box, &QCheckBox::toggled, this, [this, changedNow] {
            // The controls are enabled or disabled before the change is reported, so a listener
            // finds the dialog in its new state.
            updateStates();
            changedNow();
        });
    }
    connect(IsShadow, &QCheckBox::toggled, this, [this, changedNow](bool on) {
        // Unlike changed, this signal does not look at m_ready. setChoice therefore has to block
        // the check box itself.
        emit shadowChanged(on);
        changedNow();
    });
    for (QSpinBox *box : {Rotation, Elevation, Depth3D})
        connect(box, &QSpinBox::valueChanged, this, changedNow);
    updateStates();
    m_ready = true;
}

void TChange3DDlg::updateStates()
{
    // The two check boxes alone decide what can be used. Disabling a control keeps its value,
    // which comes back into play when the control is enabled again.
    const ThreeDStates s = ThreeDStatesOf(Is3D->isChecked(), IsFull3D->isChecked());
    IsFull3D->setEnabled(s.orthogonal);
    IsShadow->setEnabled(s.shadow);
    Depth3D->setEnabled(s.depth);
    Rotation->setEnabled(s.angles);
    Elevation->setEnabled(s.angles);
    Image1->setVisible(s.picture);
}

void TChange3DDlg::setChoice(const ThreeDChoice &c)
{
    m_ready = false;
    Is3D->setChecked(c.is3D);
    IsFull3D->setChecked(c.orthogonal);
    {
        // Keeps shadowChanged from going out while the stored state is filled in. The inner block
        // ends the blocking as soon as the box is set.
        const QSignalBlocker block(IsShadow);
        IsShadow->setChecked(c.shadow);
    }
    Depth3D->setValue(c.depth);
    Rotation->setValue(c.rotation);
    Elevation->setValue(c.elevation);
    // A drag in progress would go on from the angles noted at its start and overwrite the ones
    // just set.
    m_dragging = false;
    updateStates();
    m_ready = true;
}

ThreeDChoice TChange3DDlg::choice() const
{
    // Values of disabled controls are returned too, so depth and angles are not lost when 3D is
    // switched off.
    ThreeDChoice c;
    c.is3D = Is3D->isChecked();
    c.orthogonal = IsFull3D->isChecked();
    c.shadow = IsShadow->isChecked();
    c.depth = Depth3D->value();
    c.rotation = Rotation->value();
    c.elevation = Elevation->value();
    return c;
}

void TChange3DDlg::dragPicture(const QPoint &from, const QPoint &to)
{
    // Only a 3D view that is not orthogonal can be turned by dragging; eventFilter makes the same
    // test on a press.
    if (!Is3D->isChecked() || IsFull3D->isChecked())
        return;
    const QSize size = Image1->pixmap().size();
    // Movement to the right and upwards counts as positive. Since y grows downwards, the vertical
    // difference is taken the other way round: from (10, 40) to (30, 25) passes 20 for the
    // rotation and 15 for the elevation.
    Rotation->setValue(DraggedAngle(Rotation->value(), to.x() - from.x(), size.width()));
    Elevation->setValue(DraggedAngle(Elevation->value(), from.y() - to.y(), size.height()));
}

bool TChange3DDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Image1)
        return QDialog::eventFilter(watched, event);
    // The cast holds only for mouse events, so the pointer is used solely inside the mouse cases
    // below.
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton && Is3D->isChecked() && !IsFull3D->isChecked()) {
            m_dragging = true;
            m_dragStart = mouse->position().toPoint();
            // The angles at the press are kept as the base of the whole drag, and the move handler
            // measures from them.
            m_startRotation = Rotation->value();
            m_startElevation = Elevation->value();
            Image1->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragging) {
            const QSize size = Image1->pixmap().size();
            const QPoint at = mouse->position().toPoint();
            // Each move is worked out from the press point and the starting angles, not from the
            // previous move. Rounding therefore does not build up, and returning to the press
            // point gives the starting angles again.
            Rotation->setValue(DraggedAngle(m_startRotation, at.x() - m_dragStart.x(), size.width()));
            Elevation->setValue(DraggedAngle(m_startElevation, m_dragStart.y() - at.y(), size.height()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // A release without a drag, such as one after a press in orthogonal view, is passed on
        // like any other event.
        if (m_dragging) {
            m_dragging = false;
            Image1->setCursor(Qt::OpenHandCursor);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
