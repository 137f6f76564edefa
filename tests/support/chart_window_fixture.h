#pragma once
// The fixture of the chart window tests: a settings file of their own, the
// program's chart book emptied, the interaction service answering from a
// script, a temporary folder and a chart window.
#include "chart_test_support.h"
#include "core/file_helpers.h"
#include "ui/charts/test_gr.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ChartWindowFixture : public ::testing::Test
{
protected:
    ScopedSettingsFile settings;
    QTemporaryDir dir;
    ChartBook &book = TheChartBook();
    InteractionService &service = InteractionService::instance();
    std::unique_ptr<TTestGr> window;

    void SetUp() override
    {
        service.setMode(InteractionService::Mode::NonInteractive);
        service.clearQueuedAnswers();
        service.clearShownBoxes();
        StopRequested = false;
        book.DeleteAllCharts();
        window = std::make_unique<TTestGr>();
    }
    void TearDown() override
    {
        window.reset();
        book.DeleteAllCharts();
        FileWriteCheck = nullptr;
        service.clearQueuedAnswers();
        service.setMode(InteractionService::Mode::Automatic);
        StopRequested = false;
    }
    // The texts of the error boxes shown.
    QStringList errorTexts() const
    {
        QStringList texts;
        for (const BoxRecord &box : service.shownBoxes())
            if (box.kind == BoxKind::Error)
                texts << box.text;
        return texts;
    }
};
