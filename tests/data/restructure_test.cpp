// Restructuring the open table: each operation on a copy of the survey
// project, then the fields, the dictionary, the side files and the values.
#include "core/project_state.h"
#include "data/restructure.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"

#include "opening_support.h"

namespace {

// Each test starts with the survey project loaded but its table closed. A test runs an operation
// by data file name, calls reopen() to inspect the result, and closes the table again before a
// further operation. The table, VarInfoList and VarSetList are shared project state, so the
// helpers see what the operations changed in memory, while side() shows what reached the disk.
class RestructureTest : public OpenedDataTest
{
protected:
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        openSurvey();
        TheDataSet().Table1.close();  // callers close the table first
    }

    xbase::Table &table() { return TheDataSet().Table1; }

    // ASSERT_TRUE needs a function returning void, and a failure here returns from this helper
    // alone; the calling test goes on with its next line.
    void reopen()
    {
        ASSERT_TRUE(TheDataSet().ReOpenDataFile());
    }

    // Lists the names in physical field order, so comparing with dictionaryNames() checks
    // positions as well as names. The table must be open.
    QStringList fieldNames()
    {
        QStringList names;
        for (int i = 0; i < table().fieldCount(); ++i)
            names << QString::fromStdString(table().field(i).name);
        return names;
    }

    // Reads the dictionary in memory, not the file. To test what was written, the side files have
    // to be read again first.
    static QStringList dictionaryNames()
    {
        QStringList names;
        for (const auto &info : VarInfoList)
            names << info->Name;
        return names;
    }

    // The values of the survey's fields that restructuring must keep, by
    // record: AGE, SEX, INCOME, NAME, NOTE.
    QStringList values()
    {
        QStringList out;
        for (table().first(); !table().eof(); table().next()) {
            QStringList row;
            // Columns are looked up by name, so the text of a row does not depend on field order
            // and the same expected rows serve after a reorder.
            for (const char *name : {"AGE", "SEX", "INCOME", "NAME", "NOTE", "GENDER2"}) {
                const int f = table().fieldIndex(name);
                // A field that is gone gives "-", while an empty or missing value gives an empty
                // text, so a deleted column cannot be mistaken for lost data.
                row << (f < 0 ? QString("-") : QString::fromStdString(table().getText(f)));
            }
            out << row.join('|');
        }
        return out;
    }

    // Returns the raw bytes, so comparisons also catch a changed line end or a file that was
    // rewritten differently.
    static QByteArray side(const char *ext)
    {
        return readFile(ProjectWorkFolder + "NtrProj." + ext);
    }
};

// The values of the fixture by hand (records 1, 2, 3 and 5).
const QStringList kSurveyValues = {
    "34.5|1|1234.5|Zoë|first note|2",
    "61|-214748364|-1.66e+308|Bob||1",
    "|2||Ann||",
    "27|1|0|Éva||2",
};

TEST_F(RestructureTest, FixtureValuesAsWritten)
{
    reopen();
    // Guards the comparisons below: the text forms of the engine.
    const QStringList got = values();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], kSurveyValues[0]);
    EXPECT_EQ(got[2], kSurveyValues[2]);
    EXPECT_EQ(got[3], kSurveyValues[3]);
}

// Adds one field per type letter to the same project, so every round also checks that the rows
// survived the rounds before it. The size asked for is not always the width shown: "NM" asks for
// 10 and gets 8, and "OK" asks for 1 and gets 2.
TEST_F(RestructureTest, NewVariablesOfEachLetterReadAsMissingEverywhere)
{
    // Letter is what the caller passes and type is what the table ends up with. "N" with no
    // decimals still creates a double 'B', "T" creates 'W', and the unknown letter "Z" falls back
    // to a double.
    const struct
    {
        const char *name, *letter;
        int size, decimals;
        char type;             // field letter created
        TFieldType varType;
        int width, dictDecimals;
    } cases[] = {
        {"NB", "B", 8, 3, 'B', ftFloat, 8, 2},
        {"NN", "N", 6, 0, 'B', ftFloat, 6, 2},
        {"NI", "I", 4, 0, 'I', ftInteger, 4, 0},
        {"NT", "C", 20, 0, 'V', ftWideString, 20, 0},
        {"OK", "L", 1, 0, 'L', ftBoolean, 2, 0},  // width: the name's length
        {"ND", "D", 10, 0, 'D', ftDate, 10, 0},
        {"NM", "M", 10, 0, 'M', ftMemo, 8, 0},
        {"NP", "T", 10, 0, 'W', ftBlob, 8, 0},
        {"NX", "Z", 8, 4, 'B', ftFloat, 8, 4},
    };
    // The survey starts with ten fields, and a new one is appended last, so after the increment it
    // stands at count - 1 in both the table and the dictionary.
    int count = 10;
    for (const auto &c : cases) {
        AddNewVariable(DataFileName, c.name, c.letter, c.size, c.decimals);
        // The operation must leave the table closed; reopening is the caller's job.
        EXPECT_FALSE(table().isOpen()) << c.name;
        reopen();
        ++count;
        ASSERT_EQ(table().fieldCount(), count) << c.name;
        const xbase::Field &f = table().field(count - 1);
        EXPECT_EQ(QString::fromStdString(f.name), c.name);
        EXPECT_EQ(f.type, c.type) << c.name;
        ASSERT_EQ(VarInfoList.count(), count);
        const VariableInfo &info = VarInfoList[count - 1];
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.VarType, c.varType) << c.name;
        EXPECT_EQ(info.DisplayWidth, c.width) << c.name;
        EXPECT_EQ(info.Decimal, c.dictDecimals) << c.name;
        for (table().first(); !table().eof(); table().next()) {
            if (f.isMemo() || f.isText())  // text fields take no NULL: empty
                EXPECT_TRUE(table().getBytes(count - 1).empty()) << c.name;
            else
                EXPECT_TRUE(table().isNull(count - 1)) << c.name << " record " << table().recno();
        }
        EXPECT_EQ(values(), kSurveyValues) << c.name;
        TheDataSet().Table1.close();
    }
    // The dictionary on disk holds one record per field, in order.
    VarInfoList.clear();  // forget, then read back
    reopen();
    TheDataSet().readSideFiles();
    EXPECT_EQ(dictionaryNames(), fieldNames());
    // GENDER2 links by position, and 2 is the index of SEX. Fields appended at the end leave that
    // index as it was.
    EXPECT_EQ(VarInfoList.find("GENDER2")->LinkToVar, 2);
    EXPECT_EQ(VarInfoList.find("OK")->DisplayWidth, 2);
}

// The project's text mode at the moment of the call decides the kind of text field. Both kinds
// have field letter 'V', so the unicode flag and the dictionary type are what tell them apart.
TEST_F(RestructureTest, TextFieldsFollowTheProjectsMode)
{
    SetProjectTextMode(true);
    AddNewVariable(DataFileName, "OLDTEXT", "C", 12, 0);
    // Turns the mode back before the second field, which also shows that one table can hold both
    // kinds.
    SetProjectTextMode(false);
    AddNewVariable(DataFileName, "NEWTEXT", "K", 12, 0);
    reopen();
    const xbase::Field &legacy = table().field(table().fieldIndex("OLDTEXT"));
    const xbase::Field &wide = table().field(table().fieldIndex("NEWTEXT"));
    EXPECT_EQ(legacy.type, 'V');
    EXPECT_FALSE(legacy.unicode);
    EXPECT_EQ(VarInfoList.find("OLDTEXT")->VarType, ftString);
    EXPECT_EQ(wide.type, 'V');
    EXPECT_TRUE(wide.unicode);
    EXPECT_EQ(VarInfoList.find("NEWTEXT")->VarType, ftWideString);
}

// Each entry is name, letter, size and decimals separated by tabs. D1 asks for a number of size 2
// without decimals and is recorded as ftFloat, the type really created, not as an integer.
TEST_F(RestructureTest, SeveralVariablesAtOnceRecordTheTypeCreated)
{
    AddVariableFields(DataFileName, {"D1\tN\t2\t0", "D2\tI\t4\t0", "D3\tF\t8\t3", "D4\tC\t5\t0"});
    reopen();
    // The first ten names are the survey's own fields; the added ones follow in the order given.
    EXPECT_EQ(fieldNames().mid(10), QStringList({"D1", "D2", "D3", "D4"}));
    EXPECT_EQ(VarInfoList.find("D1")->VarType, ftFloat);
    EXPECT_EQ(VarInfoList.find("D1")->Decimal, 0);
    EXPECT_EQ(VarInfoList.find("D2")->VarType, ftInteger);
    EXPECT_EQ(table().field(table().fieldIndex("D2")).type, 'I');
    EXPECT_EQ(VarInfoList.find("D3")->Decimal, 3);
    EXPECT_EQ(VarInfoList.find("D4")->VarType, ftWideString);
    EXPECT_EQ(values(), kSurveyValues);
}

TEST_F(RestructureTest, NewVariablesJoinTheShownSetButNotUnderAll)
{
    const QByteArray setsBefore = side("set");
    // Tab 0 stands for all variables and has no member list to extend, so the set file must stay
    // byte for byte the same.
    SetTabs.selected = 0;
    AddNewVariable(DataFileName, "FIRST", "B", 8, 0);
    EXPECT_EQ(side("set"), setsBefore);

    SetTabs.selected = 2;  // "Money"
    AddNewVariable(DataFileName, "SECOND", "B", 8, 0);
    AddVariableFields(DataFileName, {"THIRD\tI\t4\t0", "FOURTH\tI\t4\t0"});
    // Tab 2 is VarSetList[1], since tab 0 takes the first place. Names join after the existing
    // members in the order they were added, and FIRST is absent because it was added under tab 0.
    EXPECT_EQ(VarSetList[1].Members, QStringList({"INCOME", "SEX", "SECOND", "THIRD", "FOURTH"}));
    EXPECT_EQ(side("set"), QByteArray("Demog\r\n\tAGE\r\n\tSEX\r\nMoney\r\n\tINCOME\r\n\tSEX\r\n\tSECOND\r\n"
                                      "\tTHIRD\r\n\tFOURTH\r\n"));
}

// Deletes first a field that belongs to no set, then one that belongs to both and is also the
// target of a link.
TEST_F(RestructureTest, DeletingRemapsLinksAndTouchesSetsOnlyForMembers)
{
    const QByteArray setsBefore = side("set");
    DeleteVariableFields(DataFileName, {"NOTE"});
    EXPECT_EQ(side("set"), setsBefore);
    reopen();
    EXPECT_EQ(fieldNames(), QStringList({"R3C_N0", "AGE", "SEX", "INCOME", "NAME", "PIC", "DOC", "BIRTH",
                                         "GENDER2"}));
    EXPECT_EQ(dictionaryNames(), fieldNames());
    // NOTE stood at index 5, behind SEX at index 2, so the link to SEX keeps its number.
    EXPECT_EQ(VarInfoList.find("GENDER2")->LinkToVar, 2);
    TheDataSet().Table1.close();

    // SEX is in both sets, and GENDER2 shows its labels.
    DeleteVariableFields(DataFileName, {"SEX"});
    EXPECT_EQ(side("set"), QByteArray("Demog\r\n\tAGE\r\nMoney\r\n\tINCOME\r\n"));
    reopen();
    TheDataSet().readSideFiles();  // what callers do: read the side files again
    EXPECT_EQ(dictionaryNames(), fieldNames());
    const VariableInfo &g = *VarInfoList.find("GENDER2");
    // With its target gone the link becomes -1, and GENDER2 takes over a copy of the labels it had
    // been showing, so its codes keep their meaning.
    EXPECT_EQ(g.LinkToVar, -1);
    EXPECT_EQ(g.ValueLabel, QStringList({"1 = 'Male'", "2 = 'Female'"}));
    EXPECT_EQ(VarInfoList.find("BIRTH")->Alignment, 1);
    EXPECT_EQ(VarInfoList.find("AGE")->Description, "Age in years");
    QStringList expected;
    // The first row "34.5|1|1234.5|Zoë|first note|2" becomes "34.5|-|1234.5|Zoë|-|2"; the other
    // columns must come through unchanged.
    for (QString row : kSurveyValues) {
        QStringList cols = row.split('|');
        cols[1] = "-";  // SEX
        cols[4] = "-";  // NOTE
        expected << cols.join('|');
    }
    EXPECT_EQ(values(), expected);
}

// SEX is a set member and the target of a link, NAME is neither. The side files are read again, so
// the checks on the dictionary and the sets cover what was saved.
TEST_F(RestructureTest, RenameKeepsTypeDictionaryRecordAndSetMemberships)
{
    RenameVariable(DataFileName, "SEX", "GENDER");
    RenameVariable(DataFileName, "NAME", "FULLNAME");
    reopen();
    TheDataSet().readSideFiles();
    EXPECT_EQ(fieldNames(), QStringList({"R3C_N0", "AGE", "GENDER", "INCOME", "FULLNAME", "NOTE", "PIC", "DOC",
                                         "BIRTH", "GENDER2"}));
    const xbase::Field &fullName = table().field(4);
    EXPECT_EQ(fullName.type, 'V');
    EXPECT_TRUE(fullName.unicode);
    EXPECT_EQ(fullName.length, 12);
    EXPECT_EQ(table().field(1).decimals, 1);
    EXPECT_EQ(VarInfoList.find("GENDER")->Description, "Sex");
    EXPECT_EQ(VarInfoList.find("GENDER")->ValueLabel, QStringList({"1 = 'Male'", "2 = 'Female'"}));
    // The link is a position, and renaming moves nothing, so it stays 2.
    EXPECT_EQ(VarInfoList.find("GENDER2")->LinkToVar, 2);
    EXPECT_EQ(VarSetList[0].Members, QStringList({"AGE", "GENDER"}));
    EXPECT_EQ(VarSetList[1].Members, QStringList({"INCOME", "GENDER"}));
}

TEST_F(RestructureTest, ReorderKeepsTheKeyFirstAndTheLinksOnTheirVariables)
{
    // The list names the nine fields other than R3C_N0, which is put first without being asked
    // for.
    ApplyVariableOrder({"GENDER2", "NAME", "BIRTH", "AGE", "SEX", "INCOME", "NOTE", "PIC", "DOC"});
    reopen();
    TheDataSet().readSideFiles();
    EXPECT_EQ(fieldNames(), QStringList({"R3C_N0", "GENDER2", "NAME", "BIRTH", "AGE", "SEX", "INCOME", "NOTE",
                                         "PIC", "DOC"}));
    EXPECT_EQ(dictionaryNames(), fieldNames());
    EXPECT_EQ(VarInfoList.find("GENDER2")->LinkToVar, 5);  // SEX's new place
    // Index 1 is now GENDER2. Its labels come through the link, so this fails if the link still
    // pointed to the old position 2, which now holds NAME.
    EXPECT_EQ(VarInfoList.labelsOf(1), QStringList({"1 = 'Male'", "2 = 'Female'"}));
    EXPECT_EQ(VarInfoList.find("AGE")->Decimal, 1);
    EXPECT_EQ(table().field(2).type, 'V');
    EXPECT_TRUE(table().field(2).unicode);
    EXPECT_EQ(values(), kSurveyValues);
}

// A refusal has to come before anything is written. The operations run one after another against a
// single snapshot, so a file changed by one of them would show up in the later rounds too.
TEST_F(RestructureTest, RefusedOperationsChangeNoFile)
{
    const QStringList files = {"dbf", "fpt", "str", "set", "vlb"};
    QList<QByteArray> before;
    for (const QString &ext : files)
        before << side(ext.toLatin1().constData());

    // Covers bad names, names already in use, a name repeated within one call, unknown names and
    // an incomplete order. Where a call mixes a good entry with a bad one, as NEW1 with A-B, the
    // good one must not be applied either.
    const std::vector<std::function<void()>> operations = {
        [] { AddNewVariable(DataFileName, "9BAD", "B", 8, 0); },
        [] { AddNewVariable(DataFileName, "age", "B", 8, 0); },
        [] { AddNewVariable(DataFileName, "TOOLONGNAME", "B", 8, 0); },
        [] { AddNewVariable(DataFileName, "AGE", "B", 8, 0); },
        [] { AddVariableFields(DataFileName, {"NEW1\tB\t8\t0", "NEW1\tI\t4\t0"}); },
        [] { AddVariableFields(DataFileName, {"NEW1\tB\t8\t0", "A-B\tI\t4\t0"}); },
        [] { RenameVariable(DataFileName, "AGE", "SEX"); },
        [] { RenameVariable(DataFileName, "NOSUCH", "OTHER"); },
        [] { DeleteVariableFields(DataFileName, {"AGE", "NOSUCH"}); },
        [] { ApplyVariableOrder({"AGE", "SEX"}); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_THROW(operations[i](), RestructureError) << "operation " << i;
        EXPECT_FALSE(table().isOpen()) << i;
        for (int k = 0; k < files.size(); ++k)
            EXPECT_EQ(side(files[k].toLatin1().constData()), before[k]) << "operation " << i << " " << files[k].toStdString();
    }
    // The dictionary in memory must be untouched as well, not just its file.
    EXPECT_EQ(VarInfoList.count(), 10);
    reopen();
    EXPECT_EQ(values(), kSurveyValues);
}

// The dictionary's Decimal doubles as a content mark for binary fields: 10 for a picture, 1 for
// text, 0 while nothing is known.
TEST_F(RestructureTest, PictureAndTextMarks)
{
    reopen();
    xbase::Table &t = table();
    // The empty record has to come first: after record 1 the mark is stored in the dictionary, and
    // the undecided state could no longer be seen.
    t.goToRecno(2);  // PIC empty here: nothing is learned from it
    EXPECT_FALSE(IsImageField(t, "PIC"));
    EXPECT_EQ(VarInfoList.find("PIC")->Decimal, 0);
    t.goToRecno(1);  // "IMG=42"
    EXPECT_TRUE(IsImageField(t, "PIC"));
    EXPECT_EQ(VarInfoList.find("PIC")->Decimal, 10);
    EXPECT_FALSE(IsImageField(t, "DOC"));  // marked text (1)
    EXPECT_TRUE(IsNotImageField(t, "DOC"));
    // An unknown field counts as not a picture in both questions, so the two functions stay
    // opposites here.
    EXPECT_FALSE(IsImageField(t, "NOSUCH"));
    EXPECT_TRUE(IsNotImageField(t, "NOSUCH"));
    EXPECT_TRUE(IsBinaryField(t, "PIC"));
    EXPECT_FALSE(IsBinaryField(t, "NOTE"));

    const QString str = ProjectWorkFolder + "NtrProj.str";
    MarkImageVariable("DOC", str);
    EXPECT_EQ(VarInfoList.find("DOC")->Decimal, 10);
    // The mark is the fifth column, after name, alignment, read-only flag and width. The
    // surrounding line ends ensure that a whole line is matched.
    EXPECT_TRUE(readFile(str).contains("\r\nDOC\t0\t0\t8\t10\t\t1\t\t1\t\t-1\t0\t\t\t\t\t\t\r\n"));
    MarkTextVariable("DOC", QString());
    EXPECT_EQ(VarInfoList.find("DOC")->Decimal, 1);

    // The last part takes the rest of the line with its tabs and gains one at the end, whereas a
    // line with too few columns is padded with empty texts.
    EXPECT_EQ(SplitStructureLine("a\tb\tc", 2), QStringList({"a", "b\tc\t"}));
    EXPECT_EQ(SplitStructureLine("a", 3), QStringList({"a", "", ""}));
}

// TextFieldType is a global and no fixture restores it, so the test sets it at the start and puts
// it back at the end.
TEST(NewFieldDefinition, TextsPassedToTheEngine)
{
    TextFieldType = "NVARCHAR";
    const struct
    {
        const char *letter;
        const char *definition;
    } cases[] = {
        {"B", "X,DOUBLE,10,3,NULL"}, {"F", "X,DOUBLE,10,3,NULL"}, {"N", "X,DOUBLE,10,3,NULL"},
        {"?", "X,DOUBLE,10,3,NULL"}, {"C", "X,NVARCHAR,12"},       {"K", "X,NVARCHAR,12"},
        {"D", "X,DATE,1,NULL"},      {"I", "X,INTEGER,4,NULL"},    {"L", "X,LOGICAL,1,NULL"},
        {"M", "X,MEMO,10"},          {"T", "X,BINARY,4"},
    };
    // Size 12 and decimals 3 go in for every letter. Text keeps the 12, a double keeps the 3 but
    // has a fixed size of 10, and the remaining types ignore both.
    for (const auto &c : cases)
        EXPECT_EQ(NewFieldDefinition("X", c.letter, 12, 3), c.definition) << c.letter;
    TextFieldType = "VARCHAR";
    EXPECT_EQ(NewFieldDefinition("X", "C", 5, 0), "X,VARCHAR,5");
    TextFieldType = "NVARCHAR";
}

} // namespace
