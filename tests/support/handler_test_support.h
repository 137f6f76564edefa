#pragma once
// A run of an analysis handler from its dialog, as the tests of handlers
// and of recorded scripts make it, and a fixture for the handler tests:
// the option fixture (option_test_support.h) with an empty notebook and
// chart book, the shell services and the recorder's options reset, and the
// test's data table freed first at the end.
#include "option_test_support.h"
#include "test_data_table.h"

#include "analysis/apply_script_options.h"
#include "analysis/option_set.h"
#include "analysis/page_buffer.h"
#include "chartbook/chart_book.h"
#include "core/script_options.h"
#include "core/shell_services.h"
#include "notebook/notebook_model.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// A run from the dialog, the user setting the options and pressing OK.
inline void RunFromDialog(void (*handler)(), const std::function<void(OptionSet &)> &settings)
{
    ScriptRunning = false;
    OptionApplication.showDialog = [settings](OptionSet &s) {
        settings(s);
        return true;
    };
    handler();
    OptionApplication.showDialog = nullptr;
}

class HandlerTest : public OptionTest
{
protected:
    std::unique_ptr<TestDataTable> data;

    void SetUp() override
    {
        OptionTest::SetUp();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        ShellHooks = ShellServices();
        RecordedOptions.clear();
        PageLines.clear();
    }
    void TearDown() override
    {
        data.reset();
        TheNotebook().reset();
        TheChartBook().DeleteAllCharts();
        OptionTest::TearDown();
    }

    static void dialogRun(void (*handler)(), const std::function<void(OptionSet &)> &settings)
    {
        RunFromDialog(handler, settings);
    }
    // A run as the interpreter makes it: the options in ScriptOptions, the
    // variables in the chooser.
    static void scriptRun(void (*handler)(), const QString &options)
    {
        ScriptRunning = true;
        ScriptShowPanel = false;
        ScriptOptions = QStringList({options});
        handler();
        ScriptRunning = false;
    }

    // A field of every page of the notebook, in tree order.
    static QStringList pages(QString NotebookItem::*field = &NotebookItem::content)
    {
        QStringList values;
        const NotebookModel &m = TheNotebook();
        for (int i = 0; i < m.count(); ++i)
            if (!m.item(i).isTab)
                values << m.item(i).*field;
        return values;
    }
    static QStringList pageContents() { return pages(&NotebookItem::content); }
    static QStringList pageTitles() { return pages(&NotebookItem::title); }
    // The physical lines of a page (each item of the page ends with CR LF,
    // and items may hold line breaks of their own).
    static QStringList linesOf(const QString &content)
    {
        QStringList lines = content.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Compares a page line by line ("<none>" for a missing line).
    static void expectPage(const QString &content, const QStringList &expected)
    {
        const QStringList lines = linesOf(content);
        for (int i = 0; i < std::max(lines.size(), expected.size()); ++i)
            EXPECT_EQ(lines.value(i, "<none>"), expected.value(i, "<none>")) << "line " << i + 1;
    }

    // The pages and chart kinds of a run, to compare two runs; the notebook
    // and the chart book are emptied.
    static QStringList outcome()
    {
        QStringList o = pages(&NotebookItem::title) + pages();
        ChartBook &book = TheChartBook();
        for (int i = 1; i <= book.NbGPages(); ++i)
            o << QString::number(book.page(i)->GraphType) + " " + book.page(i)->label(2);
        TheNotebook().reset();
        book.DeleteAllCharts();
        return o;
    }
};
