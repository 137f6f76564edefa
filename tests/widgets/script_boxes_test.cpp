// The sizes and places of a script's boxes, as pure functions of the font
// metrics and the screen; the boxes on screen answered with keys and
// mouse clicks.
#include "widgets/script_boxes.h"

#include "core/message_table.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the box once it shows (the boxes are modal); a box still open
// after five seconds is closed, so that a failing test ends.
ScriptBoxAnswer answerWith(const ScriptBoxRequest &request, const std::function<void(QDialog &)> &act)
{
    QTimer::singleShot(0, [act] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            act(*box);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(5000);
    ScriptBoxAnswer answer;
    EXPECT_TRUE(ShowScriptBox(request, answer));
    return answer;
}

QStringList confirmTexts()
{
    QStringList texts;
    for (const BoxRecord &r : InteractionService::instance().shownBoxes())
        texts << r.text.trimmed();
    return texts;
}

ScriptBoxRequest message(bool button)
{
    ScriptBoxRequest r;
    r.kind = ScriptBoxKind::Message;
    r.lines = QStringList{QStringLiteral("Hi")};
    r.button = button;
    return r;
}

TEST(ScriptBoxes, MessageBoxSizeFollowsTheText)
{
    // a text narrower than 100 pixels: 100 + 31 wide
    EXPECT_EQ(ScriptMessageBoxSize(40, 18, 1, true), QSize(131, 18 + 68));
    EXPECT_EQ(ScriptMessageBoxSize(250, 18, 3, true), QSize(281, 3 * 18 + 68));
    EXPECT_EQ(ScriptMessageBoxSize(250, 18, 3, false), QSize(281, 3 * 18 + 20));
}

TEST(ScriptBoxes, PercentPlacesOrCentres)
{
    const QSize screen(1000, 800);
    const QSize box(200, 100);
    EXPECT_EQ(ScriptBoxPosition(screen, box, -1, -1), QPoint(400, 350));
    EXPECT_EQ(ScriptBoxPosition(screen, box, 10, 50), QPoint(100, 400));
    EXPECT_EQ(ScriptBoxPosition(screen, box, 101, 0), QPoint(400, 0));
    // 1002 * 0.25 = 250.5 rounds to the even 250
    EXPECT_EQ(ScriptBoxPosition(QSize(1002, 800), box, 25, -1).x(), 250);
}

TEST(ScriptBoxes, MessageBoxesCloseByKeyOrButtonAndAskBeforeStopping)
{
    InteractionService &service = InteractionService::instance();
    service.clearShownBoxes();
    service.clearQueuedAnswers();

    // without OK the first key closes it; a narrow text gives 131 pixels
    int width = 0;
    ScriptBoxAnswer a = answerWith(message(false), [&](QDialog &box) {
        width = box.width();
        QTest::keyClick(&box, Qt::Key_A);
    });
    EXPECT_EQ(width, 131);
    EXPECT_FALSE(a.stopped);

    bool stillOpen = false;
    a = answerWith(message(true), [&](QDialog &box) {
        QTest::keyClick(&box, Qt::Key_A);  // a key does not close a box with OK
        stillOpen = box.isVisible();
        QPushButton *ok = box.findChild<QPushButton *>();
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(a.stopped);

    // Esc asks one question (Yes stops), a right click the other (No goes on)
    service.queueAnswer(mrYes);
    a = answerWith(message(true), [](QDialog &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_TRUE(a.stopped);
    EXPECT_EQ(confirmTexts(), QStringList{GetIntlString(853).trimmed()});
    service.clearShownBoxes();
    service.queueAnswer(mrNo);
    a = answerWith(message(true), [&](QDialog &box) {
        QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(5, 5));
        stillOpen = box.isVisible();
        QTest::mouseClick(box.findChild<QPushButton *>(), Qt::LeftButton);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(a.stopped);
    EXPECT_EQ(confirmTexts(), QStringList{GetIntlString(854).trimmed()});
}

TEST(ScriptBoxes, PromptsAndQuestionsTakeTypedAndClickedAnswers)
{
    InteractionService &service = InteractionService::instance();
    service.clearShownBoxes();
    service.clearQueuedAnswers();

    ScriptBoxRequest prompt;
    prompt.kind = ScriptBoxKind::ValuePrompt;
    prompt.prompt = QStringLiteral("Name:");
    prompt.maxLength = 3;
    ScriptBoxAnswer a = answerWith(prompt, [](QDialog &box) {
        auto *edit = box.findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "abcdef");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(a.text, "abc");
    EXPECT_FALSE(a.stopped);
    // in a prompt Esc asks the right click's question of a message box
    service.queueAnswer(mrYes);
    a = answerWith(prompt, [](QDialog &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_TRUE(a.stopped);
    EXPECT_EQ(confirmTexts(), QStringList{GetIntlString(854).trimmed()});

    ScriptBoxRequest question;
    question.kind = ScriptBoxKind::Choice;
    question.lines = QStringList{QStringLiteral("Which?")};
    question.answers = QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    question.button = false;
    a = answerWith(question, [](QDialog &box) {
        const QList<QRadioButton *> radios = box.findChildren<QRadioButton *>();
        ASSERT_EQ(radios.size(), 3);
        QTest::mouseClick(radios.at(1), Qt::LeftButton);  // without OK a click answers
    });
    EXPECT_EQ(a.choice, 2);
    question.button = true;
    question.preselect = 3;
    a = answerWith(question, [](QDialog &box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(a.choice, 3);
}

} // namespace
