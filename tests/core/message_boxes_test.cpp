/*
 * Tests the message, question, input and progress functions both without a screen, where answers
 * follow fixed rules, and with a FakeScreen that records requests and replies from a list. The
 * calls go through one InteractionService, which also logs the boxes, so a test can look at the
 * log or at the screen. The service, the script flags and ShellHooks outlive a test, and the
 * fixture therefore resets them around it. A test that wants a screen must register it before the
 * first call.
 */
#include "core/message_boxes.h"
#include "core/shell_services.h"
#include "core/shared_flags.h"

#include <gtest/gtest.h>

namespace {

// Records what an interactive run would have shown, and answers from a script.
class FakeScreen : public InteractionAdapter
{
public:
    std::vector<BoxRequest> boxes;
    std::vector<int> answers;
    int beeps = 0;
    ProgressState lastProgress;

    int showBox(const BoxRequest &request) override
    {
        boxes.push_back(request);
        // With no scripted answer left the box acts as if its default button had been pressed.
        if (answers.empty())
            return request.defaultButton;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool inputBox(const BoxRequest &request, QString &text) override
    {
        // Input requests join the same list as the other boxes, so they count in boxes.size(), but
        // they take nothing from answers.
        boxes.push_back(request);
        text = "typed";
        return true;
    }
    void beep() override { ++beeps; }
    void showProgress(const ProgressState &state) override { lastProgress = state; }
};

class MessageBoxesTest : public ::testing::Test
{
protected:
    InteractionService &service = InteractionService::instance();
    void SetUp() override
    {
        service.setMode(InteractionService::Mode::Automatic);
        service.clearShownBoxes();
        service.clearQueuedAnswers();
        ScriptRunning = false;
        StopRequested = false;
    }
    void TearDown() override
    {
        // The adapter goes first: a FakeScreen local to the test body is already destroyed here,
        // and the ShowProgress call below would otherwise reach it.
        service.setAdapter(nullptr);
        service.setMode(InteractionService::Mode::Automatic);
        service.clearQueuedAnswers();
        ShellHooks = {};
        ScriptRunning = false;
        StopRequested = false;
        ShowProgress("", false, 0);
    }
    // Needs at least one logged box, since back() on an empty log is undefined.
    const BoxRecord &last() const { return service.shownBoxes().back(); }
};

TEST_F(MessageBoxesTest, OffscreenRunsAreNonInteractive)
{
    EXPECT_FALSE(service.isInteractive());
    // Forced on, it still needs something that can show the boxes.
    service.setMode(InteractionService::Mode::Interactive);
    EXPECT_FALSE(service.isInteractive());
    FakeScreen screen;
    service.setScreenAdapter(&screen);
    EXPECT_TRUE(service.isInteractive());
    service.setMode(InteractionService::Mode::NonInteractive);
    EXPECT_FALSE(service.isInteractive());
    // Offscreen, the screen adapter alone does not make a screen.
    service.setMode(InteractionService::Mode::Automatic);
    EXPECT_FALSE(service.isInteractive());
    // TearDown clears only the adapter given to setAdapter, so this one must be removed before
    // screen goes out of scope.
    service.setScreenAdapter(nullptr);
}

TEST_F(MessageBoxesTest, UnattendedAnswersChangeNothing)
{
    // The number selects the buttons: 2 is Yes and No, 3 adds Cancel, 4 adds All. Unattended, the
    // answer is Cancel where it is offered and No otherwise.
    EXPECT_EQ(AskMessage("Save changes?", 2), mrNo);
    EXPECT_EQ(AskMessage("Save changes?", 3), mrCancel);
    EXPECT_EQ(AskMessage("Replace?", 4), mrCancel);
    EXPECT_FALSE(ConfirmBox("Delete the variable?"));
    EXPECT_EQ(CustomMessageBox("Go on?", "Title", true), mrNo);
    EXPECT_EQ(CustomMessageBox("Note", "Title", false), mrOk);
    EXPECT_EQ(InputBox("Name", "New name:", "VAR1"), "VAR1");
    ShowErrorMessage("bad");
    ShowInfoMessage("fine");
    ShowMessageText("text");

    const auto &log = service.shownBoxes();
    // One record for each of the ten calls above, in call order: ConfirmBox is log[3], InputBox
    // log[6], and the three Show calls are 7 to 9. ASSERT stops the test before a short log is
    // indexed.
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[3].kind, BoxKind::Question);
    EXPECT_EQ(log[3].text, "Delete the variable?\r\n");
    EXPECT_EQ(log[3].caption, "Confirm");
    EXPECT_EQ(log[6].inputAnswer, "VAR1");
    EXPECT_EQ(log[7].kind, BoxKind::Error);
    EXPECT_EQ(log[8].kind, BoxKind::Information);
    EXPECT_EQ(log[9].kind, BoxKind::Message);
    EXPECT_EQ(log[9].caption, "");
    EXPECT_TRUE(log[7].beeped);  // logged, though nothing sounds without a screen
    EXPECT_TRUE(log[8].beeped);
    EXPECT_FALSE(log[9].beeped);
}

TEST_F(MessageBoxesTest, CallersDeclareTheSafeAnswer)
{
    // The recovery question: keeping the unsaved project is the safe answer.
    EXPECT_EQ(AskMessage("Recover?", 2, mrYes), mrYes);
    EXPECT_TRUE(ConfirmBox("Recover?", mrYes));
    {
        ScopedSafeAnswer atExit(mrNo);
        EXPECT_EQ(AskMessage("Save the notebook?", 3), mrNo);
        // An answer passed in the call comes before the one of the enclosing scope.
        EXPECT_EQ(AskMessage("Declared wins", 3, mrYes), mrYes);
        // Scopes nest, and the innermost answer that the box offers is taken. A box of kind 3 has
        // no All, so the search goes on to the outer mrNo.
        ScopedSafeAnswer inner(mrAll);
        EXPECT_EQ(AskMessage("Inner scope, All offered", 4), mrAll);
        EXPECT_EQ(AskMessage("Inner scope, no All: outer No", 3), mrNo);
    }
    // Both scopes have ended, so the usual Cancel is back.
    EXPECT_EQ(AskMessage("Save the notebook?", 3), mrCancel);
    // An answer the box does not offer is ignored.
    EXPECT_EQ(AskMessage("No All here", 2, mrAll), mrNo);
}

TEST_F(MessageBoxesTest, AskMessageKinds)
{
    // Numbers outside 2 to 4 return 0 and open no box, so the log stays empty.
    EXPECT_EQ(AskMessage("x", 1), 0);
    EXPECT_EQ(AskMessage("x", 5), 0);
    EXPECT_TRUE(service.shownBoxes().empty());

    // Queued answers stand for the user.
    for (int answer : {mrYes, mrNo, mrCancel, mrAll})
        service.queueAnswer(answer);
    // Queued answers are used first in, first out, and override the unattended Cancel.
    EXPECT_EQ(AskMessage("x", 4), mrYes);
    EXPECT_EQ(AskMessage("x", 4), mrNo);
    EXPECT_EQ(AskMessage("x", 4), mrCancel);
    EXPECT_EQ(AskMessage("x", 4), mrAll);
    service.queueAnswer(mrYes);
    EXPECT_TRUE(ConfirmBox("Sure?"));
}

TEST_F(MessageBoxesTest, ErrorBoxesBeepOnlyOutsideScriptsAndWhenWanted)
{
    FakeScreen screen;
    // In Automatic mode this adapter alone makes the service interactive, unlike setScreenAdapter.
    service.setAdapter(&screen);
    ASSERT_TRUE(service.isInteractive());

    ShowErrorMessage("");
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_EQ(screen.beeps, 0);

    ShowErrorMessage("first");
    EXPECT_EQ(screen.beeps, 1);
    EXPECT_TRUE(last().beeped);
    ShowInfoMessage("second");
    EXPECT_EQ(screen.beeps, 2);

    ScriptRunning = true;
    ShowErrorMessage("in a script");
    EXPECT_EQ(screen.beeps, 2);
    EXPECT_FALSE(last().beeped);
    // Cleared again so that only the hook below can account for the missing beep.
    ScriptRunning = false;

    ShellHooks.beepOnError = [] { return false; };
    ShowErrorMessage("preference off");
    EXPECT_EQ(screen.beeps, 2);
    // First, second, the script's and the last one: a silenced beep still shows its box, while the
    // empty text showed none.
    EXPECT_EQ(screen.boxes.size(), 4u);
    EXPECT_EQ(screen.boxes[0].buttons, std::vector<int>({mrOk}));
}

TEST_F(MessageBoxesTest, ScriptErrorStopsTheScript)
{
    int hidden = 0;
    // The lambda refers to a local variable, so the hook must not be called after the test body;
    // TearDown drops it.
    ShellHooks.hideScriptBackground = [&] { ++hidden; };
    ScriptRunning = true;
    ScriptError("Invalid switch");
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(last().kind, BoxKind::Error);
    EXPECT_EQ(last().text, "Invalid switch");
}

TEST_F(MessageBoxesTest, ConfirmationBoxesOfferTheirButtons)
{
    FakeScreen screen;
    service.setAdapter(&screen);
    screen.answers = {mrNo, mrYes, mrYes};
    EXPECT_FALSE(ConfirmBox("a"));
    EXPECT_TRUE(ConfirmBox("b"));
    EXPECT_EQ(AskMessage("c", 4), mrYes);
    // Checked before the InputBox call, which would add a fourth request.
    ASSERT_EQ(screen.boxes.size(), 3u);
    EXPECT_EQ(screen.boxes[0].buttons, std::vector<int>({mrYes, mrNo}));
    // On a screen Yes is the default button, although an unattended ConfirmBox answers No.
    EXPECT_EQ(screen.boxes[0].defaultButton, mrYes);
    EXPECT_EQ(screen.boxes[2].buttons, std::vector<int>({mrYes, mrNo, mrCancel, mrAll}));
    EXPECT_EQ(InputBox("c", "p", "d"), "typed");
}

TEST_F(MessageBoxesTest, ProgressWindowState)
{
    FakeScreen screen;
    service.setAdapter(&screen);
    ShowProgress("Reading data", true, 40);
    EXPECT_TRUE(screen.lastProgress.visible);
    EXPECT_TRUE(screen.lastProgress.stopShown);
    EXPECT_EQ(screen.lastProgress.position, 40);
    EXPECT_EQ(screen.lastProgress.caption, "Reading data");
    EXPECT_TRUE(StopShown);

    ShowProgress("", false, 12.5);  // a position alone keeps the window up
    EXPECT_TRUE(screen.lastProgress.visible);
    EXPECT_EQ(screen.lastProgress.position, 12);
    // The caption keeps the window up, and the negative position is raised to 0.
    ShowProgress("Sorting", false, -3);
    EXPECT_EQ(screen.lastProgress.position, 0);
    EXPECT_FALSE(StopShown);

    // No caption, no stop button and position 0 together hide the window.
    ShowProgress("", false, 0);
    EXPECT_FALSE(screen.lastProgress.visible);
    EXPECT_TRUE(screen.lastProgress.caption.isEmpty());
    EXPECT_FALSE(service.progress().visible);
}

} // namespace
