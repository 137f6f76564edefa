// The zoomable picture control and the data editor's picture pane:
// loading picture files into cases, showing each case's picture, zooming.
#include "core/interaction.h"
#include "core/project_state.h"
#include "data/dm.h"
#include "data/picture_cells.h"
#include "data/structure_file.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/image_zoom.h"
#include "ui/data/picture_view.h"

#include "opening_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>

namespace {

// Builds solid-colour pictures of known size, so sizes and single pixels can be checked exactly.
// The geometry test calls the scaling functions alone; ImageZoomTest then grabs what the control
// paints and reads back its zoom and offset. PicturePaneTest works on a whole data form: a picture
// file is loaded into the selected case, the cell keeps a reference text, and the side database
// holds the picture under the key parsed from it. These pane tests share the globals DM,
// TheDataSet() and DataAccessRights, so set-up and tear-down order matters.
QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// ---- The control --------------------------------------------------------------

TEST(ImageZoomGeometry, ScaleInfoRoundsAndChoosesItsScrollBars)
{
    EXPECT_EQ(ZoomMulDiv(105, 100, 200), 53);  // 52.5 away from zero
    EXPECT_EQ(ZoomMulDiv(-105, 100, 200), -53);
    TTypeScrollbar kind = tsBoth;
    // 50 × 50 in 100 × 100 at 100 %: drawn whole, no scroll bars.
    TScaleInfo s = ComputeScaleInfo(QSize(100, 100), QSize(50, 50), 100, QPoint(0, 0), kind);
    // The scroll bar kind is an output: it went in as tsBoth and comes back as tsNone.
    EXPECT_EQ(kind, tsNone);
    EXPECT_EQ(s.DstSize, QSize(50, 50));
    EXPECT_EQ(s.SrcSize, QSize(50, 50));
    // W 105 at 200 %: 52.5 source pixels round to 53.
    s = ComputeScaleInfo(QSize(105, 105), QSize(400, 400), 200, QPoint(0, 0), kind);
    EXPECT_EQ(s.SrcSize.width(), 53);
    EXPECT_EQ(kind, tsBoth);
    // 400 × 200 in 100 × 100 at 100 %: both directions scroll.
    s = ComputeScaleInfo(QSize(100, 100), QSize(400, 200), 100, QPoint(350, 0), kind);
    EXPECT_EQ(kind, tsBoth);
    // The offset plus the visible part may not pass the picture's edge: 400 wide with 100 visible
    // leaves 300 as the largest x.
    EXPECT_EQ(ClampZoomOffset(QPoint(350, 0), QSize(400, 200), s.SrcSize), QPoint(300, 0));
    EXPECT_EQ(ClampZoomOffset(QPoint(-4, -9), QSize(400, 200), s.SrcSize), QPoint(0, 0));
}

class ImageZoomTest : public ::testing::Test
{
protected:
    TImageZoom zoom;
    void SetUp() override
    {
        // The expected numbers below, such as 25 % and offset 300, follow from this 100 × 100
        // size.
        zoom.resize(100, 100);
        zoom.show();
    }
};

TEST_F(ImageZoomTest, ASmallPictureSitsTopLeftOnWhite)
{
    zoom.SetPicture(solid(50, 50, Qt::red));
    const QImage shot = zoom.viewport()->grab().toImage();
    EXPECT_EQ(zoom.ScaleInfo().DstSize, QSize(50, 50));
    EXPECT_EQ(zoom.ScrollKind(), tsNone);
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(49, 49), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(75, 20), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(20, 75), QColor(Qt::white));

    // An empty picture paints white.
    zoom.SetPicture(QImage());
    EXPECT_EQ(zoom.viewport()->grab().toImage().pixelColor(10, 10), QColor(Qt::white));
    zoom.Fit();  // nothing to fit: the zoom stays
    EXPECT_EQ(zoom.Zoom(), 100);
}

TEST_F(ImageZoomTest, FitZoomAndOffsets)
{
    zoom.SetPicture(solid(400, 200, Qt::blue));
    zoom.Fit();
    // The tighter side decides: 100/400 gives 25 %, while 100/200 would give 50 % and cut off the
    // width.
    EXPECT_EQ(zoom.Zoom(), 25);
    EXPECT_TRUE(zoom.AutoFit());
    zoom.SetZoom(0);
    // Zero is raised to 1 %, the lowest zoom, and setting a zoom by hand ends the automatic fit.
    EXPECT_EQ(zoom.Zoom(), 1);
    EXPECT_FALSE(zoom.AutoFit());

    // Offsets are kept inside the picture, with or without scroll bars.
    zoom.SetZoom(100);
    zoom.SetZoomOffset(QPoint(350, 0));
    EXPECT_EQ(zoom.ZoomOffset(), QPoint(300, 0));
    zoom.SetScrollBar(true);
    zoom.SetZoomOffset(QPoint(0, 0));
    // A page on the horizontal bar moves by half the client width.
    const int half = zoom.viewport()->width() / 2;
    zoom.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(zoom.ZoomOffset().x(), half);
    zoom.SetZoomOffset(QPoint(350, 0));
    // The limit is computed from the current SrcSize instead of a fixed 300, since the bars may
    // have changed the visible width.
    EXPECT_EQ(zoom.ZoomOffset().x(), 400 - zoom.ScaleInfo().SrcSize.width());
}

// ---- The pane -----------------------------------------------------------------

class PicturePaneTest : public OpenedDataTest
{
protected:
    TDataForm *form = nullptr;
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        OpenedDataTest::SetUp();
        dm = std::make_unique<TDM>();
        // The global must point to the data module before the survey is opened and the form is
        // built.
        DM = dm.get();
        openSurvey();
        form = new TDataForm;
        form->resize(800, 600);
        form->show();
        TheDataSet().ReOpenDataFile();
        // Boxes shown during set-up are dropped, so a test counts its own messages only.
        InteractionService::instance().clearShownBoxes();
    }
    void TearDown() override
    {
        // The form goes first, while the data set and DM still exist. DM is cleared before its
        // object is destroyed, so the global never dangles.
        delete form;
        DataAccessRights = AccessRights{};
        FullAccess = false;
        TheDataSet().CloseDataFile();
        DM = nullptr;
        dm.reset();
        OpenedDataTest::TearDown();
    }
    static int field(const char *name) { return TheDataSet().Table1.fieldIndex(name); }
    void select(const char *name, int row)
    {
        form->DataGrid->setCurrentIndex(form->GridModel()->index(row, field(name)));
    }
    // Reads the stored bytes straight from the table, not from the form. Record numbers start at 1
    // and grid rows at 0, so row 0 goes with cell(1).
    QString cell(std::uint32_t recno) { return QString::fromStdString(TheDataSet().Table1.getBytesAt(recno, field("PIC"))); }
    QString pictureFile(const QString &name, QImage image, const char *format)
    {
        const QString path = folder + name;
        image.save(path, format);
        return path;
    }
};

TEST_F(PicturePaneTest, LoadedPicturesFollowTheirCasesAndZoom)
{
    select("PIC", 0);
    ASSERT_TRUE(form->PicturePaneActive);
    // The fixture's reference has no picture yet.
    EXPECT_EQ(form->TheImage->Message(), kGraphicNotFound);

    ASSERT_TRUE(form->LoadPictureFile(pictureFile("one.bmp", solid(30, 20, Qt::red), "BMP")));
    const PictureReference first = ParsePictureReference(cell(1));
    ASSERT_EQ(first.kind, PictureReferenceKind::Valid);
    EXPECT_TRUE(cell(1).endsWith("\t\t"));
    EXPECT_EQ(form->TheImage->size(), QSize(30, 20));

    select("PIC", 1);
    ASSERT_TRUE(form->LoadPictureFile(pictureFile("two.png", solid(13, 15, Qt::blue), "PNG")));
    // The picture type is recorded with the stored picture and looked up through the key in the
    // cell, so this also proves that the second case's reference leads to its own entry.
    EXPECT_EQ(DM->Database().pictureByKey(ParsePictureReference(cell(2)).key)->type, sidedb::PngAsBitmapPicture);

    // Scrolling back shows each case's own picture.
    select("PIC", 0);
    EXPECT_EQ(form->TheImage->Image().size(), QSize(30, 20));
    select("PIC", 1);
    EXPECT_EQ(form->TheImage->Image().size(), QSize(13, 15));

    // Zoom: 100 -> 90 -> ... halves to even on the sides.
    for (int i = 0; i < 5; ++i)
        form->ZoomOutClick();
    EXPECT_EQ(form->PictureZoomPercent, 50);
    // This rounding differs from ZoomMulDiv, which goes away from zero and would turn 6.5 into 7.
    EXPECT_EQ(form->TheImage->size(), QSize(6, 8));  // 6.5 -> 6, 7.5 -> 8
    form->FitImage->setChecked(true);
    form->FitImageClick();
    // Fitting may enlarge: 13 × 15 is smaller than the pane. The exact percentage depends on the
    // pane's size, so just the lower bound is checked.
    EXPECT_GT(form->PictureZoomPercent, 100);
    form->ZoomInClick();
    EXPECT_FALSE(form->FitImage->isChecked());
}

TEST_F(PicturePaneTest, RefusedFilesAndRightsLeaveCellAndPicturesAlone)
{
    select("PIC", 0);
    ASSERT_TRUE(form->LoadPictureFile(pictureFile("one.bmp", solid(30, 20, Qt::red), "BMP")));
    const QString before = cell(1);
    QFile text(folder + "x.jpg");
    text.open(QIODevice::WriteOnly);
    text.write("not a picture");
    // Closing flushes the text, so the loader finds a file that exists but holds no picture.
    text.close();
    InteractionService::instance().clearShownBoxes();
    EXPECT_FALSE(form->LoadPictureFile(folder + "x.jpg"));
    EXPECT_FALSE(form->LoadPictureFile(folder + "nothing.bmp"));
    DataAccessRights.ModifyData = false;
    // This file is a valid picture, so the missing right is the one reason left to refuse it.
    EXPECT_FALSE(form->LoadPictureFile(pictureFile("two.bmp", solid(5, 5, Qt::blue), "BMP")));
    // One message for each refusal: unreadable content, missing file, missing right.
    EXPECT_EQ(errorTexts().size(), 3);
    EXPECT_EQ(cell(1), before);
    // A refused load must not remove the picture the cell still refers to.
    EXPECT_TRUE(DM->Database().pictureKeyExists(ParsePictureReference(before).key));
    EXPECT_EQ(form->TheImage->Image().size(), QSize(30, 20));

    // A reference that is not a number empties the viewer.
    DataAccessRights.ModifyData = true;
    form->DBMemo3->setPlainText("IMG=abc");
    form->LoadMMFile();
    EXPECT_TRUE(form->TheImage->Image().isNull());
    // An invalid reference has its own message, distinct from kGraphicNotFound for a case without
    // a picture.
    EXPECT_EQ(form->TheImage->Message(), "Picture cannot be shown: the reference is not valid");
}

} // namespace
