/*
 * Checks how named variable sets are saved, loaded and shown as tabs. SaveVariableSets writes
 * VarSetList to the .set file, ReadVariableSets fills it again against the given field names, and
 * UpdateSets rebuilds the captions. They share the globals VarSetList and SetTabs, and the fixture
 * sets DataFileName before each test.
 */
#include "data/variable_sets.h"

#include "data/side_file_text.h"
#include "data_test_support.h"

namespace {

class VariableSetsTest : public DataModelTest
{
protected:
    QStringList fieldNames{"R3C_N0", "AGE", "SEX", "INCOME_YEAR2"};
    QString setPath() const { return folder + "NtrProj.set"; }

    void SetUp() override
    {
        DataModelTest::SetUp();
        DataFileName = folder + "NtrProj.dbf";
    }
};

TEST_F(VariableSetsTest, WritesWindows1252WithoutByteOrderMark)
{
    VarSetList = {TVariableSet{"Demog", {"AGE", "SEX"}}};
    SaveVariableSets();
    EXPECT_EQ(readFile(setPath()), visibleToBytes("Demog␍␊⇥AGE␍␊⇥SEX␍␊"));
    EXPECT_EQ(SetTabs.captions, QStringList({"All", "Demog"}));

    // Legacy mode or not, the file is Windows-1252; a TAB in a name becomes a blank.
    VarSetList = {TVariableSet{QString::fromUtf8("Größe\tΩ"), {"AGE"}}};
    InteractionService::instance().clearShownBoxes();
    SaveVariableSets();
    // Windows-1252 has no Ω, so it is written as "?" and one box reports it. The literal is split
    // after \xDF because the "e" would otherwise be read as another hex digit.
    EXPECT_EQ(readFile(setPath()), QByteArray("Gr\xF6\xDF" "e ?\r\n\tAGE\r\n"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains("NtrProj.set"));
}

TEST_F(VariableSetsTest, ReadsNamesMembersAndCaptions)
{
    const QByteArray name40 = "A set name that runs to forty characters";
    ASSERT_EQ(name40.size(), 40);
    // INCOME_YEAR and NOPE match no field and are dropped, "sex" finds SEX whatever its case, and
    // the last set's lines end in a bare line feed.
    writeFile(setPath(), "\tAGE\r\n" + name40 + "\r\n\tAGE\r\n\r\n\tINCOME_YEAR2X\r\n\tINCOME_YEAR\r\n\tNOPE\r\n"
                             "Gr\xF6\xDF" "e\n\tsex\n");
    // Starts away from 0 so that the reset to "All" can be seen.
    SetTabs.selected = 2;
    ReadVariableSets(fieldNames);
    ASSERT_EQ(VarSetList.size(), 2);
    EXPECT_EQ(VarSetList[0].Name, QString(name40.left(30)));
    // A 13-character member is cut to 12 and then kept when that field exists.
    EXPECT_EQ(VarSetList[0].Members, QStringList({"AGE", "INCOME_YEAR2"}));
    EXPECT_EQ(VarSetList[1].Name, QString::fromUtf8("Größe"));
    EXPECT_EQ(VarSetList[1].Members, QStringList({"SEX"}));
    // The tabs show the whole line until they are rebuilt.
    EXPECT_EQ(SetTabs.captions, QStringList({"All", QString(name40), QString::fromUtf8("Größe")}));
    EXPECT_EQ(SetTabs.selected, 0);
    // A member before any set is skipped, with one warning naming the line.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains("line 1"));

    SetTabs.selected = 2;
    UpdateSets();
    EXPECT_EQ(SetTabs.captions, QStringList({"All", QString(name40.left(30)), QString::fromUtf8("Größe")}));
    EXPECT_EQ(SetTabs.selected, 2);
}

TEST_F(VariableSetsTest, UpdateSetsKeepsTheSelectedCaptionOrFallsBackToAll)
{
    VarSetList = {TVariableSet{"A", {}}, TVariableSet{"B", {}}};
    UpdateSets();
    SetTabs.selected = 2;
    VarSetList.removeFirst();
    int calls = 0;
    SetTabs.changed = [&] { ++calls; };
    UpdateSets();
    EXPECT_EQ(SetTabs.captions, QStringList({"All", "B"}));
    EXPECT_EQ(SetTabs.selected, 1);
    VarSetList.clear();
    UpdateSets();
    EXPECT_EQ(SetTabs.selected, 0);
    // The selection moved twice after the callback was attached: "B" went from 2 to 1, then
    // clearing the list sent it to 0.
    EXPECT_EQ(calls, 2);
}

TEST_F(VariableSetsTest, NoFileGivesOnlyAllAndDeletingTheLastSetRemovesTheFile)
{
    ReadVariableSets(fieldNames);
    EXPECT_TRUE(VarSetList.isEmpty());
    EXPECT_EQ(SetTabs.captions, QStringList({"All"}));

    // The upper-case name must be found when reading and also be the file removed when an empty
    // list is saved.
    writeFile(folder + "NTRPROJ.SET", "Old\r\n\tAGE\r\n");
    ReadVariableSets(fieldNames);
    ASSERT_EQ(VarSetList.size(), 1);
    VarSetList.clear();
    SaveVariableSets();
    EXPECT_FALSE(QFileInfo::exists(folder + "NTRPROJ.SET"));
    ReadVariableSets(fieldNames);
    EXPECT_TRUE(VarSetList.isEmpty());
}

} // namespace
