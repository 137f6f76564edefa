// Printing the notebook into PDF files, read back with poppler's pdfinfo
// and pdftotext (installed by scripts/setup).
#include "notebook_window_fixture.h"

#include "core/preference_values.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "recorded_lines.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Page count and title come from pdfinfo, the sheets from pdftotext. The ok flag speaks for
// pdfinfo alone, so tests check the sheets separately.
struct PdfText
{
    bool ok = false;
    int pages = 0;
    QString title;
    QStringList sheets;  // the text of each sheet
};

// A tool that does not start, runs longer than 60 seconds or exits with an error gives an empty
// string, the same as a tool that prints nothing.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A file that is missing or unreadable leaves ok false and the page count at 0.
PdfText readPdf(const QString &file)
{
    PdfText pdf;
    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    if (info.isEmpty())
        return pdf;
    const auto field = [&info](const char *name) {
        // The multiline option lets ^ and $ match at each line of the output, so "Pages:   3"
        // gives "3".
        const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        return re.match(info).captured(1).trimmed();
    };
    pdf.pages = field("Pages").toInt();
    pdf.title = field("Title");
    // The "-" sends the text to standard output, and -layout keeps words on the lines where they
    // were printed, which the count of rules relies on.
    pdf.sheets = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                     .split(QChar(u'\f'));
    // A form feed ends each sheet, so two sheets split into three parts. The blank last part is
    // dropped to keep the number of sheets equal to the number of pages.
    if (!pdf.sheets.isEmpty() && pdf.sheets.back().trimmed().isEmpty())
        pdf.sheets.removeLast();
    pdf.ok = true;
    return pdf;
}

// The words of a sheet, in reading order.
QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

class NotebookPrintTest : public NotebookWindowTest
{
protected:
    QString pdf;
    // The gauge positions in the order in which they were reported.
    std::vector<int> gauge;
    std::function<bool(QPrinter &)> systemPrinter;

    void SetUp() override
    {
        NotebookWindowTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a machine without the
        // tools reports this one message.
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
                     || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            << "pdfinfo and pdftotext (poppler-utils, installed by scripts/setup) are needed";
        pdf = dir.filePath(QStringLiteral("notebook.pdf"));
        // items: 0 the tab "Analysis", 1 Alpha, 2 Bravo, 3 Charlie
        addPage("Alpha", "Alpha page\r\nfirst numbers 1.5 2.5\r\n");
        addPage("Bravo", "{\\rtf1 {\\b Bravo} page\\par second line}");
        addPage("Charlie", "Charlie page\r\nthird and last\r\n");
        ShellHooks.setGauge = [this](int position) { gauge.push_back(position); };
        // Kept before it is replaced, for the test that needs the real choice of a printer.
        systemPrinter = form->scriptPrinter;
        form->scriptPrinter = [this](QPrinter &printer) { return toPdf(printer); };
    }

    // Reads the path when printing starts, so a test can point pdf elsewhere after SetUp.
    bool toPdf(QPrinter &printer)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }

    // The print dialog closed with OK on a range.
    void choose(NotebookPrintChoice::Range range, int from = 0, int to = 0)
    {
        // The range is captured by value, because the callback runs after choose() has returned.
        // Returning true stands for OK.
        form->askPrint = [=, this](QPrinter &printer, int, int, NotebookPrintChoice &choice) {
            choice.range = range;
            choice.from = from;
            choice.to = to;
            return toPdf(printer);
        };
    }

    void setPreference(const char *key, const QString &value)
    {
        MainIni->writeBytes(QStringLiteral("PREFERENCES"), QLatin1String(key), value.toUtf8());
        // the program keeps its preferences in memory; read the file again
        ReadPreferences();
    }
};

} // namespace

TEST_F(NotebookPrintTest, PlainModeFlowsNarrowPagesOnOneSheetAndRecordsTheCommand)
{
    RecordedLines script;
    choose(NotebookPrintChoice::All);
    EXPECT_TRUE(form->ExecuteChildCommand(ChildCommand::Print));
    const PdfText text = readPdf(pdf);
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.pages, 1);
    EXPECT_EQ(text.title, "Tolvara Notebook 0");
    const QStringList w = words(text.sheets.value(0));
    // each page: its lines, then a rule of em dashes
    const qsizetype alpha = w.indexOf("Alpha"), bravo = w.indexOf("Bravo"), charlie = w.indexOf("Charlie");
    EXPECT_TRUE(alpha >= 0 && alpha < bravo && bravo < charlie) << text.sheets.value(0).toStdString();
    EXPECT_TRUE(w.contains("second") && w.contains("last"));
    int rules = 0;
    for (const QString &line : text.sheets.value(0).split(u'\n'))
        rules += line.trimmed().startsWith(QStringLiteral("———")) ? 1 : 0;
    EXPECT_EQ(rules, 3);
    EXPECT_EQ(script.Lines(), QStringList({"PRINT NOTEBOOK;"}));
    // after every item of 0..3, then back to 0
    EXPECT_EQ(gauge, std::vector<int>({0, 33, 67, 100, 0}));

    // a chosen range records its numbers
    QFile::remove(pdf);
    choose(NotebookPrintChoice::Pages, 2, 3);
    form->Print1Click();
    EXPECT_EQ(words(readPdf(pdf).sheets.value(0)).indexOf("Alpha"), -1);
    // Item numbers are recorded as they were chosen. The first line is still that of the first
    // print.
    EXPECT_EQ(script.Lines().value(1), "PRINT NOTEBOOK FROM=2 TO=3;");
}

TEST_F(NotebookPrintTest, RichModePrintsEachPageOnItsOwnSheetWithoutRecording)
{
    RecordedLines script;
    setPreference("PMode", "Rich");
    choose(NotebookPrintChoice::All);
    form->Print1Click();
    const PdfText text = readPdf(pdf);
    ASSERT_TRUE(text.ok);
    // The tab is an item too but gets no sheet, so four items make three pages.
    EXPECT_EQ(text.pages, 3);
    EXPECT_EQ(text.title, "Tolvara Notebook page 0");
    ASSERT_EQ(text.sheets.size(), 3);
    EXPECT_EQ(words(text.sheets[0]), QStringList({"Alpha", "page", "first", "numbers", "1.5", "2.5"}));
    EXPECT_EQ(words(text.sheets[1]), QStringList({"Bravo", "page", "second", "line"}));
    EXPECT_EQ(words(text.sheets[2]), QStringList({"Charlie", "page", "third", "and", "last"}));
    EXPECT_TRUE(script.Lines().isEmpty());
}

TEST_F(NotebookPrintTest, AScriptPrintsItsRangeInBothModesWithoutADialog)
{
    RecordedLines script;
    bool asked = false;
    // Sets the flag and returns true in one expression. The flag must still be down at the end,
    // since a script may not wait for a dialog.
    form->askPrint = [&](QPrinter &, int, int, NotebookPrintChoice &) { return asked = true; };
    ScriptRunning = true;
    PrintFromPage = 2;
    PrintToPage = 3;
    setPreference("PMode", "Rich");
    form->Print1Click();
    PdfText text = readPdf(pdf);
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.pages, 2);
    // The range counts items and not sheets: with the tab at 0, items 2 and 3 are Bravo and
    // Charlie.
    EXPECT_EQ(words(text.sheets.value(0)).value(0), "Bravo");
    EXPECT_EQ(words(text.sheets.value(1)).value(0), "Charlie");

    setPreference("PMode", "text");
    // Removed so that the text read next can only come from the second print.
    QFile::remove(pdf);
    form->Print1Click();
    text = readPdf(pdf);
    EXPECT_EQ(text.pages, 1);
    EXPECT_EQ(words(text.sheets.value(0)).mid(0, 3), QStringList({"Bravo", "page", "second"}));
    EXPECT_FALSE(words(text.sheets.value(0)).contains("Alpha"));

    // -1 stands for the first and the last item
    PrintFromPage = PrintToPage = -1;
    QFile::remove(pdf);
    form->Print1Click();
    EXPECT_TRUE(words(readPdf(pdf).sheets.value(0)).contains("Alpha"));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(script.Lines().isEmpty());
}

TEST_F(NotebookPrintTest, AWidePageComesOutInStripsOnSheetsOfTheirOwn)
{
    // Becomes item 4, after the three pages of the fixture, which is why the range below is 4 to
    // 4.
    addPage("Wide", QString(400, u'w') + "\r\nend\r\n");
    choose(NotebookPrintChoice::Pages, 4, 4);
    form->Print1Click();
    const PdfText text = readPdf(pdf);
    ASSERT_TRUE(text.ok);
    // far more than one A4 or Letter line of 9 point characters
    EXPECT_GE(text.pages, 3);
    ASSERT_EQ(text.sheets.size(), text.pages);
    for (const QString &sheet : text.sheets) {
        EXPECT_TRUE(sheet.contains(QStringLiteral("www")));
        EXPECT_TRUE(words(sheet).back().startsWith(QStringLiteral("———")));
    }
    // The page is cut by columns. The short second line fits within the first strip, while the
    // later strips carry on the long line of w.
    EXPECT_TRUE(words(text.sheets[0]).contains("end"));
}

TEST_F(NotebookPrintTest, NothingIsWrittenForASelectionOrWhenPrintingCannotStart)
{
    RecordedLines script;
    // Both modes take their own path to the printer, so each must ignore a selection, and do so
    // without showing a box.
    for (const char *mode : {"text", "Rich"}) {
        setPreference("PMode", mode);
        choose(NotebookPrintChoice::Selection);
        form->Print1Click();
        EXPECT_FALSE(QFile::exists(pdf)) << mode;
    }
    EXPECT_TRUE(shownBoxes().empty());

    // a margin that leaves no column is refused before anything is printed
    setPreference("PMode", "text");
    setPreference("LeftMargin", "100000");
    choose(NotebookPrintChoice::All);
    form->Print1Click();
    EXPECT_EQ(lastBox(), "The left margin leaves no room on the page");
    EXPECT_FALSE(QFile::exists(pdf));
    // Put back, or the next print would be refused for its margin before it reached the file.
    setPreference("LeftMargin", "0");

    // a PDF file that cannot be created (its folder is a file)
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path that runs through a plain file cannot be created whatever the user's rights are,
    // which a write-protected folder would not ensure.
    pdf = dir.filePath("not-a-folder/notebook.pdf");
    // Emptied so that the last position checked below belongs to this attempt: the gauge must
    // return to 0 after a failure too.
    gauge.clear();
    form->Print1Click();
    EXPECT_EQ(lastBox(), "Cannot write the file " + pdf);
    EXPECT_EQ(gauge.back(), 0);
    // The tab and its three pages are still there after the failed print.
    EXPECT_EQ(notebook().count(), 4);
}

TEST_F(NotebookPrintTest, AScriptWithoutAPrinterSaysSo)
{
    // The outcome depends on the machine: with a printer installed the message cannot be provoked.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    // Undoes the fixture's redirection into a PDF file, so the form looks for a real printer.
    form->scriptPrinter = systemPrinter;
    ScriptRunning = true;
    // Taken before the print, so that the check counts just the one error added by it.
    const std::size_t errors = InteractionService::instance().errorCount();
    form->Print1Click();
    EXPECT_EQ(lastBox(), "No printer is available");
    EXPECT_EQ(InteractionService::instance().errorCount(), errors + 1);
    EXPECT_FALSE(QFile::exists(pdf));
}
