/*
 * Runs the data module against real side database files in a temporary home folder. The fixture
 * builds the folders and the startup state before it creates the module, and destroys the module
 * before it takes that state down. Tests open the side database, append pages and read the rows
 * back through the module, then check the traces of a change: the tree flag file, DataModified and
 * the notice. Interaction is silent at first and boxes are just recorded; tests that need notices
 * or the page editor switch to a fake screen.
 */
#include "data/dm.h"

#include "core/interaction.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "file_utils.h"
#include "temp_home.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

// A screen that notes the notices shown and answers the page description
// editor with the texts it holds (or cancels it when it holds none).
class NoticeScreen : public InteractionAdapter
{
public:
    int showBox(const BoxRequest &) override { return mrOk; }
    bool inputBox(const BoxRequest &, QString &) override { return false; }
    void beep() override {}
    void showProgress(const ProgressState &) override {}
    void showNotice(const QString &text, int milliseconds) override
    {
        // Text and duration are joined into one string, so a single comparison checks both, as in
        // "Saved!/500".
        notices << QStringLiteral("%1/%2").arg(text).arg(milliseconds);
    }
    bool editPageDescription(QString &title, QString &description) override
    {
        ++editorShown;
        // Null, not merely empty, stands for cancelling, and an untouched screen therefore
        // cancels. The counter has already gone up, so cancelled calls are counted too.
        if (editedTitle.isNull())
            return false;
        title = editedTitle;
        description = editedDescription;
        return true;
    }

    QStringList notices;
    int editorShown = 0;
    QString editedTitle, editedDescription;
};

class DataModuleTest : public ::testing::Test
{
protected:
    // Must stay ahead of the paths below, which are initialised from it in order of declaration.
    ScopedTempHome home;
    QString exe = home.root() + "program/";
    QString windows = home.root() + "etc/";
    QString folder = home.root() + "data/";
    std::unique_ptr<TDM> dm;
    NoticeScreen screen;

    void SetUp() override
    {
        QDir().mkpath(exe);
        QDir().mkpath(windows);
        QDir().mkpath(folder);
        InitialiseStartupState(exe, windows);
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        // The service is shared by all tests, so boxes recorded earlier would spoil the counts
        // checked here.
        InteractionService::instance().clearShownBoxes();
        ResetProjectState();
        DataFileName = folder + "NtrProj.dbf";
        ProjectFileName = "/somewhere/Survey 2024.kprj";
        dm = std::make_unique<TDM>();
        // Replaces the key check, so a result does not depend on the keyboard.
        dm->ShiftDown = [] { return false; };
    }
    void showScreen()
    {
        // The service gets a plain pointer to a member of the fixture; TearDown withdraws it
        // before the screen is destroyed.
        InteractionService::instance().setAdapter(&screen);
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }
    void TearDown() override
    {
        dm.reset();
        InteractionService::instance().setAdapter(nullptr);
        DataFileName.clear();
        ResetProjectState();
        FinaliseStartupState();
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }

    QString treeFlag() const { return UserWorkFolder + "VrTree.new"; }
    // Two pages exist in a new side database, so the first page a test appends is at index 2.
    std::vector<sidedb::Page> pages() { return dm->Database().pages(); }
    const std::vector<BoxRecord> &boxes() { return InteractionService::instance().shownBoxes(); }
};

TEST_F(DataModuleTest, OpenCreatesTheSideDatabaseNamedAfterTheDataFile)
{
    dm->OpenSupDB();
    EXPECT_EQ(dm->SupFileName, folder + "NtrProj.sup");
    ASSERT_TRUE(QFileInfo::exists(folder + "NtrProj.sup"));
    ASSERT_EQ(pages().size(), 2u);
    // The info text has three parts separated by tabs. The last one is the project file's name
    // without folder and extension.
    EXPECT_EQ(pages()[0].info, "Q\tAdmin\tSurvey 2024");
    dm->CloseSUP();
    EXPECT_FALSE(dm->Database().isOpen());

    // An existing file is found whatever the case of its name.
    QFile::rename(folder + "NtrProj.sup", folder + "NTRPROJ.SUP");
    dm->OpenSupDB();
    EXPECT_EQ(dm->SupFileName, folder + "NTRPROJ.SUP");
    EXPECT_EQ(pages().size(), 2u);
    // A single entry proves that the renamed file was opened and no second one was created beside
    // it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"NTRPROJ.SUP"}));
}

TEST_F(DataModuleTest, AppendStoresCleanedTextsAndSignalsTheChange)
{
    dm->OpenSupDB();
    showScreen();
    // Both bookmark groups are dropped with their contents, while the B between them stays. The
    // escaped braces around x are text, not groups, and must survive.
    const QByteArray rtf = "{\\rtf1 A{\\*\\bkmkstart one}B{\\*\\bkmkend one}C\\{x\\}}";
    // The title loses the LK element together with its text, the control character becomes a blank
    // and the outer blanks are trimmed. The description loses its B tags but keeps the word
    // between them.
    ASSERT_TRUE(dm->AppendRTF("<LK>link</LK> First\x01line  ", "a <B>bold</B> word", rtf, 0));
    const auto all = pages();
    ASSERT_EQ(all.size(), 3u);
    const sidedb::Page &p = all[2];
    EXPECT_EQ(p.info, "S\tAdmin\tFirst line");
    EXPECT_EQ(p.comment, "a bold word");
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(p.content, "{\\rtf1 ABC\\{x\\}}");
    ASSERT_TRUE(p.randomKey);
    EXPECT_GE(*p.randomKey, 0);
    // The upper bound is one below the largest signed 32-bit number.
    EXPECT_LE(*p.randomKey, 2147483646);
    EXPECT_EQ(readFile(treeFlag()), "1");
    EXPECT_TRUE(DataModified);
    EXPECT_EQ(screen.notices, QStringList({"Saved!/500"}));
}

TEST_F(DataModuleTest, ChartTitlesAreStoredAsGivenAndEachKindHasItsType)
{
    dm->OpenSupDB();
    ASSERT_TRUE(dm->AppendChart("<LK>k</LK> Chart", "", QByteArray("chart")));
    ASSERT_TRUE(dm->AppendBitmap("Pic", "", QImage(2, 3, QImage::Format_RGB32)));
    const auto all = pages();
    EXPECT_EQ(all[2].info, "S\tAdmin\t<LK>k</LK> Chart");
    EXPECT_EQ(all[2].type, sidedb::ChartPage);
    EXPECT_EQ(all[3].type, sidedb::BitmapPage);
    // BM opens a bitmap file, so the page holds a complete file and not bare pixels.
    EXPECT_TRUE(all[3].content.startsWith("BM"));
}

TEST_F(DataModuleTest, GridPagesAreStoredAsTheirWindowGivesThem)
{
    dm->OpenSupDB();
    // The grid title is cleaned like that of a text page, unlike a chart title, and the content
    // keeps its tabs and line ends.
    ASSERT_TRUE(dm->AppendGrid("<LK>x</LK> Grid", "", QByteArray("A\tC\r\n00\t02\r\n")));
    EXPECT_EQ(pages()[2].info, "S\tAdmin\tGrid");
    EXPECT_EQ(pages()[2].content, "A\tC\r\n00\t02\r\n");
    EXPECT_EQ(pages()[2].type, sidedb::GridPage);
}

TEST_F(DataModuleTest, AFailedAppendLeavesNoRowNoFlagAndNoChange)
{
    dm->OpenSupDB();
    sqlite3 *raw = nullptr;
    sqlite3_open((folder + "NtrProj.sup").toUtf8().constData(), &raw);
    // Installed over a second connection, the trigger makes SQLite abort each insert into OUTPUT
    // and undo the row, so the append fails inside the database itself.
    sqlite3_exec(raw, "CREATE TRIGGER refuse AFTER INSERT ON OUTPUT BEGIN SELECT RAISE(ABORT, 'refused'); END",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // With the screen attached a "Saved!" notice would be recorded, which gives the empty list
    // below its meaning.
    showScreen();
    EXPECT_FALSE(dm->AppendChart("Chart", "", QByteArray("c")));
    EXPECT_EQ(pages().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(treeFlag()));
    EXPECT_FALSE(DataModified);
    EXPECT_TRUE(screen.notices.isEmpty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains("refused"));
}

TEST_F(DataModuleTest, AnOldSideDatabaseIsRefusedAndKept)
{
    // These bytes lack the header that a SQLite file begins with.
    const QByteArray old(4096, '\x02');
    writeFile(folder + "NtrProj.SUP", old);
    EXPECT_THROW(dm->OpenSupDB(), sidedb::ForeignFormatError);
    EXPECT_TRUE(dm->SupIsForeign());
    // Appending reports the refusal with a box and returns false, whereas opening and the picture
    // methods throw.
    EXPECT_FALSE(dm->AppendRTF("T", "", "{\\rtf1}", 0));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.startsWith("The side database " + folder + "NtrProj.SUP was made in an older format"));
    EXPECT_THROW(dm->StorePicture(sidedb::Picture{}), sidedb::ForeignFormatError);
    EXPECT_THROW(dm->LoadPicture(1), sidedb::ForeignFormatError);
    // Byte for byte the same after all the refused calls.
    EXPECT_EQ(readFile(folder + "NtrProj.SUP"), old);
    EXPECT_FALSE(QFileInfo::exists(treeFlag()));
}

TEST_F(DataModuleTest, ShiftOffersTitleAndDescriptionForEditing)
{
    dm->OpenSupDB();
    dm->ShiftDown = [] { return true; };
    // Without a screen the editor is not shown and the texts stay.
    ASSERT_TRUE(dm->AppendRTF("Given", "given", "{\\rtf1}", 0));
    EXPECT_EQ(pages()[2].info, "S\tAdmin\tGiven");

    showScreen();
    screen.editedTitle = "Edited";
    // Texts from the editor are cleaned as well, so the tags do not reach the stored comment.
    screen.editedDescription = "new <B>text</B>";
    ASSERT_TRUE(dm->AppendRTF("Given", "given", "{\\rtf1}", 0));
    EXPECT_EQ(pages()[3].info, "S\tAdmin\tEdited");
    EXPECT_EQ(pages()[3].comment, "new text");

    // A cancelled editor keeps the given texts.
    screen.editedTitle = QString();
    ASSERT_TRUE(dm->AppendRTF("Kept", "kept", "{\\rtf1}", 0));
    EXPECT_EQ(pages()[4].info, "S\tAdmin\tKept");
    EXPECT_EQ(pages()[4].comment, "kept");
    // One accepted and one cancelled call; the append without a screen did not count.
    EXPECT_EQ(screen.editorShown, 2);

    // Without Shift it is never offered.
    dm->ShiftDown = [] { return false; };
    ASSERT_TRUE(dm->AppendRTF("Plain", "", "{\\rtf1}", 0));
    EXPECT_EQ(screen.editorShown, 2);
}

} // namespace
