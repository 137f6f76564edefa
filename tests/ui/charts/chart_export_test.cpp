// Export of charts to files, the export dialog, the clipboard and the PNG
// helpers.
#include "chart_window_fixture.h"
#include "file_utils.h"
#include "sample_pages.h"

#include "chartbook/chart_file.h"
#include "core/file_helpers.h"
#include "core/png_picture.h"
#include "ui/charts/chart_export.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/export_chart_dlg.h"
#include "ui/charts/test_gr.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zip.h>

#include <cmath>
#include <map>

namespace {

// Runs the export of charts from the window to the files on disk and checks what was written.
// Pages go into the book through add(), and exportAs() puts a ready answer in place of the export
// dialog, so ExportChart runs without a user. The files land in the fixture's temporary folder and
// are read back with Qt's image and XML readers, or through libzip for the workbook. Further tests
// drive the clipboard commands and the dialog itself, and call the naming rules and the PNG
// helpers directly.
class ChartExportTest : public ChartWindowFixture
{
protected:
    void SetUp() override
    {
        ChartWindowFixture::SetUp();
        // The dialog keeps its folder, format and page choice in static members, which outlive
        // each dialog. Without this reset a test would start with the values an earlier one left.
        TExportChartDlg::ResetRememberedValues();
    }
    void TearDown() override
    {
        ChartWindowFixture::TearDown();
        TExportChartDlg::ResetRememberedValues();
    }
    // AddGpage takes no argument: it works on TempGPage, so the page has to be put there first.
    // Taking the page by value lets callers hand over a temporary or move a local in.
    void add(GraphPage page)
    {
        window->TempGPage = std::move(page);
        window->AddGpage();
    }
    // The export dialog answered with the name typed, as its OK leaves it.
    void exportAs(int format, bool current, const QString &typed)
    {
        // value() throws when the name is refused, so only names the dialog would accept may be
        // passed here. The refused ones are covered by the table in TheNameFieldAfterOk.
        const QString name = ExportNameAfterOk(typed, current, ExportExtensionOf(format)).value();
        // The callback stays in the window after this method returns, so format, current and name
        // are captured by copy; references to them would dangle.
        window->askExport = [=, this] { return ExportChoice{dir.path(), format, current, name}; };
        window->ExportChart();
    }
};

// A line chart (kind 5) with the points (1.5, 2), (2.5, gap), (3, 4.25).
GraphPage linePage()
{
    GraphPage p = makePage(5, QStringLiteral("Line"));
    // The second point has an X but no Y. The data exports must still write a row for it, with the
    // Y left out.
    setData(p, {{1.5, 2}, {2.5, kGapMarker}, {3, 4.25}});
    p.GnbY = 3;
    return p;
}

// The cells of the first worksheet of an .xlsx file: "C2" -> text.
std::map<QString, QString> xlsxCells(const QString &file)
{
    // An archive that cannot be opened gives an empty map. The callers read with at(), which then
    // throws and fails the test, so a missing workbook cannot pass unnoticed.
    std::map<QString, QString> cells;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return cells;
    // Reads one member of the archive whole. A member that is not there gives empty bytes, on
    // which the XML reader stops at once, so the loops below simply find nothing.
    const auto member = [archive](const char *name) {
        QByteArray bytes;
        zip_stat_t st;
        if (zip_stat(archive, name, 0, &st) != 0)
            return bytes;
        zip_file_t *f = zip_fopen(archive, name, 0);
        if (!f)
            return bytes;
        // st.size is the uncompressed size. The buffer must have that length before zip_fread
        // writes into it.
        bytes.resize(qsizetype(st.size));
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        return bytes;
    };
    // Text cells hold an index into this list, so the strings must be kept in file order. The
    // index matches as long as each shared string has a single t element.
    QStringList shared;
    QXmlStreamReader strings(member("xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
            shared << strings.readElementText();
    QXmlStreamReader sheet(member("xl/worksheets/sheet1.xml"));
    // The reference and type stand on the c element, while the value comes later in its child v.
    // Both are therefore kept from one pass of the loop to the next.
    QString ref, type;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            type = sheet.attributes().value(QLatin1String("t")).toString();
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // Numbers get the prefix "n:" so that a number cannot pass for a text. A cell C2
            // holding 1.5 becomes "n:1.5", and the tests take the prefix off with mid(2). A cell
            // without a v element gets no entry at all.
            cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : QStringLiteral("n:") + v;
        }
    }
    zip_close(archive);
    return cells;
}

} // namespace

TEST_F(ChartExportTest, EveryPageAsNumberedPngFiles)
{
    for (int i = 0; i < 12; ++i)
        add(samplePage(i % 2 ? 3 : 5));
    // Going back to the first page makes the later check on CurrentGpage meaningful: it ends at 12
    // because the export walked through the pages.
    window->ListGraphClick(0);
    exportAs(1, false, QStringLiteral("fig"));
    for (int i = 1; i <= 12; ++i) {
        // The number is padded with zeros to three digits, so page 1 is fig001.PNG and page 12 is
        // fig012.PNG.
        const QString file = dir.filePath(QStringLiteral("fig%1.PNG").arg(i, 3, 10, QLatin1Char('0')));
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), "png") << file.toStdString();
        EXPECT_FALSE(reader.read().isNull()) << file.toStdString();
    }
    // Exactly twelve files also means that no unnumbered or temporary file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 12);
    EXPECT_EQ(book.CurrentGpage(), 12);
    // Three digits are a minimum width and not a limit: 1000 is written in full. An empty prefix
    // leaves the number alone as the name.
    EXPECT_EQ(NumberedExportName(QString(), 1000, QStringLiteral(".PNG")), "1000.PNG");
}

TEST_F(ChartExportTest, ABarHasTheBuiltInColourOfTheFirstSeries)
{
    GraphPage p = makePage(11, QString());
    // One bar of value 10 on an axis from 0 to 10 fills the full height, so the pixel in the
    // middle of the image, at (400, 300), lies inside the bar.
    setData(p, {{10}});
    p.GLabels << QStringLiteral("A");
    p.GnbY = 1;
    p.GYmin = 0;
    p.GYmax = 10;
    p.GYgap = 2;
    add(std::move(p));
    // Set on the page in the book, because p has been moved from by now.
    book.AGpage()->Grid = 0;
    // Typed in small letters but read back as bar.PNG: the typed extension is replaced by that of
    // the format, which matters where file names are case-sensitive.
    exportAs(1, true, QStringLiteral("bar.png"));
    QImage image(dir.filePath(QStringLiteral("bar.PNG")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));  // never laid out on a screen
    // The built-in colour of series 1, $00A36645 (BGR): RGB 69, 102, 163.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(69, 102, 163));
}

TEST_F(ChartExportTest, BitmapSvgAndOneChartBook)
{
    add(samplePage(3));
    exportAs(0, true, QStringLiteral("c.bmp"));
    const QByteArray bmp = readFile(dir.filePath(QStringLiteral("c.BMP")));
    // Guards the read below, which takes the two bytes at offset 28 of the bitmap header.
    ASSERT_GT(bmp.size(), 30);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(qFromLittleEndian<quint16>(bmp.constData() + 28), 24);  // bits a pixel

    exportAs(2, true, QStringLiteral("c.SVG"));
    QXmlStreamReader svg(readFile(dir.filePath(QStringLiteral("c.SVG"))));
    bool titleFound = false;
    while (!svg.atEnd()) {
        svg.readNext();
        // Finding the title as character data shows that the drawing keeps its text as text and
        // not as outlines. The loop runs to the end of the document, so hasError() afterwards
        // speaks for the whole file.
        if (svg.isCharacters() && svg.text().contains(QLatin1String("Chart of kind 3")))
            titleFound = true;
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_TRUE(titleFound);

    exportAs(3, true, QStringLiteral("c"));
    const ChartFileReadResult read = ReadChartPages(readFile(dir.filePath(QStringLiteral("c.WSX"))));
    ASSERT_TRUE(read.valid);
    ASSERT_EQ(read.pages.size(), 1u);
    const GraphPage &again = read.pages[0];
    // This refers to a page inside the book, so the comparisons are made before OpenChartFile adds
    // another page to it.
    const GraphPage &shown = *book.AGpage();
    EXPECT_EQ(again.GraphType, shown.GraphType);
    EXPECT_EQ(again.GLabels, shown.GLabels);
    EXPECT_EQ(again.Angle3D, shown.Angle3D);
    EXPECT_EQ(again.Gdata->GetValue(2, 1), shown.Gdata->GetValue(2, 1));
    // The chart book file reads it as a page of a book.
    window->OpenChartFile(dir.filePath(QStringLiteral("c.WSX")));
    // The book already had one page, so opening the file appends to it: 1 + 1 = 2.
    EXPECT_EQ(book.NbGPages(), 2);
}

TEST_F(ChartExportTest, TheDataOfTheSeries)
{
    add(linePage());
    // The row of the gap keeps its X and ends in a tab with nothing after it, so each line has the
    // same three tabs. Numbers are written without padding: 2 and not 2.00.
    exportAs(4, true, QStringLiteral("data"));
    // Written by hand from the three points and the gap.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("data.TXT"))),
              QByteArray("Series\tLabel\tX\tY\r\n"
                         "False Negative\t\t1.5\t2\r\n"
                         "False Negative\t\t2.5\t\r\n"
                         "False Negative\t\t3\t4.25\r\n"));

    exportAs(7, true, QStringLiteral("data"));
    QXmlStreamReader xml(readFile(dir.filePath(QStringLiteral("data.XML"))));
    QStringList ys;
    // An attribute that is missing reads as an empty string, so the gap passes whether Y is left
    // out or written empty.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row"))
            ys << xml.attributes().value(QLatin1String("Y")).toString();
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(ys, (QStringList{"2", "", "4.25"}));

    exportAs(6, true, QStringLiteral("data"));
    const QByteArray html = readFile(dir.filePath(QStringLiteral("data.HTML")));
    EXPECT_TRUE(html.contains("<th>Series</th><th>Label</th><th>X</th><th>Y</th>"));
    EXPECT_TRUE(html.contains("<tr><td>False Negative</td><td></td><td>3</td><td>4.25</td></tr>"));

    exportAs(5, true, QStringLiteral("data"));
    const auto cells = xlsxCells(dir.filePath(QStringLiteral("data.XLSX")));
    EXPECT_EQ(cells.at("A1"), "Series");
    EXPECT_EQ(cells.at("D1"), "Y");
    EXPECT_EQ(cells.at("A2"), "False Negative");
    // Compared as numbers, so it does not matter whether the workbook writes 2 or 2.0. Row 1 holds
    // the headings, so the three points are in rows 2 to 4.
    EXPECT_EQ(cells.at("C2").mid(2).toDouble(), 1.5);
    EXPECT_EQ(cells.at("D2").mid(2).toDouble(), 2.0);
    EXPECT_EQ(cells.count("D3"), 0u);  // the gap
    EXPECT_EQ(cells.at("D4").mid(2).toDouble(), 4.25);
    // No temporary file is left beside the workbook.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ChartExportTest, AFileThatCannotBeWrittenStopsTheExport)
{
    for (int i = 0; i < 4; ++i)
        add(samplePage(3));
    // Refuses the third file only. As pages are written in order, 001 and 002 must exist, while
    // 004 shows whether the export went on after the failure.
    FileWriteCheck = [](const QString &file) { return !file.endsWith(QLatin1String("p003.TXT")); };
    exportAs(4, false, QStringLiteral("p"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("p001.TXT"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("p002.TXT"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p003.TXT"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p004.TXT"))));
    // One failure gives one message, not one for each page left. The assertion also guards first()
    // below.
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().contains("p003.TXT"));
}

TEST_F(ChartExportTest, TheClipboardGetsTheImageAndTheDrawing)
{
    add(samplePage(3));
    window->Bitmap1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(800, 600));
    window->Metafile1Click();
    // Fetched only after Metafile1Click, since the clipboard owns this object and replaces it with
    // each new content. The same data must offer both a picture and the SVG, so that the receiving
    // program can choose.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasImage());
    QXmlStreamReader svg(data->data(QStringLiteral("image/svg+xml")));
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError());
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("Chart of kind 3"));
}

TEST(ChartExportNames, TheNameFieldAfterOk)
{
    // An empty expected name differs from nullptr. With all charts an empty prefix is accepted,
    // since the page number makes a name; for the current chart it is refused. Only the last
    // suffix is dropped, so "a.b.c" keeps "a.b", and ".png" has nothing left. A folder separator
    // is refused in both modes.
    const struct
    {
        const char *typed;
        bool current;
        const char *extension;
        const char *expected;  // nullptr: refused
    } cases[] = {
        {"fig1.bmp", true, ".PNG", "fig1.PNG"},
        {" plot ", true, ".XML", "plot.XML"},
        {"fig.png", false, ".PNG", "fig"},
        {"fig", false, ".PNG", "fig"},
        {"a.b.c", true, ".TXT", "a.b.TXT"},
        {"", false, ".PNG", ""},
        {"", true, ".PNG", nullptr},
        {"   ", true, ".PNG", nullptr},
        {".png", true, ".PNG", nullptr},
        {"sub/fig", true, ".PNG", nullptr},
        {"../fig", false, ".PNG", nullptr},
    };
    for (const auto &c : cases) {
        const auto name = ExportNameAfterOk(QString::fromUtf8(c.typed), c.current, QString::fromUtf8(c.extension));
        // value_or() turns an unexpected refusal into a readable mismatch instead of an exception
        // that would end the remaining cases.
        if (c.expected)
            EXPECT_EQ(name.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.expected)) << c.typed;
        else
            EXPECT_FALSE(name.has_value()) << c.typed;
    }
    // The indexes are the format numbers that exportAs() takes, so these checks also pin the order
    // of the list.
    EXPECT_EQ(ExportExtensionOf(6), ".HTML");
    EXPECT_EQ(ExportFormatEntry(2), "Scalable Vector Graphics (*.SVG)");
    EXPECT_EQ(ExportFormatSample(5), "xxx.XLSX");
}

TEST_F(ChartExportTest, TheDialogKeepsItsValuesForTheRunAndListsTheChosenFormat)
{
    for (const char *name : {"a.png", "b.PNG", "c.bmp"})
        ASSERT_TRUE(writeFile(dir.filePath(QLatin1String(name)), "x"));
    // A folder whose name fits the PNG filter, to show that the list leaves folders out.
    QDir(dir.path()).mkdir(QStringLiteral("sub.png"));
    const QString start = QDir::currentPath();
    {
        // The block destroys this dialog before the next is made, so whatever the second one shows
        // can only come from the static members.
        TExportChartDlg dialog;
        dialog.show();
        EXPECT_EQ(TExportChartDlg::ExportFolder, start);
        EXPECT_EQ(dialog.FilterComboBox1->currentIndex(), 0);
        EXPECT_TRUE(dialog.CurrentChart->isChecked());
        EXPECT_EQ(dialog.Label6->text(), "xxx.BMP");
        EXPECT_FALSE(dialog.Label5->isVisible());
        dialog.FilterComboBox1->setCurrentIndex(1);
        // The change handler is called directly, so the test does not depend on which signal of
        // the combo box runs it.
        dialog.FilterComboBox1Change();
        dialog.AllCharts->click();
        dialog.selectFolder(dir.path());
        EXPECT_TRUE(dialog.Label5->isVisible());
        EXPECT_FALSE(dialog.Label2->isVisible());

        // The listed files: a.png and b.PNG, neither c.bmp nor the folder.
        QFileSystemModel *files = dialog.fileModel();
        const QModelIndex root = files->index(dir.path());
        // QFileSystemModel reads folders in the background, so the rows appear some time after the
        // folder is selected. The check retries for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(root), 2, 5000);
        QStringList listed;
        for (int r = 0; r < files->rowCount(root); ++r)
            listed << files->fileName(files->index(r, 0, root));
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"a.png", "b.PNG"}));

        dialog.Prefix->setText(QStringLiteral(" fig.png "));
        dialog.BitBtn2Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const ExportChoice choice = dialog.choice();
        EXPECT_EQ(choice.name, "fig");
        EXPECT_EQ(choice.folder, dir.path());
        EXPECT_EQ(choice.formatIndex, 1);
        EXPECT_FALSE(choice.currentOnly);
    }
    {
        // The second opening of the run shows what the first chose.
        TExportChartDlg dialog;
        dialog.show();
        EXPECT_EQ(dialog.FilterComboBox1->currentIndex(), 1);
        EXPECT_TRUE(dialog.AllCharts->isChecked());
        EXPECT_EQ(dialog.Label6->text(), "xxx.PNG");
        EXPECT_TRUE(dialog.Label5->isVisible());
        EXPECT_EQ(dialog.selectedFolder(), dir.path());

        // Cancel keeps the folder but remembers the format and the choice.
        dialog.FilterComboBox1->setCurrentIndex(7);
        dialog.FilterComboBox1Change();
        dialog.CurrentChart->click();
        dialog.selectFolder(start);
        dialog.reject();
    }
    EXPECT_EQ(TExportChartDlg::ExportFolder, dir.path());
    EXPECT_EQ(TExportChartDlg::ExportFormatIndex, 7);
    EXPECT_EQ(TExportChartDlg::ExportExtension, ".XML");
    EXPECT_TRUE(TExportChartDlg::ExportCurrentOnly);

    // An unusable name is refused and the dialog stays open.
    TExportChartDlg dialog;
    dialog.show();
    // The name is empty once trimmed. It is refused because the cancelled dialog left the choice
    // on the current chart; with all charts an empty prefix would be accepted.
    dialog.Prefix->setText(QStringLiteral("  "));
    dialog.BitBtn2Click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(errorTexts().contains("Invalid name"));
}

TEST(PngPictures, LoadAndSaveReportThroughTheirResult)
{
    QTemporaryDir dir;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // A failed load must leave the caller's picture alone. The white fill makes any change
    // visible.
    EXPECT_FALSE(LoadPngPicture(dir.filePath(QStringLiteral("missing.png")), picture));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));

    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(255, 0, 0));
    const QString file = dir.filePath(QStringLiteral("p.png"));
    // The colour given becomes transparent wherever it occurs: both red pixels read back with
    // alpha 0, and the green one between them stays opaque.
    ASSERT_TRUE(SaveBitmapAsPng(file, image, QColor(255, 0, 0)));
    QImage back;
    ASSERT_TRUE(LoadPngPicture(file, back));
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(back.pixel(1, 0)), 255);
    EXPECT_EQ(qAlpha(back.pixel(2, 0)), 0);

    ASSERT_TRUE(SaveBitmapAsPng(file, image, QColor()));  // "none": opaque
    ASSERT_TRUE(LoadPngPicture(file, back));
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 255);
    // A missing folder is not created: the save returns false.
    EXPECT_FALSE(SaveBitmapAsPng(dir.filePath(QStringLiteral("no/such/folder/p.png")), image, QColor()));
}
