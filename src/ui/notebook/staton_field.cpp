/*
 * Shows the statistics, histogram, normal plot and box plot of one variable, and steps through the
 * numeric columns of the data grid. LoadVariable reads the cases through the analysis reader's
 * globals, copies them into m_stats and clears the globals again. From then on the labels and
 * charts are drawn from the view of m_stats, which a transformation chosen in ComboBox1
 * recalculates. ShowVariableStatistics is the entry: it loads the variable, runs the window and
 * puts the table back on its record. Grid columns and table fields are numbered separately, and
 * fieldOfColumn translates between them.
 */
#include "ui/notebook/staton_field.h"

#include "analysis/analysis_data.h"
#include "analysis/case_matrix.h"
#include "analysis/data_readers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The size of both the Box2 label and the image drawn for it. drawBox uses fixed heights between 8
// and 30, so a lower box would cut the drawing off.
constexpr int kBoxWidth = 320, kBoxHeight = 38;

// The field a column of the visible grid shows; -1 for none.
int fieldOfColumn(int column)
{
    if (!DataForm || column < 0)
        return -1;
    QTableView *grid = DataForm->visibleGrid();
    // In DataGrid the column number is the field number. The other grid shows a chosen set of
    // fields: with columns 4, 0, 7, column 2 gives field 7 and column 3 gives -1.
    if (grid == DataForm->DataGrid)
        return column < DataForm->GridModel()->columnCount() ? column : -1;
    const std::vector<int> &columns = DataForm->SetModel()->columns();
    return column < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(column)] : -1;
}

// The reader's globals are the analysis run's: the window keeps them out
// of the way of any later run.
class ReaderState
{
public:
    // Saves the two reader flags and turns them off for the reading. The destructor restores them
    // on every way out of the scope, early returns and exceptions included.
    ReaderState() : m_listwise(PairListwise), m_recno(PairWithRecordNumber)
    {
        PairListwise = false;
        PairWithRecordNumber = false;
    }
    ~ReaderState()
    {
        PairListwise = m_listwise;
        PairWithRecordNumber = m_recno;
        // The cases are released here, so whatever is needed from CaseData has to be copied while
        // the object is alive.
        CaseData.reset();
        CaseCount = 0;
    }
    // A copy would restore the flags and release the cases a second time.
    ReaderState(const ReaderState &) = delete;
    ReaderState &operator=(const ReaderState &) = delete;

private:
    bool m_listwise;
    bool m_recno;
};

} // namespace

TStatonField::TStatonField(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatonField"));
    setWindowTitle(QStringLiteral("Statistics"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(4, 4, 4, 4);
    int row = 0;
    int col = 0;
    // Adds one caption and value pair and moves on, two pairs to a row: Mean goes to row 0,
    // columns 0 and 1, Median to row 0, columns 2 and 3, Mode to row 1. The 16 values fill 8 rows,
    // so the order of the calls is the layout.
    auto value = [&](const char *name, const char *caption) {
        auto *title = new QLabel(QString::fromUtf8(caption), Panel1);
        auto *label = new QLabel(Panel1);
        label->setObjectName(QString::fromUtf8(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 11);
        grid->addWidget(title, row, col);
        grid->addWidget(label, row, col + 1);
        if (col == 0) {
            col = 2;
        } else {
            col = 0;
            ++row;
        }
        return label;
    };
    StMean = value("StMean", "Mean:");
    StMedian = value("StMedian", "Median:");
    StMode = value("StMode", "Mode:");
    StMinimum = value("StMinimum", "Minimum:");
    StMaximum = value("StMaximum", "Maximum:");
    StVariance = value("StVariance", "Variance:");
    StStdErr = value("StStdErr", "Std. error:");
    StStdDev = value("StStdDev", "Std. deviation:");
    StSum = value("StSum", "Sum:");
    StRange = value("StRange", "Range:");
    StKurtosis = value("StKurtosis", "Kurtosis:");
    StSeKurtosis = value("StSeKurtosis", "S.E. kurtosis:");
    StSkewness = value("StSkewness", "Skewness:");
    StSeSkewness = value("StSeSkewness", "S.E. skewness:");
    StValid = value("StValid", "Valid:");
    StMissing = value("StMissing", "Missing:");

    Label17 = new QLabel(QStringLiteral("No valid cases"), this);
    Label17->setObjectName(QStringLiteral("Label17"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The position in the list is the transformation's number: ComboBox1Change hands the index
    // straight to applyTransform.
    for (int i = 0; i < kStatTransformCount; ++i)
        ComboBox1->addItem(StatTransformName(i));
    ComboBox1->setCurrentIndex(0);
    // Connected after the list is filled, so that filling it starts no transformation. Later
    // changes made by the code itself are kept out by m_changing.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_changing)
            ComboBox1Change();
    });

    Box2 = new QLabel(this);
    Box2->setObjectName(QStringLiteral("Box2"));
    Box2->setFixedSize(kBoxWidth, kBoxHeight);
    box = QImage(kBoxWidth, kBoxHeight, QImage::Format_RGB32);

    Histogram = new QCustomPlot(this);
    Histogram->setObjectName(QStringLiteral("Histogram"));
    Histogram->setMinimumSize(320, 180);
    // RedrawCharts fetches the bars as plottable 0, so they must stay the first thing added to
    // this plot.
    auto *bars = new QCPBars(Histogram->xAxis, Histogram->yAxis);
    bars->setBrush(QColor(Qt::green));
    bars->setPen(QPen(Qt::black));
    NormalPlot = new QCustomPlot(this);
    NormalPlot->setObjectName(QStringLiteral("NormalPlot"));
    NormalPlot->setMinimumSize(320, 180);
    // The points are graph 0, which RedrawCharts refills. The diagonal added next is graph 1 and
    // is set just once, so the two must not change places.
    QCPGraph *points = NormalPlot->addGraph();
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Qt::red, Qt::red, 4));
    // The line of a perfect normal fit.
    QCPGraph *diagonal = NormalPlot->addGraph();
    diagonal->setPen(QPen(Qt::black));
    diagonal->setData({0.0, 1.0}, {0.0, 1.0});
    NormalPlot->xAxis->setRange(0, 1);
    NormalPlot->yAxis->setRange(0, 1);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("<"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral(">"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    PrintBtn = new QPushButton(QStringLiteral("&Print"), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TStatonField::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TStatonField::SpeedButton2Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(PrintBtn, &QPushButton::clicked, this, &TStatonField::PrintBtnClick);

    auto *left = new QVBoxLayout;
    left->addWidget(Panel1);
    left->addWidget(Label17);
    left->addWidget(ComboBox1);
    left->addWidget(Box2);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(Histogram, 1);
    right->addWidget(NormalPlot, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addStretch(1);
    buttons->addWidget(PrintBtn);
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    SetStatistics();
}

// Nx is a field number of the table, not a grid column. A false result leaves m_stats as it was,
// although the title may already name the new field; the callers then close the window or do not
// open it.
bool TStatonField::LoadVariable(int Nx)
{
    const xbase::Table *table = AnalysisTable();
    if (!table || Nx < 0 || Nx >= table->fieldCount()) {
        // The message names the variable if the variable list knows it and otherwise shows the
        // number, for example -1.
        ShowErrorMessage(GetIntlString(744) + QStringLiteral(": ")
                         + (Nx >= 0 && Nx < VarInfoList.count() ? VarInfoList[Nx].Name : QString::number(Nx)));
        return false;
    }
    m_field = Nx;
    const QString name = QString::fromStdString(table->field(Nx).name);
    setWindowTitle(GetIntlString(593) + name);
    std::vector<double> values;
    std::int64_t missing = 0;
    {
        // The inner block limits how long the reader's globals are in use: values and the missing
        // count are taken out before it ends.
        ReaderState state;
        // A stop left over from an earlier run would look like a failed reading below.
        StopRequested = false;
        // The reader works on pairs, so the same field is given for both sides and one variable is
        // read. Cases are counted from 1, and the value is taken from column 2.
        ReadVariablePairs(Nx, Nx);
        if (StopRequested) {
            // The reader showed what went wrong.
            StopRequested = false;
            return false;
        }
        values.reserve(static_cast<std::size_t>(CaseCount));
        for (std::int64_t i = 1; i <= CaseCount; ++i)
            values.push_back(CaseData->GetValue(i, 2));
        missing = MissingCaseCount;
    }
    m_stats.setValues(std::move(values), missing);
    // Without the flag, setting the list back to its first entry would run ComboBox1Change in the
    // middle of loading.
    m_changing = true;
    ComboBox1->setCurrentIndex(0);
    m_changing = false;
    SetStatistics();
    RedrawCharts();
    return true;
}

// Nx is a column of the visible grid. The grid's selection moves first, so the next click on < or
// > starts from here. A column without a field or a failed load closes the window; otherwise the
// title set by LoadVariable is replaced.
void TStatonField::ChangeVar(int Nx)
{
    if (DataForm)
        DataForm->SetGridSelectedIndex(Nx);
    const int field = fieldOfColumn(Nx);
    if (field < 0 || !LoadVariable(field))
        reject();
    else
        setWindowTitle(GetIntlString(955) + QString::fromStdString(TheDataSet().Table1.field(field).name));
}

// Copies the ready-made texts of the view into the labels. With no valid cases the panel, the
// charts and the transformation list are hidden and Label17 takes their place, so there is nothing
// left to transform.
void TStatonField::SetStatistics()
{
    const StatView &v = m_stats.view();
    const bool cases = v.caseCount > 0;
    const std::pair<QLabel *, const QString *> texts[] = {
        {StMean, &v.mean},         {StMedian, &v.median},         {StMode, &v.mode},
        {StMinimum, &v.minimum},   {StMaximum, &v.maximum},       {StVariance, &v.variance},
        {StStdErr, &v.stdErr},     {StStdDev, &v.stdDev},         {StSum, &v.sum},
        {StRange, &v.range},       {StKurtosis, &v.kurtosis},     {StSeKurtosis, &v.seKurtosis},
        {StSkewness, &v.skewness}, {StSeSkewness, &v.seSkewness}, {StValid, &v.valid},
        {StMissing, &v.missing}};
    for (const auto &[label, text] : texts)
        label->setText(*text);
    for (QWidget *w : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Box2),
                       static_cast<QWidget *>(Histogram), static_cast<QWidget *>(NormalPlot),
                       static_cast<QWidget *>(ComboBox1)})
        w->setVisible(cases);
    Label17->setVisible(!cases);
}

void TStatonField::ComboBox1Change()
{
    const int item = ComboBox1->currentIndex();
    const int previous = m_stats.currentTransform();
    // Choosing the current transformation again, or having no cases, calculates nothing and just
    // shows the values anew.
    if (item == previous || m_stats.view().caseCount == 0) {
        SetStatistics();
        return;
    }
    bool applied = false;
    {
        // The block ends the busy display before an error message can open.
        ScopedBusyIndicator busy;
        ShowProgress(GetIntlString(954), false, -1);
        applied = m_stats.applyTransform(item);
        ShowProgress(QString(), false, 0);
    }
    if (!applied) {
        ShowErrorMessage(GetIntlString(1027));
        m_changing = true;
        // The list goes back to the transformation still in force, with m_changing set so that
        // this does not count as a new choice. Labels and charts are not redrawn.
        ComboBox1->setCurrentIndex(previous);
        m_changing = false;
        return;
    }
    SetStatistics();
    RedrawCharts();
}

void TStatonField::RedrawCharts()
{
    const StatView &v = m_stats.view();
    auto *bars = qobject_cast<QCPBars *>(Histogram->plottable(0));
    QVector<double> keys, counts;
    int largest = 0;
    for (int i = 0; i < 15; ++i) {
        // A bar is placed by its middle: with lo 0 and a width of 2, the first of the 15 bars
        // stands at 1 and the last at 29.
        keys << v.lo + (i + 0.5) * v.barWidth;
        counts << v.bars[static_cast<std::size_t>(i)];
        largest = qMax(largest, v.bars[static_cast<std::size_t>(i)]);
    }
    if (bars) {
        bars->setWidth(v.barWidth);
        bars->setData(keys, counts);
    }
    // If all values are equal, hi is not above lo and the axis would have no length, so it is made
    // 1 wide. The count axis leaves a tenth of room on top, 22 for a largest count of 20, and is
    // at least 1 high.
    Histogram->xAxis->setRange(v.lo, v.hi > v.lo ? v.hi : v.lo + 1);
    Histogram->yAxis->setRange(0, qMax(1.0, 1.1 * largest));
    Histogram->replot();

    QVector<double> px, py;
    for (const auto &[x, y] : v.ppPoints) {
        px << x;
        py << y;
    }
    NormalPlot->graph(0)->setData(px, py);
    NormalPlot->replot();
    drawBox();
}

// Draws into the image box and shows it in Box2. The scale runs from lo to hi, as in the
// histogram. If the view has no box plot, the plain background is shown, which also wipes the
// previous variable's drawing.
void TStatonField::drawBox()
{
    const StatView &v = m_stats.view();
    box.fill(palette().color(QPalette::Button));
    const StatBoxPlot &b = v.box;
    if (b.drawn) {
        // The painter lives in this block, so it has finished with the image before the image
        // becomes a pixmap.
        QPainter p(&box);
        const int w = box.width();
        auto x = [&](double value) { return StatScreenX(value, v.lo, v.hi, w); };
        // Later parts cover earlier ones: first the outside values, extreme ones in red, then the
        // filled box and the whiskers. The median comes last, because the green filling would hide
        // it.
        for (const StatBoxPlot::Mark &m : b.outside) {
            p.setPen(QPen(m.extreme ? Qt::red : Qt::black, 2));
            p.drawLine(x(m.value), 18, x(m.value), 19);
        }
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(Qt::green));
        p.drawRect(QRect(QPoint(x(b.q1), 8), QPoint(x(b.q3), 30)));
        p.drawLine(x(b.lowWhisker), 8, x(b.lowWhisker), 29);
        p.drawLine(x(b.highWhisker), 8, x(b.highWhisker), 29);
        p.drawLine(x(b.lowWhisker), 18, x(b.q1), 18);
        p.drawLine(x(b.q3), 18, x(b.highWhisker), 18);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(x(b.median), 9, x(b.median), 29);
    }
    Box2->setPixmap(QPixmap::fromImage(box));
}

// The checks build on each other: the column must exist and be shown before its field is looked
// up, and the field number must be in range before the table is asked for that field.
bool TStatonField::IsVisibleNumericColumn(int Index)
{
    if (!DataForm || Index < 0)
        return false;
    QTableView *grid = DataForm->visibleGrid();
    if (Index >= grid->model()->columnCount() || grid->isColumnHidden(Index))
        return false;
    const int field = fieldOfColumn(Index);
    const xbase::Table &t = TheDataSet().Table1;
    return field >= 0 && t.isOpen() && field < t.fieldCount() && IsStatisticField(t.field(field));
}

void TStatonField::SpeedButton2Click()
{
    if (!DataForm)
        return;
    const int count = DataForm->GridFieldCount();
    // Looks to the right of the selected column and takes the first one that qualifies: from
    // column 0, with 1 hidden and 2 not numeric, it goes to 3. At the end nothing happens; there
    // is no wrap to the start. SpeedButton1Click does the same to the left.
    for (int i = DataForm->GridSelectedIndex() + 1; i < count; ++i) {
        if (IsVisibleNumericColumn(i)) {
            ChangeVar(i);
            return;
        }
    }
}

void TStatonField::SpeedButton1Click()
{
    if (!DataForm)
        return;
    for (int i = DataForm->GridSelectedIndex() - 1; i >= 0; --i) {
        if (IsVisibleNumericColumn(i)) {
            ChangeVar(i);
            return;
        }
    }
}

void TStatonField::printTo(QPrinter &printer)
{
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    // The smaller ratio fits the window on the page without distortion: 4800 by 6600 dots for a
    // window of 800 by 600 gives 6 and 11, so 6 is used. qMax keeps a zero size from dividing.
    const double scale = qMin(double(page.width()) / qMax(1, width()), double(page.height()) / qMax(1, height()));
    painter.scale(scale, scale);
    render(&painter);
}

void TStatonField::PrintBtnClick()
{
    QPrinter printer;
    // If askPrint is set, it takes the place of the print dialog; false means that the user gave
    // up.
    if (askPrint) {
        if (!askPrint(printer))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    printTo(printer);
}

// Takes a field number of the table and returns when the window is closed. If the variable cannot
// be loaded, the window is not opened, but the record is still restored and the form updated.
void ShowVariableStatistics(int field)
{
    if (!DataForm)
        return;
    xbase::Table &t = TheDataSet().Table1;
    // Remembers the current record, as the work below may move the table; 0 stands for no record
    // to go back to.
    const std::uint32_t recno = t.isOpen() && !t.eof() && !t.bof() ? t.recno() : 0;
    CaseCount = 0;
    StopRequested = false;
    {
        TStatonField window(DataForm);
        window.setWindowTitle(GetIntlString(593)
                              + (t.isOpen() && field >= 0 && field < t.fieldCount()
                                     ? QString::fromStdString(t.field(field).name)
                                     : QString()));
        bool loaded = false;
        {
            // The busy indicator covers the loading alone and is gone before exec waits for the
            // user.
            ScopedBusyIndicator busy;
            loaded = window.LoadVariable(field);
        }
        if (loaded)
            window.exec();
    }
    // Back on the case the grid showed.
    try {
        // The record is checked against the table as it is now. If going back fails, the error is
        // swallowed and UpdateRecNo shows wherever the table stands.
        if (t.isOpen() && recno > 0 && recno <= t.physicalCount())
            t.goToRecno(recno);
    } catch (const std::exception &) {
    }
    DataForm->UpdateRecNo();
}
