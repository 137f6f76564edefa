// The chart copy handed to the report: the current page as a one-page
// chart book, unaffected by later edits.
#include "chartbook/chart_book.h"
#include "chartbook/chart_file.h"
#include "page_builders.h"
#include "ui/charts/tt.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartCopy, CurrentPageBecomesAOnePageBookThatLaterEditsLeaveAlone)
{
    ChartBook book;
    TTT tt;
    EXPECT_TRUE(tt.CopyChart(book).isEmpty());  // no page shows

    for (const char *title : {"First", "Second"}) {
        book.TempGPage = makePage(1, title);
        book.AddGpage();
    }
    ASSERT_TRUE(book.setCurrentGpage(1));
    const QByteArray copy = tt.CopyChart(book);
    EXPECT_EQ(copy, tt.TempChart);
    book.AGpage()->GLabels[2] = "Edited";

    const ChartFileReadResult read = ReadChartPages(tt.TempChart);
    ASSERT_TRUE(read.valid);
    ASSERT_EQ(read.pages.size(), 1u);
    EXPECT_EQ(read.pages[0].GLabels.value(2), "First");
}

} // namespace
