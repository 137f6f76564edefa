// The chart window's chart commands through their dialogs: what OK stores,
// what Cancel keeps, and what the dialogs show by kind.
#include "chart_window_fixture.h"
#include "sample_pages.h"

#include "chartbook/chart_prefs_form.h"
#include "core/settings_text.h"
#include "ui/charts/chart_dialogs.h"
#include "ui/charts/chart_renderer.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/gr_preferences.h"
#include "ui/charts/test_gr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

// Runs each test against a real chart window whose dialogs are answered by a callback instead of a
// user. A test adds sample pages with add(), installs its callback with answer(), then calls the
// window's command; the callback works the controls, and its return value stands for OK (true) or
// Cancel (false).
class ChartDialogsTest : public ChartWindowFixture
{
protected:
    void SetUp() override
    {
        ChartWindowFixture::SetUp();
        TestGr = window.get();
        window->resize(800, 600);
    }
    void TearDown() override
    {
        // The window goes first, while TestGr and the base fixture's state still stand; TestGr is
        // a plain pointer to it and must be cleared before the next test.
        window.reset();
        TestGr = nullptr;
        ChartWindowFixture::TearDown();
    }
    GraphPage &add(int kind)
    {
        // The sample travels through TempGPage into the book and is then shown. The reference
        // returned is the book's current page, so a test sees what the commands store there, not
        // the sample it started from.
        window->TempGPage = samplePage(kind);
        window->AddGpage();
        window->ShowGpage();
        return *book.AGpage();
    }
    // The next dialog is answered by `answer`, which returns OK or Cancel.
    template <class Dialog>
    void answer(std::function<bool(Dialog &)> fill)
    {
        // `fill` is captured by copy because the parameter is gone when the command runs. The
        // callback stays installed until the next answer(). A dialog of another class fails the
        // test and counts as Cancel, so `fill` never gets a null dialog.
        window->runDialog = [fill](QDialog &d) {
            auto *dialog = dynamic_cast<Dialog *>(&d);
            EXPECT_NE(dialog, nullptr);
            return dialog && fill(*dialog);
        };
    }
};

} // namespace

TEST_F(ChartDialogsTest, CommandsDoNothingOnAnEmptyBook)
{
    bool asked = false;
    // The assignment also yields true, so a dialog that did appear would be both noticed and
    // accepted, and whatever its OK stored could show in book.Modified too.
    window->runDialog = [&asked](QDialog &) { return asked = true; };
    window->Labels1Click();
    window->Legend1Click();
    window->Axis1Click();
    window->ChangeSpecific();
    window->RotateButtonClick();
    window->ChartOrderClick();
    window->Button3DClick();
    window->ShowDataValues1Click();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(book.Modified);
}

TEST_F(ChartDialogsTest, TitlesStoreAxisLinesWithCrAndTheListText)
{
    GraphPage &page = add(5);
    // Cleared after add(), so that the flag checked below can come only from the dialog's OK.
    book.Modified = false;
    answer<TLabelDlg>([](TLabelDlg &d) {
        EXPECT_EQ(d.TopTitle->toPlainText(), "Chart of kind 5\nsecond line");
        d.TopTitle->setPlainText("New title\nmore");
        d.LeftTitle->setPlainText("Two\nlines");
        return true;
    });
    window->Labels1Click();
    EXPECT_TRUE(book.Modified);
    // The edit boxes use "\n", but the page keeps CR LF in the chart title and a lone CR in an
    // axis title. The chart list takes just the first line of the title.
    EXPECT_EQ(page.GLabels[2], "New title\r\nmore");
    EXPECT_EQ(page.GLabels[0], "Two\rlines");
    EXPECT_EQ(book.ListGraph().at(0), "New title");
    EXPECT_EQ(window->ListGraph->item(0)->text(), "New title");
    EXPECT_EQ(window->ListGraph->currentRow(), 0);
    // The chart shows the axis title on one line.
    EXPECT_EQ(window->Chart1->report().axis("left")->title, "Two lines");

    // Cancel changes nothing.
    answer<TLabelDlg>([](TLabelDlg &d) {
        d.TopTitle->setPlainText("Dropped");
        return false;
    });
    window->Labels1Click();
    EXPECT_EQ(page.GLabels[2], "New title\r\nmore");
}

TEST_F(ChartDialogsTest, LegendPagesPreviewAndStoring)
{
    GraphPage &page = add(3);
    // Starting on the right at 35 makes both effects of choosing Top visible: the new location and
    // the position going back to 0.
    page.ToolPos = kLegendRight;
    page.LegendTopPos = 35;
    window->ShowGpage();
    answer<TLegendDlg>([this, &page](TLegendDlg &d) {
        EXPECT_EQ(d.Pages->count(), 2);
        EXPECT_EQ(d.LabelType->count(), 8);
        d.Location_Top->setChecked(true);
        EXPECT_EQ(d.TopPos->value(), 0);
        d.NbDec->setValue(2);
        d.LabelType->setCurrentIndex(1);
        // The chart shows the change at once; the page keeps its record.
        EXPECT_NE(window->Chart1->page(), &page);
        // The dialog is still open here, so the record must hold the old location; the new one
        // arrives only with OK, where it is stored as 2.
        EXPECT_EQ(page.ToolPos, kLegendRight);
        return true;
    });
    window->Legend1Click();
    EXPECT_EQ(page.ToolPos, 2);
    EXPECT_EQ(page.LegendTopPos, 0);
    EXPECT_EQ(page.MarksNbDec, 2);
    EXPECT_EQ(page.ShowDataPoint, 1);
    // After OK the chart must draw the book's own page again, not the separate one used for the
    // preview.
    EXPECT_EQ(window->Chart1->page(), &page);

    // A pie shows the legend page only; a line chart the data labels only.
    add(1);
    answer<TLegendDlg>([](TLegendDlg &d) {
        EXPECT_EQ(d.Pages->count(), 1);
        EXPECT_EQ(d.Pages->tabText(0), "Legend");
        return false;
    });
    window->Legend1Click();
    add(18);
    answer<TLegendDlg>([](TLegendDlg &d) {
        EXPECT_EQ(d.Pages->count(), 1);
        EXPECT_EQ(d.Pages->tabText(0), "Data Labels");
        // The bar chart's list above had 8 entries, 0 to 7, so index 8 is an entry that this kind
        // adds.
        EXPECT_EQ(d.LabelType->itemText(8), "X value");
        return false;
    });
    window->Legend1Click();
}

TEST_F(ChartDialogsTest, AxisDialogPagesAndStoring)
{
    GraphPage &histogram = add(2);
    answer<TAxisDlg3>([](TAxisDlg3 &d) {
        EXPECT_EQ(d.Pages->count(), 2);
        // The trailing blank is part of the caption.
        EXPECT_EQ(d.Bottom.gridStyle->itemText(2), "Dotted line ");
        EXPECT_FALSE(d.Left.log->isEnabled());
        d.Bottom.min->setText("-1");
        d.Bottom.max->setText("6");
        // Text that is no number in the gap box must not stop OK from storing the two limits.
        d.Bottom.gap->setText("abc");
        return true;
    });
    window->Axis1Click();
    EXPECT_DOUBLE_EQ(histogram.GXmin, -1);
    EXPECT_DOUBLE_EQ(histogram.GXMax, 6);
    EXPECT_TRUE(book.Modified);

    add(22);
    answer<TAxisDlg3>([](TAxisDlg3 &d) {
        EXPECT_EQ(d.Pages->count(), 1);
        EXPECT_EQ(d.Pages->tabText(0), "Bottom Axis");
        return false;
    });
    window->Axis1Click();
    add(3);
    answer<TAxisDlg3>([](TAxisDlg3 &d) {
        EXPECT_EQ(d.Pages->count(), 1);
        EXPECT_EQ(d.Pages->tabText(0), "Left Axis");
        // With a single page left, the left axis has index 0 and must be the page in front.
        EXPECT_EQ(d.Pages->currentIndex(), 0);
        return false;
    });
    window->Axis1Click();
}

TEST_F(ChartDialogsTest, SpecificOptionsOkAndCancel)
{
    GraphPage &page = add(2);
    answer<THistogramDlg>([](THistogramDlg &d) {
        // The dialog is shared by the charts with specific options, so a histogram must show the
        // label for the number of bars and hide the combo box it has no use for.
        EXPECT_FALSE(d.Label1->isHidden());
        EXPECT_EQ(d.Label1->text(), "Number of bars:");
        EXPECT_TRUE(d.ComboBox1->isHidden());
        EXPECT_EQ(d.Spin1->minimum(), 1);
        d.Spin1->setValue(10);
        return true;
    });
    window->ChangeSpecific();
    EXPECT_EQ(page.GnbY, 10);
    EXPECT_DOUBLE_EQ(page.GXGap, 0.5);  // (5 - 0) / 10
    answer<THistogramDlg>([](THistogramDlg &d) {
        d.Spin1->setValue(3);
        return false;
    });
    window->ChangeSpecific();
    EXPECT_EQ(page.GnbY, 10);
    // Cancel must also put the chart back on the book's page, besides leaving the bar count at 10.
    EXPECT_EQ(window->Chart1->page(), &page);
}

TEST_F(ChartDialogsTest, ThreeDOkCancelAndShadow)
{
    GraphPage &page = add(3);
    // A flat page without shadow is the starting point, so whatever is set afterwards comes from
    // the dialog.
    page.setOptionBit(k3DBit, false);
    page.Shadow = 0;
    book.Modified = false;
    answer<TChange3DDlg>([](TChange3DDlg &d) {
        EXPECT_FALSE(d.IsFull3D->isEnabled());
        EXPECT_FALSE(d.Depth3D->isEnabled());
        d.Is3D->setChecked(true);
        d.IsFull3D->setChecked(false);
        EXPECT_TRUE(d.Rotation->isEnabled());
        d.Rotation->setValue(350);
        d.Elevation->setValue(20);
        const QSize size = d.Image1->pixmap().size();
        // The drag runs from the lower left corner across the full width and up half the height.
        // The expected angles are 100 and 50 above those just set: 350 + 100 = 450 wraps past 360
        // to 90, and 20 + 50 = 70.
        d.dragPicture(QPoint(0, size.height()), QPoint(size.width(), size.height() / 2));
        EXPECT_EQ(d.Rotation->value(), 90);
        EXPECT_EQ(d.Elevation->value(), 70);
        d.IsShadow->setChecked(true);
        return false;
    });
    window->RotateButtonClick();
    // Cancel drops the view but keeps the shadow.
    EXPECT_FALSE(page.optionBit(k3DBit));
    // The shadow outlives Cancel, yet it does not mark the book as modified.
    EXPECT_EQ(page.Shadow, 1);
    EXPECT_FALSE(book.Modified);

    answer<TChange3DDlg>([](TChange3DDlg &d) {
        d.Is3D->setChecked(true);
        d.IsFull3D->setChecked(true);
        // Full 3-D swaps the controls: depth becomes available, while rotation is disabled and the
        // picture for dragging is hidden. On OK the oblique view bit stays clear.
        EXPECT_TRUE(d.Depth3D->isEnabled());
        EXPECT_FALSE(d.Rotation->isEnabled());
        EXPECT_TRUE(d.Image1->isHidden());
        d.Depth3D->setValue(40);
        return true;
    });
    window->RotateButtonClick();
    EXPECT_TRUE(page.optionBit(k3DBit));
    EXPECT_FALSE(page.optionBit(kObliqueViewBit));
    EXPECT_EQ(page.Depth3D, 40);
    EXPECT_TRUE(book.Modified);

    // The 3-D button toggles the view back.
    window->Button3DClick();
    // Both the stored bit and the drawn chart are checked, as the button has to change the record
    // and redraw.
    EXPECT_FALSE(page.optionBit(k3DBit));
    EXPECT_FALSE(window->Chart1->report().view3D);
}

TEST_F(ChartDialogsTest, ThreeDPictureKeepsPureBlue)
{
    const QImage image = ThreeDPicture(QColor(200, 100, 50));
    // One pixel is enough: had the tint been applied to pure blue as well, no pixel of exactly (0,
    // 0, 255) would be left.
    bool blue = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue = blue || image.pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_TRUE(blue);
    // Grey became the tint's hue: more red than blue.
    const QColor corner = image.pixelColor(0, 0);
    // A grey pixel has equal red and blue, so a strict difference shows that the tint was applied.
    EXPECT_GT(corner.red(), corner.blue());
}

TEST_F(ChartDialogsTest, ChartOrderMovesStandAfterCancel)
{
    add(3);
    add(5);
    add(12);
    // Page numbers count from 1, while the rows of the list count from 0.
    book.setCurrentGpage(1);
    book.Modified = false;
    answer<TChartOrderDialog>([](TChartOrderDialog &d) {
        // Moving down with no row chosen, and up from the first row, must leave the order alone.
        // The kinds then go from 3, 5, 12 to 5, 3, 12 by the down button, and to 12, 5, 3 by
        // dragging row 2 to row 0.
        d.DownButtonClick();  // nothing chosen
        d.ListOfCharts->setCurrentRow(0);
        d.UpButtonClick();    // the first cannot go up
        d.DownButtonClick();
        EXPECT_EQ(d.ListOfCharts->currentRow(), 1);
        d.dragTitle(2, 0);
        EXPECT_EQ(d.ListOfCharts->item(0)->text(), "Chart of kind 12");
        // Cancel is returned on purpose: the moves act on the book at once, so the new order
        // stands and the book counts as modified.
        return false;
    });
    window->ChartOrderClick();
    EXPECT_EQ(book.ListGraph(),
              QStringList({"Chart of kind 12", "Chart of kind 5", "Chart of kind 3"}));
    EXPECT_EQ(book.page(3)->GraphType, 3);
    EXPECT_TRUE(book.Modified);
    EXPECT_EQ(window->ListGraph->item(0)->text(), "Chart of kind 12");
}

TEST_F(ChartDialogsTest, DataLabelsAndThePopupMenu)
{
    GraphPage &page = add(3);
    page.ShowDataPoint = 3;
    window->ShowDataValues1Click();
    EXPECT_EQ(page.ShowDataPoint, 0);
    window->ShowDataValues1Click();
    // The command is a toggle without memory: label type 3 went to 0, and switching on again gives
    // 255, not 3.
    EXPECT_EQ(page.ShowDataPoint, 255);

    // The expected state of the menu entries for one kind of chart; `zoom` covers both zooming in
    // and resetting.
    struct Case
    {
        int kind;
        bool axis, specific, view3D, zoom;
    };
    for (const Case &c : {Case{1, false, true, true, false}, Case{2, true, true, false, true},
                          Case{3, true, true, true, true}, Case{5, true, false, true, true},
                          Case{8, true, true, false, false}, Case{19, true, true, false, true}}) {
        // The added page becomes the current one, so the menu built next is the one for this kind.
        add(c.kind);
        std::unique_ptr<QMenu> menu(window->buildPopupMenu(window.get()));
        const auto enabled = [&menu](const char *name) {
            auto *a = menu->findChild<QAction *>(QLatin1String(name));
            return a && a->isEnabled();
        };
        EXPECT_EQ(enabled("Axis1"), c.axis) << c.kind;
        EXPECT_EQ(enabled("Specific1"), c.specific) << c.kind;
        EXPECT_EQ(enabled("View3D1"), c.view3D) << c.kind;
        EXPECT_EQ(enabled("ZoomIn1"), c.zoom) << c.kind;
        EXPECT_EQ(enabled("ZoomReset1"), c.zoom) << c.kind;
        QAction *labels = menu->findChild<QAction *>(QStringLiteral("ShowDataValues1"));
        ASSERT_NE(labels, nullptr);
        // The entry is hidden but still among the menu's actions, which is why "&Data Labels"
        // appears in the captions below.
        EXPECT_FALSE(labels->isVisible());
        QStringList captions;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                captions << a->text();
        // The captions are the same for each kind tried: entries that do not apply are disabled,
        // not left out.
        EXPECT_EQ(captions, QStringList({"&Copy as", "&Erase current graph", "&Titles...", "&Axis...",
                                         "&Legend && Labels...", "&Data Labels", "&3D view...",
                                         "&Specific options.....", "&Global options....", "&Zoom in",
                                         "Zoom reset", "Reorder chart..."}))
            << c.kind;
    }
}

TEST_F(ChartDialogsTest, PreferencesFirstOkAndTheTrendPen)
{
    TGrPreferences prefs;
    GrPreferences = &prefs;
    GraphPage &page = add(12);
    page.Option2 = 0;
    answer<TGrPreferences>([](TGrPreferences &d) {
        EXPECT_EQ(d.Pages->currentIndex(), 0);
        d.LineTypes[TrendLine]->setCurrentIndex(1);  // Dashed
        EXPECT_TRUE(d.LineWidths[TrendLine]->isHidden());
        EXPECT_FALSE(d.LineWidths[SmoothLine]->isHidden());
        // No button is pressed here, so the callback accepts the dialog itself and passes the
        // result on as OK.
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    window->Preferences1Click();
    // `prefs` is a local object, so the global pointer must be cleared before the test ends.
    GrPreferences = nullptr;
    EXPECT_EQ(IniReadText(settings.ini(), kChartPrefsSection, "TrendType"), "Dashed");
    // This colour was not touched above; OK writes it too.
    EXPECT_EQ(IniReadText(settings.ini(), kChartPrefsSection, "SerieColor1"), "$00A36645");
    // All nine item fonts are written, the chart's own where none was chosen.
    for (int n = 0; n < ChartFontItemCount; ++n)
        EXPECT_FALSE(IniReadText(settings.ini(), kChartPrefsSection, QStringLiteral("GFont%1").arg(n)).isEmpty()) << n;
    EXPECT_TRUE(IniReadText(settings.ini(), kChartPrefsSection, "GFont2").contains(" Bold "));
    const auto curves = window->Chart1->report().overlaysOf(QStringLiteral("curve"));
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(curves.empty());
    EXPECT_EQ(curves.front()->penStyle, Qt::DashLine);
    // The trend line's width box is hidden, so this width does not come from a choice in the
    // dialog; only the dash style does.
    EXPECT_EQ(curves.front()->penWidth, 2);
}

TEST_F(ChartDialogsTest, AFontChangeWritesItsKeyAtOnce)
{
    TGrPreferences prefs;
    add(3);
    // The row comes first, because the size box acts on the item chosen in the list. Neither
    // accept() nor a command follows, so the key in the settings file must come from the change
    // itself.
    prefs.FontList->setCurrentRow(LegendFont);
    prefs.ItemFontSIze->setValue(14);
    EXPECT_EQ(window->Preferences().fonts[LegendFont]->font.pointSize(), 14);
    EXPECT_TRUE(IniReadText(settings.ini(), kChartPrefsSection, "GFont7").contains(" 14"));
}

TEST(ChartRendererExtras, LegendSwatchShareAndFramedLabels)
{
    ScopedSettingsFile settings;
    const ChartPreferences prefs = ReadChartPreferences();
    GraphPage bars = samplePage(3);
    bars.setOptionBit(kLegendBit, true);
    ChartReport report;
    RenderPageImage(bars, prefs, QSize(640, 480), &report);
    EXPECT_EQ(report.legendSymbolPercent, 25);  // longest name "North", "South": 100 div 5 + 5
    // Ten characters now make this the longest name, so the symbol's share shrinks from 25 to 15.
    bars.GLabels[4] = "Ten chars!";
    RenderPageImage(bars, prefs, QSize(640, 480), &report);
    EXPECT_EQ(report.legendSymbolPercent, 15);  // 100 div 10 + 5
    bars.setOptionBit(kLegendBit, false);
    RenderPageImage(bars, prefs, QSize(640, 480), &report);
    // The report is reused, so drawing without a legend must reset the share and not leave the 15
    // from before.
    EXPECT_EQ(report.legendSymbolPercent, 0);

    // Data labels of several series of bars are framed; others are not.
    for (int kind : {7, 3}) {
        GraphPage page = samplePage(kind);
        page.ShowDataPoint = 1;
        RenderPageImage(page, prefs, QSize(640, 480), &report);
        const auto labels = report.overlaysOf(QStringLiteral("label"));
        ASSERT_FALSE(labels.empty()) << kind;
        EXPECT_EQ(labels.front()->framed, kind == 7) << kind;
    }
}

TEST(ChartRendererExtras, BackToBackHistogramsNameTheirAxesAndGroups)
{
    ScopedSettingsFile settings;
    GraphPage page = samplePage(21);
    // Entry 0 titles both bottom axes and entry 3 the left one; entries 4 and 5 name the two
    // groups, each above its own half.
    page.GLabels = {"Frequency", "G", "Dual histogram of SCORE by G", "SCORE", "Control", "Treated"};
    ChartReport r;
    RenderPageImage(page, ReadChartPreferences(), QSize(640, 480), &r);
    EXPECT_EQ(r.axis("bottom", 0)->title, "Frequency");
    EXPECT_EQ(r.axis("bottom", 1)->title, "Frequency");
    EXPECT_EQ(r.axis("left", 1)->title, "SCORE");
    EXPECT_EQ(r.axis("top", 0)->title, "Control");
    EXPECT_EQ(r.axis("top", 1)->title, "Treated");
    EXPECT_TRUE(r.axis("top", 0)->visible);
}

TEST_F(ChartDialogsTest, CtrlNAndCtrlPPage)
{
    add(3);
    add(5);
    // add() leaves the last page current, so the test goes back to page 1 to give Ctrl+N a next
    // page.
    book.setCurrentGpage(1);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(book.CurrentGpage(), 2);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(book.CurrentGpage(), 1);
}

TEST_F(ChartDialogsTest, ListShowsWholeNamesAsTooltips)
{
    GraphPage &page = add(3);
    (void)page;
    // Only the book is told of the new name; the window's list must follow by itself, tooltip
    // included.
    book.RenameListItem(0, "Mean and standard deviation of SCORE by GROUP");
    EXPECT_EQ(window->ListGraph->item(0)->toolTip(), "Mean and standard deviation of SCORE by GROUP");
}
