// The boxes a script asks with, answered through the interaction service
// (queued answers, or none: the answers of a run without a screen), and
// the background screen's commands through stand-in hooks.
#include "script_test_support.h"

#include "chartbook/chart_book.h"
#include "script/script_box_commands.h"
#include "script/script_variables.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using Lines = QStringList;

// Looks a variable up by name after a run and gives its stored text, which starts with a type
// letter: N3 is the number 3, Sabc the string abc, and a bare N or S an empty value. A name that
// is not in the list gives "-", which the tests use to show that a later statement did not run.
QString var(const QString &name)
{
    const qsizetype i = ScriptVarNames.indexOf(name);
    return i < 0 ? QStringLiteral("-") : ScriptVarValues[i];
}

class BoxCommandsTest : public ScriptTest
{
protected:
    void TearDown() override
    {
        // The hooks are global and a test fills them with lambdas that hold references to its
        // local vectors, so they must be emptied before another test can call them.
        ScriptScreenHooks = ScriptScreenServices{};
        ScriptTest::TearDown();
    }
    InteractionService &service() { return InteractionService::instance(); }
    // The texts of the script boxes shown, by kind.
    QStringList shown(BoxKind kind) const
    {
        QStringList texts;
        for (const BoxRecord &r : shownBoxes())
            if (r.kind == kind)
                texts << r.text;
        return texts;
    }
};

TEST_F(BoxCommandsTest, MessageBoxesShowTheirTextAndTheRunGoesOn)
{
    // The two spellings put the semicolon after BOX or after ENDBOX and use either kind of quote;
    // both must show the same boxes.
    const Lines scripts[] = {
        {"BOX;", "Hello $N", "second line", "ENDBOX", "QBOX 'Hi' RED FONTSIZE=14;", "LET NUMERIC $A = 1;"},
        {"BOX NOBUTTON", "Hello $N", "second line", "ENDBOX;", "QBOX \"Hi\";", "LET NUMERIC $A = 1;"},
    };
    for (const Lines &script : scripts) {
        Lines withN{"LET NUMERIC $N = 3;"};
        withN << script;
        EXPECT_TRUE(run(withN).isEmpty()) << qPrintable(errors().join('|'));
        EXPECT_EQ(shown(BoxKind::Message), (QStringList{"Hello 3\nsecond line", "Hi"}));
        EXPECT_EQ(var("$A"), "N1");
    }
    // Colors keep red in the lowest byte, so RED is 0x0000FF and the 0xFF0000 set next is blue.
    EXPECT_EQ(BoxTextColor, 0x0000FF);  // RED stays for the next boxes
    BoxTextColor = 0xFF0000;
    // the user's stop in a box ends the run without a message
    service().queueAnswer(InteractionService::kScriptBoxStop);
    // An empty error list alone would also fit a run that went on; the missing $B shows that it
    // stopped.
    EXPECT_TRUE(run({"QBOX 'Stop?';", "LET NUMERIC $B = 1;"}).isEmpty());
    EXPECT_EQ(var("$B"), "-");
}

TEST_F(BoxCommandsTest, PromptsTakeAnswersAndRefuseBadOnes)
{
    // queued answers: a refused one is reported and asked again
    service().queueInputAnswer("7");
    service().queueInputAnswer("x");
    service().queueInputAnswer("3");
    // 7 is above MAX and x is no number, so each costs one message, in queue order, before 3 is
    // stored.
    EXPECT_EQ(run({"GETNUM NUMERIC $N MIN=1 MAX=5 'Pick';"}),
              (Lines{"Illegal value. Valid Range: 1 and 5", "Illegal numeric value"}));
    EXPECT_EQ(var("$N"), "N3");
    service().queueInputAnswer("abcdef");
    EXPECT_TRUE(run({"INPUT STRING $S LEN=3 'Name';"}).isEmpty());
    // LEN=3 cuts the answer to its first three characters without a message.
    EXPECT_EQ(var("$S"), "Sabc");
    service().queueInputAnswer("");
    // An empty answer is accepted without NOSKIP and clears the 2 that $N held.
    EXPECT_TRUE(run({"LET NUMERIC $N = 2;", "GETNUM $N 'Again';"}).isEmpty());
    EXPECT_EQ(var("$N"), "N");

    // without a screen: the current value, and a refusal stops the run
    EXPECT_TRUE(run({"LET STRING $S = 'old';", "INPUT $S 'Name';", "INPUT STRING $T CLEAR 'T';"}).isEmpty());
    EXPECT_EQ(var("$S"), "Sold");
    EXPECT_EQ(var("$T"), "S");
    // With nothing queued, the current value 7 is itself the answer. It is out of range, and
    // asking again would give the same, so the run stops before $AFTER.
    EXPECT_EQ(run({"LET NUMERIC $N = 7;", "GETNUM $N MIN=1 MAX=5 'Pick';", "LET NUMERIC $AFTER = 1;"}),
              Lines{"Illegal value. Valid Range: 1 and 5"});
    EXPECT_EQ(var("$AFTER"), "-");
    EXPECT_EQ(run({"GETNUM NUMERIC $E NOSKIP 'Need';"}), Lines{"Value required"});
    EXPECT_EQ(run({"GETNUM 'x';"}), Lines{"Variable name expected"});
    EXPECT_EQ(run({"INPUT $NOPE 'x';"}), Lines{"Unknown variable: $NOPE"});
}

TEST_F(BoxCommandsTest, QuestionsStoreTheChosenAnswer)
{
    const Lines forms[] = {
        {"QUESTION $Q;", "Which one?", "ANSWERS", "One", "Two", "END", "LET NUMERIC $AFTER = 1;"},
        {"QUESTION $Q", "Which one?", "ANSWERS", "One", "Two", "END;", "LET NUMERIC $AFTER = 1;"},
    };
    for (const Lines &form : forms) {
        // a new variable with no answer chosen
        EXPECT_TRUE(run(form).isEmpty()) << qPrintable(errors().join('|'));
        // $Q ended the first pass as 1, so N0 on the second pass also shows that a run starts
        // without the variables of the last one.
        EXPECT_EQ(var("$Q"), "N0");
        EXPECT_EQ(var("$AFTER"), "N1");
        EXPECT_EQ(shown(BoxKind::Question), QStringList{"Which one?"});
        // the current value preselects; a queued answer chooses
        Lines preset{"LET NUMERIC $Q = 2;"};
        preset << form;
        EXPECT_TRUE(run(preset).isEmpty());
        EXPECT_EQ(var("$Q"), "N2");
        // Answers count from 1, so this picks One.
        service().queueAnswer(1);
        EXPECT_TRUE(run(form).isEmpty());
        EXPECT_EQ(var("$Q"), "N1");
    }
    EXPECT_EQ(run({"QUESTION $Q NOSKIP;", "Which?", "ANSWERS", "One", "END", "LET NUMERIC $AFTER = 1;"}),
              Lines{"Answers required"});
    service().queueAnswer(1);
    EXPECT_TRUE(run({"QUESTION $Q NOSKIP;", "Which?", "ANSWERS", "One", "END"}).isEmpty());
    EXPECT_EQ(var("$Q"), "N1");
}

TEST_F(BoxCommandsTest, BackgroundScreenCommands)
{
    const QString folder = home.root() + "pictures/";
    QDir().mkpath(folder);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder + "f.png"));
    {
        // The inner block closes both files at its end, which also writes out their text, before a
        // script reads them.
        QFile bad(folder + "bad.png");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        QFile sound(folder + "s.wav");
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    }
    std::vector<ScriptScreenPicture> pictures;
    std::vector<ScriptScreenText> titles;
    ScriptScreenHooks.picture = [&](const ScriptScreenPicture &p) {
        pictures.push_back(p);
        return QString();
    };
    ScriptScreenHooks.title = [&](const ScriptScreenText &t) { titles.push_back(t); };
    EXPECT_TRUE(run({"PICTURE NO4 \"" + folder + "f.png\" LEFT=10;"}).isEmpty()) << qPrintable(errors().join('|'));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].image, 4);
    EXPECT_EQ(pictures[0].left, 10);
    pictures.clear();
    EXPECT_TRUE(run({"PICTURE ALL \"" + folder + "f.png\";"}).isEmpty());
    // ALL calls the hook five times; only the first call carries the file, and the other four have
    // an empty name.
    ASSERT_EQ(pictures.size(), 5u);
    EXPECT_FALSE(pictures[0].file.isEmpty());
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(pictures[i].file.isEmpty());
    pictures.clear();
    EXPECT_TRUE(run({"PICTURE ALL HIDE;"}).isEmpty());
    ASSERT_EQ(pictures.size(), 5u);
    for (const ScriptScreenPicture &p : pictures)
        EXPECT_TRUE(p.hide);
    EXPECT_EQ(run({"PICTURE \"gone.png\";"}), Lines{"gone.png not found"});
    EXPECT_EQ(run({"PICTURE \"" + folder + "bad.png\";"}), Lines{"Unable to load picture " + folder + "bad.png"});
    EXPECT_EQ(run({"PICTURE CURRENTCHART;"}), Lines{"No chart"});
    EXPECT_TRUE(run({"TITLE 'Welcome' SIZE=40 BOLD YELLOW;"}).isEmpty());
    ASSERT_EQ(titles.size(), 1u);
    // The title text ends with a blank after the quoted part.
    EXPECT_EQ(titles[0].text, "Welcome ");
    EXPECT_EQ(titles[0].size, 40);
    EXPECT_TRUE(titles[0].bold);
    EXPECT_EQ(titles[0].color, 0x00FFFF);

    // no media player: the device message, and the run goes on
    EXPECT_EQ(run({"PLAY \"" + folder + "s.wav\";", "PLAY;", "LET NUMERIC $AFTER = 1;"}),
              Lines{"Unable to play WAV file - device not installed"});
    EXPECT_EQ(var("$AFTER"), "N1");
    EXPECT_EQ(run({"PLAY \"gone.wav\";"}), Lines{"gone.wav not found"});
}

} // namespace
