// The Qt side of the interaction service: notices, the page description
// editor and the grid text the side database stores.
#include "widgets/qt_interaction.h"

#include "core/interaction.h"
#include "widgets/edit_desc_dlg.h"
#include "widgets/flash_dlg.h"
#include "widgets/grid_tsv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Publishes a notice window and a description editor through the globals FlashDlg and EditDescDlg,
// so that calls on the Qt adapter end up in dialogs the test can inspect.
class QtInteractionTest : public ::testing::Test
{
protected:
    // The fixture owns both dialogs, new for each test; the globals only borrow them and are
    // cleared in TearDown before the dialogs are destroyed.
    std::unique_ptr<TFlashDlg> flash = std::make_unique<TFlashDlg>();
    std::unique_ptr<TEditDescDlg> editDesc = std::make_unique<TEditDescDlg>();
    InteractionAdapter *qt = qtInteractionAdapter();

    void SetUp() override
    {
        FlashDlg = flash.get();
        EditDescDlg = editDesc.get();
    }
    void TearDown() override
    {
        FlashDlg = nullptr;
        EditDescDlg = nullptr;
        // The service is a single instance for the whole program, so a mode or adapter left behind
        // would reach the next test.
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
        InteractionService::instance().setScreenAdapter(nullptr);
    }
};

TEST_F(QtInteractionTest, NoticesShowAndGoAway)
{
    qt->showNotice("Saved!", 500);
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->Panel1->text(), "Saved!");
    EXPECT_EQ(flash->Timer1->interval(), 500);
    // Waits 200 ms longer than the notice lasts. qWait keeps the event loop running, without which
    // the timer could not fire.
    QTest::qWait(700);
    EXPECT_FALSE(flash->isVisible());
}

TEST_F(QtInteractionTest, TheDescriptionEditorReplacesTheTextsOnlyOnOk)
{
    // The dialog shows only on a screen: the service must count as one.
    InteractionService::instance().setScreenAdapter(qt);
    InteractionService::instance().setMode(InteractionService::Mode::Interactive);
    QString title = "Given", description = "given";
    // editPageDescription returns only when the dialog is closed, so the answer is queued
    // beforehand and runs while the dialog is open.
    QTimer::singleShot(0, [this] {
        editDesc->Title->setText("Edited");
        editDesc->Description->setPlainText("new text");
        editDesc->OkButton->click();
    });
    EXPECT_TRUE(qt->editPageDescription(title, description));
    EXPECT_EQ(title, "Edited");
    EXPECT_EQ(description, "new text");

    // Closing the window keeps the texts.
    QTimer::singleShot(0, [this] { editDesc->reject(); });
    title = "Kept";
    EXPECT_FALSE(qt->editPageDescription(title, description));
    EXPECT_EQ(title, "Kept");

    // Without a screen nothing is shown.
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    // Asks the service and not the adapter directly: the adapter is still set, but the mode makes
    // the service return false.
    EXPECT_FALSE(InteractionService::instance().editPageDescription(title, description));
    EXPECT_FALSE(editDesc->isVisible());
}

TEST_F(QtInteractionTest, SmallWindowsHaveTheirLayout)
{
    EXPECT_EQ(editDesc->windowTitle(), " ");
    EXPECT_EQ(editDesc->minimumSize(), QSize(400, 240));
    EXPECT_EQ(editDesc->findChildren<QPushButton *>().size(), 1);
    EXPECT_TRUE(editDesc->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(flash->size(), QSize(223, 41));
    EXPECT_TRUE(flash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flash->Panel1->font().bold());
    flash->Execute("Hi", 20);
    EXPECT_TRUE(flash->isVisible());
    // The notice is set for 20 ms; the longer wait leaves room for a slow machine.
    QTest::qWait(200);
    EXPECT_FALSE(flash->isVisible());
}

TEST(GridTsv, HiddenColumnsAreLeftOutAndStayHidden)
{
    QTableWidget grid(2, 3);
    grid.setHorizontalHeaderLabels({"A", "B", "C"});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(r).arg(c)));
    // A tab inside a cell would split it into two columns, so it has to come out as a blank.
    grid.item(1, 2)->setText("x\ty");
    grid.setColumnHidden(1, true);
    // Column B is missing from the header and from both rows, and each row ends with CR LF, the
    // last one too.
    EXPECT_EQ(GridToTsv(&grid), "A\tC\r\n00\t02\r\n10\tx y\r\n");
    EXPECT_TRUE(grid.isColumnHidden(1));
    // A null grid is allowed and gives empty text.
    EXPECT_EQ(GridToTsv(nullptr), QByteArray());
}

} // namespace
