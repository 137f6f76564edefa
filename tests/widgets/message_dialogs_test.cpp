/*
 * Opens the confirmation, message and progress dialogs and reads their widgets and results. None
 * is run modally: show() or ShowState makes them visible, and a simulated click sets the result at
 * once. The progress dialog reports its Stop button through the global StopRequested, which the
 * test has to reset itself.
 */
#include "widgets/confirme_dlg.h"
#include "widgets/custom_message_dlg.h"
#include "widgets/progress_dlg.h"
#include "core/shared_flags.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(ConfirmeDlg, ButtonsByTypeAndResults)
{
    // Type 2 offers Yes and No, type 3 adds Cancel, and type 4 adds All as well.
    for (int type : {2, 3, 4}) {
        TConfirmeDlg dlg;
        dlg.DlgType = type;
        dlg.Label1->setText("Delete?");
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Confirm");
        EXPECT_TRUE(dlg.YesBtn->isVisible());
        EXPECT_TRUE(dlg.NoBtn->isVisible());
        EXPECT_EQ(dlg.CancelBtn->isVisible(), type >= 3);
        EXPECT_EQ(dlg.AllBtn->isVisible(), type == 4);
        EXPECT_TRUE(dlg.YesBtn->isDefault());
        dlg.NoBtn->click();
        EXPECT_EQ(dlg.result(), mrNo);
    }
    TConfirmeDlg dlg;
    dlg.show();
    dlg.AllBtn->click();
    EXPECT_EQ(dlg.result(), mrAll);
    dlg.show();
    // Leaving the dialog without a button counts as Cancel.
    dlg.reject();
    EXPECT_EQ(dlg.result(), mrCancel);
}

TEST(CustomMessageDlg, SizesItselfToTheText)
{
    TCustomMessageDlg shortBox;
    shortBox.SetMessage("Done.", "", false);
    // This box is not shown, so isVisible would be false for all its parts; isVisibleTo tells what
    // would appear once it is.
    EXPECT_TRUE(shortBox.Label1->isVisibleTo(&shortBox));
    EXPECT_FALSE(shortBox.Memo1->isVisibleTo(&shortBox));
    EXPECT_EQ(shortBox.width(), 200);  // a short line still gets a box 200 pixels wide
    EXPECT_TRUE(shortBox.OkBtn->isVisibleTo(&shortBox));
    EXPECT_FALSE(shortBox.YesBtn->isVisibleTo(&shortBox));
    EXPECT_EQ(shortBox.windowTitle(), " ");

    TCustomMessageDlg twoLines;
    twoLines.SetMessage("First line\r\nsecond line", "Title", true);
    EXPECT_FALSE(twoLines.Label1->isVisibleTo(&twoLines));
    EXPECT_TRUE(twoLines.Memo1->isVisibleTo(&twoLines));
    EXPECT_EQ(twoLines.Memo1->toPlainText(), "First line\nsecond line");
    EXPECT_TRUE(twoLines.YesBtn->isVisibleTo(&twoLines));
    EXPECT_TRUE(twoLines.NoBtn->isVisibleTo(&twoLines));
    EXPECT_EQ(twoLines.windowTitle(), "Title");

    TCustomMessageDlg longText;
    // 400 times five characters make one line of 2000, far beyond the limit of 550 + 10 + 40 = 600
    // pixels, so it has to go into the memo.
    longText.SetMessage(QString("word ").repeated(400), "", false);
    EXPECT_TRUE(longText.Memo1->isVisibleTo(&longText));
    EXPECT_LE(longText.Memo1->width(), 550 + 10 + 40);
    EXPECT_GE(longText.Memo1->width(), 210);

    longText.show();
    // With false as the last argument the box offers OK and not Yes, but click() works on a hidden
    // button too.
    longText.YesBtn->click();
    EXPECT_EQ(longText.result(), mrYes);
}

TEST(ProgressDlg, FollowsTheProgressState)
{
    TProgressDlg dlg;
    EXPECT_FALSE(dlg.StopButton->isVisibleTo(&dlg));
    // The third value of the state decides whether the Stop button shows, the fourth is the bar's
    // position.
    dlg.ShowState({true, "Reading data", true, 40});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.StopButton->isVisible());
    EXPECT_EQ(dlg.ProgressBar1->value(), 40);
    EXPECT_EQ(dlg.Label1->text(), "Reading data");
    EXPECT_EQ(dlg.StopButton->toolTip(), "Stop processing");

    // Cleared first so that the click alone can set it, and again afterwards because the flag is
    // global.
    StopRequested = false;
    dlg.StopButton->click();
    EXPECT_TRUE(StopRequested);
    StopRequested = false;

    dlg.ShowState({true, "Sorting", false, 0});
    EXPECT_FALSE(dlg.StopButton->isVisible());
    dlg.ShowState({false, "", false, 0});
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.Label1->text().isEmpty());
}

} // namespace
