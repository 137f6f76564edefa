/*
 * Keeps an ordered list of chart pages, a parallel list of their titles and the number of the
 * shown page. Pages enter through AddGpage, which takes over TempGPage and sets defaults, or
 * through AppendStoredPages, which leaves their settings alone. Adding, deleting and moving change
 * m_pages and m_titles together and emit signals afterwards, so listeners find both lists in step.
 * ViewStateToPage writes what a chart displays into a page's fields, several of which pack more
 * than one value into a number.
 */
#include "chartbook/chart_book.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/settings_text.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "chartbook/chart_preferences.h"
#include "platform/ini_file.h"

#include <algorithm>

namespace {

int readChartsPerSheet()
{
    return MainIni ? MainIni->readInteger(QStringLiteral("PREFERENCES"), QStringLiteral("Gprint"), 1) : 1;
}

QString legendLocation()
{
    if (!MainIni)
        return QStringLiteral("Right");
    return IniReadText(*MainIni, kChartPrefsSection, QStringLiteral("Location"), QStringLiteral("Right"));
}

} // namespace

ChartBook::ChartBook(QObject *parent) : QObject(parent)
{
    resetToStart();
}

ChartBook::~ChartBook() = default;

GraphPage *ChartBook::AGpage()
{
    return page(m_current);
}

// Page 1 is element 0. An m_current of 0, as in an empty book, fails the range test, so AGpage
// then returns null.
GraphPage *ChartBook::page(int n)
{
    return n >= 1 && n <= NbGPages() ? m_pages[std::size_t(n - 1)].get() : nullptr;
}

const GraphPage *ChartBook::page(int n) const
{
    return n >= 1 && n <= NbGPages() ? m_pages[std::size_t(n - 1)].get() : nullptr;
}

void ChartBook::AddGpage()
{
    Modified = true;
    NewlyCreated = true;

    auto added = std::make_unique<GraphPage>(std::move(TempGPage));
    GraphPage &p = *added;
    const int kind = p.GraphType;
    // Kinds 1, 4 and 7 take the legend position from the preferences. A text that LegendPositionOf
    // does not recognise leaves the position the engine set.
    if (kind == 1 || kind == 4 || kind == 7) {
        if (const auto pos = LegendPositionOf(legendLocation()))
            p.ToolPos = *pos;
    } else if (kind == 15) {
        p.ToolPos = kLegendBottom;
    }
    if (kind == 1) {
        p.setOptionBit(k3DBit, false);
        // Packed as elevation * 1000 + rotation: 330360 is elevation 330 and rotation 360.
        p.Angle3D = 330360;
        p.Depth3D = 25;
    } else {
        p.Angle3D = 330350;
        p.Depth3D = 50;
    }
    p.setOptionBit(kObliqueViewBit, true);
    p.Shadow = 1;
    p.BarGap = 50;
    // A sum of flags, as in ViewStateToPage: 3 is the bottom grid (1) plus the left grid (2).
    p.Grid = kind == 20 ? 3 : 0;
    p.NbDecimals = NbDecimalsFor(p.GXmin, p.GXGap, p.GYmin, p.GYgap);

    m_titles.push_back(ListTitleOf(p));
    m_pages.push_back(std::move(added));
    m_current = NbGPages();
    // A moved-from page has no dependable contents, so a fresh one is assigned for the next
    // engine.
    TempGPage = GraphPage{};

    emit pageCountChanged(NbGPages());
    emit listChanged();
    emit currentPageChanged(m_current);
}

// Leaves Modified and NewlyCreated as they are, since stored pages are not a change by the user.
// An empty vector emits no signals.
void ChartBook::AppendStoredPages(std::vector<GraphPage> pages)
{
    if (pages.empty())
        return;
    for (GraphPage &stored : pages) {
        auto added = std::make_unique<GraphPage>(std::move(stored));
        m_titles.push_back(ListTitleOf(*added));
        m_pages.push_back(std::move(added));
    }
    m_current = NbGPages();
    emit pageCountChanged(NbGPages());
    emit listChanged();
    emit currentPageChanged(m_current);
}

bool ChartBook::setCurrentGpage(int n)
{
    if (n < 1 || n > NbGPages())
        return false;
    m_current = n;
    emit currentPageChanged(m_current);
    return true;
}

bool ChartBook::PreviousPage()
{
    return m_current > 1 && setCurrentGpage(m_current - 1);
}

bool ChartBook::NextPage()
{
    return m_current < NbGPages() && setCurrentGpage(m_current + 1);
}

void ChartBook::MnuDeleteClick()
{
    if (m_current < 1 || m_current > NbGPages())
        return;
    Modified = true;
    m_titles.removeAt(m_current - 1);
    m_pages.erase(m_pages.begin() + (m_current - 1));
    // The number stays unless it now lies past the end. With three pages, deleting page 2 shows
    // the old page 3 as page 2, deleting page 3 shows page 2, and deleting the sole page of a book
    // gives 0.
    m_current = std::min(m_current, NbGPages());
    emit pageCountChanged(NbGPages());
    emit listChanged();
    emit currentPageChanged(m_current);
}

void ChartBook::DeleteAllCharts()
{
    resetToStart();
    emit pageCountChanged(0);
    emit listChanged();
    emit currentPageChanged(0);
}

// Emits nothing, so the constructor can use it too; DeleteAllCharts adds the signals. The sheet
// setting is read again here, which drops a value changed since.
void ChartBook::resetToStart()
{
    m_pages.clear();
    m_titles.clear();
    m_current = 0;
    Modified = false;
    TempGPage = GraphPage{};
    ChartFileName.clear();
    ChartsPerSheet = readChartsPerSheet();
}

// The result is true on each path, so a caller learns of a cancel from StopRequested, not from the
// return value.
bool ChartBook::NewChartWindow()
{
    if (!Modified) {
        DeleteAllCharts();
        return true;
    }
    const QString question = ChartFileName.isEmpty()
                                 ? GetIntlString(717)
                                 : GetIntlString(698).replace(QLatin1String("%s"), ChartFileName);
    // Without a screen: No, so a batch run never saves what its script did not.
    switch (AskMessage(question, 3, mrNo)) {
    case mrYes: {
        // An empty saveBook counts as not saved, which keeps the pages and sets StopRequested.
        const bool saved = saveBook && saveBook(*this);
        StopRequested = !saved;
        if (saved)
            DeleteAllCharts();
        break;
    }
    case mrNo:
        DeleteAllCharts();
        break;
    default:
        StopRequested = true;
        break;
    }
    return true;
}

void ChartBook::RenameListItem(int index, const QString &text)
{
    if (index < 0 || index >= m_titles.size())
        return;
    m_titles[index] = text;
    emit listChanged();
}

bool ChartBook::Rename1Click(int index)
{
    if (index < 0 || index >= m_titles.size())
        return false;
    bool accepted = false;
    const QString name = InputBox(QStringLiteral("Rename item"), QStringLiteral("Name: "), m_titles.at(index), &accepted);
    if (!accepted)
        return false;
    RenameListItem(index, name);
    return true;
}

// `to` is the position in the finished list: moving 0 to 2 turns A B C D into B C A D. m_current
// keeps its number, so a different page may now stand there, which is why currentPageChanged is
// emitted.
void ChartBook::MovePage(int from, int to)
{
    const int n = NbGPages();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    m_titles.move(from, to);
    // Taken out before the erase, which would otherwise destroy the page along with its slot.
    auto moved = std::move(m_pages[std::size_t(from)]);
    m_pages.erase(m_pages.begin() + from);
    m_pages.insert(m_pages.begin() + to, std::move(moved));
    emit listChanged();
    emit currentPageChanged(m_current);
}

void ChartBook::ChartToPage(const ChartViewState &state)
{
    GraphPage *p = AGpage();
    if (!p || p->GLabels.isEmpty())
        return;
    ViewStateToPage(*p, state);
}

void ViewStateToPage(GraphPage &page, const ChartViewState &state)
{
    GraphPage *p = &page;
    // The label indexes written below need at least four entries.
    while (p->GLabels.size() < 4)
        p->GLabels.push_back(QString());
    const bool horizontal = p->GraphType == 21 || p->GraphType == 22;

    p->GLabels[kBottomTitleLabel] = state.bottom.title;
    p->GLabels[kRightTitleLabel] = state.right.title;
    p->GLabels[kChartTitleLabel] = state.titleLines.join(QLatin1String("\r\n"));
    // The left title of 100 % bars is the program's own text.
    if (!(p->GraphType == 7 && p->Option1 == 3))
        p->GLabels[kLeftTitleLabel] = state.left.title;

    // Kinds 21 and 22 lie on their side, so the page's X range comes from the left axis and its Y
    // range from the bottom one. Titles and grid flags are not swapped; they stay with the screen
    // side.
    const AxisViewState &xAxis = horizontal ? state.left : state.bottom;
    const AxisViewState &yAxis = horizontal ? state.bottom : state.left;
    p->GXmin = xAxis.min;
    p->GXMax = xAxis.max;
    p->GXGap = xAxis.step;
    p->GYmin = yAxis.min;
    p->GYmax = yAxis.max;
    p->GYgap = yAxis.step;
    p->GridXType = std::uint8_t(xAxis.gridStyle);
    p->GridYType = std::uint8_t(yAxis.gridStyle);

    // One bit per axis: bottom and right grids without the left give 1 + 4 = 5.
    p->Grid = (state.bottom.gridVisible ? 1 : 0) + (state.left.gridVisible ? 2 : 0) + (state.right.gridVisible ? 4 : 0);
    p->GridY2Type = std::uint8_t(state.right.gridStyle);

    p->setOptionBit(kLegendBit, state.legendVisible);
    p->setOptionBit(kLegendInvertedBit, state.legendInverted);
    p->setOptionBit(k3DBit, state.view3D);
    p->setOptionBit(kObliqueViewBit, !state.orthogonal);
    p->LegendTopPos = std::uint8_t(state.legendTopPos);
    // The % operator keeps the sign of a negative angle, so 360 is added before the second
    // remainder: -30 becomes 330 and 360 becomes 0. Rotation 345 with elevation -30 is stored as
    // 330345.
    const auto mod360 = [](int v) { return ((v % 360) + 360) % 360; };
    p->Angle3D = mod360(state.rotation) + mod360(state.elevation) * 1000;
    p->Depth3D = std::uint8_t(std::clamp(state.depthPercent, 0, 255));
    p->ToolPos = state.legendAlignment;

    if (p->GraphType != 20) {
        // One decimal digit per axis: 2 decimals at the bottom, 0 at the left and 1 at the right
        // give 201. A count above 9 would spill into the next digit.
        p->NbDecimals = 100 * CountDecimals(state.bottom.format) + 10 * CountDecimals(state.left.format)
                        + CountDecimals(state.right.format);
    }
}

ChartBook &TheChartBook()
{
    // Built on the first call, when the constructor reads MainIni. If MainIni is still null then,
    // ChartsPerSheet stays 1 until the book is next emptied.
    static ChartBook book;
    return book;
}
