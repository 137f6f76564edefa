// File > Chart: the main window hands the chart-book commands to the chart
// window.
#include "app/main_window.h"

#include "core/file_history.h"
#include "core/shared_flags.h"
#include "ui/charts/test_gr.h"

void TMain::NewChartClick()
{
    if (TestGr)
        TestGr->NewChartWindow();
    UpdateMenusButtons();
}

void TMain::OpenChartClick()
{
    if (!TestGr)
        return;
    TestGr->NewChartWindow();
    if (!StopRequested)
        TestGr->OpenChartFile();
    UpdateMenusButtons();
}

void TMain::OpenChartFromHistory(const QString &entry)
{
    if (TestGr)
        TestGr->OpenChartFile(ResolveHistoryEntry(kChartFilesHistory, entry));
    UpdateMenusButtons();
}

void TMain::AppendChartClick()
{
    // The pages of the file join the book that is there.
    if (TestGr)
        TestGr->OpenChartFile();
    UpdateMenusButtons();
}

void TMain::SaveChartClick()
{
    if (TestGr)
        TestGr->SaveChartFile();
    UpdateMenusButtons();
}

void TMain::SaveChartAsClick()
{
    if (TestGr)
        TestGr->SaveAsgraphic();
    UpdateMenusButtons();
}

void TMain::ExportChartClick()
{
    if (TestGr)
        TestGr->ExportChart();
    UpdateMenusButtons();
}
