// PLAY through the background screen's player, without sound hardware: the
// file reaches the player, the player's errors reach the user as error
// boxes, the run goes on, and PLAY without a file stops the player.
#include "started_state_fixture.h"

#include "core/interaction.h"
#include "qstring_print.h"
#include "script/script_box_commands.h"
#include "script/script_interpreter.h"
#include "script/script_source.h"
#include "script/script_variables.h"
#include "ui/script/script_player.h"
#include "ui/script/script_screen.h"

#include <QFile>
#include <QWidget>

namespace {

class ScriptPlayerTest : public StartedStateTest
{
protected:
    void TearDown() override
    {
        FreeScriptBackground();
        ScriptScreenHooks = ScriptScreenServices();
        StartedStateTest::TearDown();
    }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = home.root() + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QStringList run(const QStringList &lines)
    {
        ScriptText source(lines);
        InteractionService::instance().clearShownBoxes();
        RunScriptSource(source, kRunAll, QString());
        QStringList errors;
        for (const BoxRecord &r : InteractionService::instance().shownBoxes())
            if (r.kind == BoxKind::Error)
                errors << r.text;
        return errors;
    }
};

TEST_F(ScriptPlayerTest, TheFileReachesThePlayerAndItsErrorIsReturned)
{
    if (!MediaSupportBuiltIn())
        GTEST_SKIP() << "built without Qt Multimedia";
    QWidget screen;
    screen.resize(640, 480);
    TScriptPlayer player(&screen);
    EXPECT_TRUE(player.source().isEmpty());
    player.stop();  // idle: nothing to stop

    // bytes no decoder knows, under a sound's name
    const QString junk = write("noise.wav", QByteArray(4096, '\x5a'));
    const QString error = player.play(junk, false, -1, -1);
    EXPECT_EQ(player.source().toLocalFile(), junk);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());

    // a film that cannot be read leaves no video window behind
    const QString film = write("film.avi", QByteArray("RIFF\0\0\0\0AVI junk", 17));
    EXPECT_FALSE(player.play(film, true, 10, 10).isEmpty());
    EXPECT_EQ(player.source().toLocalFile(), film);
    ASSERT_NE(player.videoScreen(), nullptr);
    EXPECT_FALSE(player.videoScreen()->isVisible());
}

TEST_F(ScriptPlayerTest, PlayReportsThePlayersErrorAndTheRunGoesOn)
{
    ConnectScriptScreen(nullptr);
    ASSERT_TRUE(ScriptScreenHooks.mediaAvailable);
    EXPECT_EQ(ScriptScreenHooks.mediaAvailable(), MediaOutputAvailable());
    if (!MediaSupportBuiltIn())
        GTEST_SKIP() << "built without Qt Multimedia";

    // as if a sound output were there, so the file goes to the real player
    ScriptScreenHooks.mediaAvailable = [] { return true; };
    // what the screen's player holds once PLAY handed it the file (the
    // screen and its player end with the run)
    QUrl handed;
    const auto play = ScriptScreenHooks.play;
    ScriptScreenHooks.play = [&](const QString &file, bool video, int left, int top) {
        const QString error = play(file, video, left, top);
        handed = ScriptBackground()->player().source();
        return error;
    };
    const QString junk = write("noise.wav", QByteArray(4096, '\x5a'));
    const QStringList errors = run({"PLAY \"" + junk + "\";", "PLAY;", "LET NUMERIC $AFTER = 1;"});
    ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('|'));
    EXPECT_TRUE(errors.at(0).startsWith("Unable to play " + junk + ": ")) << qPrintable(errors.at(0));
    EXPECT_GT(errors.at(0).size(), QString("Unable to play " + junk + ": ").size());
    EXPECT_EQ(handed.toLocalFile(), junk);
    EXPECT_EQ(ScriptVarValues.value(int(ScriptVarNames.indexOf("$AFTER"))), "N1");
}

} // namespace
