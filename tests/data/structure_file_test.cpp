/*
 * Checks how the dictionary file is read, repaired and written, using files whose bytes are
 * spelled out by hand. A test usually builds a field list with makeTable, calls ReadStructure to
 * fill the globals VarInfoList and DataAccessRights from those fields and the file beside them,
 * then inspects the globals or saves them and compares bytes. ReadStructure has to come first,
 * since saving and the editor functions work on the list it builds. The last part moves single
 * records between that list and the fields of an editor.
 */
#include "data/structure_file.h"

#include "data_test_support.h"

namespace {

class StructureFileTest : public DataModelTest
{
protected:
    // The checks below use positions in this list: AGE is 1, NAME is 2 and SEX is 5 of six
    // variables.
    const std::string kDefs = "R3C_N0,CHAR,10;AGE,DOUBLE,8,2,NULL;NAME,CHAR,60;NOTE,MEMO;PIC,BINARY;SEX,INTEGER,NULL";

    QString strPath() const { return folder + "NtrProj.str"; }
    // The name must exist in the list, since the result of find is dereferenced directly.
    const VariableInfo &var(const char *name) { return *VarInfoList.find(name); }
};

// With no file to read, the defaults come from the field list and are saved during the read
// itself. The first line holds the seven rights, and each later line starts with name, alignment,
// read-only flag, width and decimals.
TEST_F(StructureFileTest, MissingFileIsWrittenAtOnceFromTheDefaults)
{
    // The example of a new table: "R3C_N0" C(10) and a double AGE (stored
    // length 8), written by hand from the column list.
    ReadStructure(makeTable("R3C_N0,CHAR,10;AGE,DOUBLE,8,2,NULL"));
    EXPECT_EQ(readFile(strPath()),
              kBom + visibleToBytes("1111111␍␊"
                                    "R3C_N0⇥0⇥0⇥10⇥2⇥⇥1⇥⇥1⇥⇥-1⇥0⇥⇥⇥⇥⇥⇥␍␊"
                                    "AGE⇥1⇥0⇥8⇥2⇥⇥1⇥⇥1⇥⇥-1⇥0⇥⇥⇥⇥⇥⇥␍␊"));
    EXPECT_TRUE(DataModified);
}

TEST_F(StructureFileTest, NewVariablesGetTheirDefaultWidths)
{
    ReadStructure(makeTable(kDefs));
    ASSERT_EQ(VarInfoList.count(), 6);
    // A 60-character text is shown 50 wide; memo and blob 8 whatever their size.
    EXPECT_EQ(var("NAME").DisplayWidth, 50);
    EXPECT_EQ(var("NOTE").DisplayWidth, 8);
    EXPECT_EQ(var("PIC").DisplayWidth, 8);
    EXPECT_EQ(var("SEX").DisplayWidth, 4);
    EXPECT_EQ(var("NAME").VarType, ftString);
    EXPECT_EQ(var("NOTE").VarType, ftMemo);
    EXPECT_EQ(var("PIC").VarType, ftBlob);
    EXPECT_EQ(var("SEX").VarType, ftInteger);
    EXPECT_EQ(var("AGE").VarType, ftFloat);
    EXPECT_EQ(var("NAME").Alignment, 0);
    EXPECT_EQ(var("SEX").Alignment, 1);
    // After a read the current variable is the last one in the list, here SEX.
    EXPECT_EQ(CurVarInfo, &VarInfoList[5]);
}

// One damaged file and what must be left after reading it; the text in what labels a failure.
struct ReadCase
{
    const char *what;
    QByteArray file;
    std::function<void(const VariableInfoList &, const AccessRights &)> check;
};

TEST_F(StructureFileTest, ReadsDamagedAndOddFilesWithTheDefaults)
{
    // The same six variables serve all cases. ReadStructure starts again from their defaults, so
    // the width 12 that the first case gives AGE is back to 8 in the later ones.
    const auto fields = makeTable(kDefs);
    const QString password100 = QString(100, QLatin1Char('p'));
    const ReadCase cases[] = {
        {"no permissions line: every right, first line read as a variable",
         "AGE\t2\t1\t12\t3\t9\t0\t0\t1\t99\t-1\t100\tK\tDesc\tF\t\t\tL1\xE2\x80\xA0L2\r\n",
         [](const VariableInfoList &l, const AccessRights &r) {
             // The line starting with AGE is not taken for permissions, so the rights keep their
             // defaults and the line is not lost.
             EXPECT_EQ(r, AccessRights{});
             // Columns count from 0 at the name: link is 10, order 11, key value 12, description
             // 13, formula 14, and the long description is 17.
             const VariableInfo &v = l[1];
             EXPECT_EQ(v.Alignment, 2);
             EXPECT_TRUE(v.ReadOnly);
             EXPECT_EQ(v.DisplayWidth, 12);
             EXPECT_EQ(v.Decimal, 3);
             EXPECT_EQ(v.Missing1, "9");
             EXPECT_FALSE(v.Range2);  // column 6
             EXPECT_EQ(v.Missing2, "0");
             EXPECT_TRUE(v.Range3);   // column 8
             EXPECT_EQ(v.Missing3, "99");
             EXPECT_EQ(v.LinkToVar, -1);
             EXPECT_EQ(v.QuantitativeOrder, 100);
             EXPECT_EQ(v.KeyValue, "K");
             EXPECT_EQ(v.Description, "Desc");
             EXPECT_EQ(v.Formula, "F");
             EXPECT_EQ(v.LongDesc, QString::fromUtf8("L1†L2"));
         }},
        {"a short permissions line grants the missing rights", "10\r\n",
         [](const VariableInfoList &, const AccessRights &r) {
             // "10" sets the first two rights, modify data and create variable; the five that have
             // no character are granted.
             EXPECT_TRUE(r.ModifyData);
             EXPECT_FALSE(r.CreateVar);
             EXPECT_TRUE(r.DeleteVar && r.CreateRecord && r.DeleteRecord && r.ExportData && r.ModifyStructure);
             EXPECT_EQ(r.Password, "");
         }},
        {"rights and stored password form", "0101010P2$c2FsdA==$a2V5\r\n",
         [](const VariableInfoList &, const AccessRights &r) {
             // The first seven characters are the rights, and the password follows at once without
             // a separator.
             EXPECT_EQ(r.flagsText(), "0101010");
             EXPECT_EQ(r.Password, "P2$c2FsdA==$a2V5");
         }},
        {"the password is characters 8 to 107", "1111111" + QByteArray(100, 'p') + "TAIL\r\n",
         [&](const VariableInfoList &, const AccessRights &r) { EXPECT_EQ(r.Password, password100); }},
        {"an empty first line is the permissions line", "\r\nAGE\t2\r\n",
         [](const VariableInfoList &l, const AccessRights &r) {
             // The empty line is used up as the permissions line, so AGE on the second line is
             // still read as a variable.
             EXPECT_EQ(r, AccessRights{});
             EXPECT_EQ(l[1].Alignment, 2);
         }},
        {"a short line keeps the defaults of its numbers, texts become empty", "1111111\nAGE\t2\n",
         [](const VariableInfoList &l, const AccessRights &) {
             // Only the alignment is present. Range2 and Range3 stay true here because their
             // columns are absent, unlike columns that hold something unreadable. The file also
             // ends its lines with a bare line feed.
             const VariableInfo &v = l[1];
             EXPECT_EQ(v.Alignment, 2);
             EXPECT_EQ(v.DisplayWidth, 8);
             EXPECT_EQ(v.Decimal, 2);
             EXPECT_TRUE(v.Range2);
             EXPECT_TRUE(v.Range3);
             EXPECT_EQ(v.LinkToVar, -1);
             EXPECT_EQ(v.Description, "");
         }},
        {"non-numbers fall back to the listed defaults",
         "1111111\r\nNAME\tx\ty\tz\tw\t\tq\t\tq\t\tq\tq\r\n",
         [](const VariableInfoList &l, const AccessRights &) {
             const VariableInfo &v = l[2];
             // The fallback for an unreadable alignment is 1, not the 0 that a text variable gets
             // by default. The range flags likewise turn false instead of keeping their default of
             // true.
             EXPECT_EQ(v.Alignment, 1);
             EXPECT_FALSE(v.ReadOnly);
             EXPECT_EQ(v.DisplayWidth, 50);  // the current width
             EXPECT_EQ(v.Decimal, 0);
             EXPECT_FALSE(v.Range2);
             EXPECT_FALSE(v.Range3);
             EXPECT_EQ(v.LinkToVar, -1);
             EXPECT_EQ(v.QuantitativeOrder, 0);
         }},
        {"values outside a byte and links to no variable", "1111111\r\nAGE\t1\t0\t300\t-1\t\t1\t\t1\t\t7\t256\r\n"
                                                          "SEX\t1\t0\t5\t0\t\t1\t\t1\t\t1\t0\r\n",
         [](const VariableInfoList &l, const AccessRights &) {
             // A width of 300 does not fit a byte, so the default 8 stays, while decimals of -1
             // and an order of 256 become 0. Link 7 is past the last index 5 and is dropped, but
             // SEX's link to 1 is valid.
             EXPECT_EQ(l[1].DisplayWidth, 8);
             EXPECT_EQ(l[1].Decimal, 0);
             EXPECT_EQ(l[1].LinkToVar, -1);  // there are six variables
             EXPECT_EQ(l[1].QuantitativeOrder, 0);
             EXPECT_EQ(l[5].LinkToVar, 1);
         }},
        {"names match exactly; unknown lines are skipped", "1111111\r\nage\t2\r\nNOBODY\t2\r\nSEX\t0\r\n",
         [](const VariableInfoList &l, const AccessRights &) {
             // The line "age" does not reach AGE, which keeps its default alignment.
             EXPECT_EQ(l[1].Alignment, 1);
             EXPECT_EQ(l[5].Alignment, 0);
         }},
        {"Windows-1252 bytes without a byte-order mark", "1111111\r\nNAME\t0\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t\t\xE9t\xE9\r\n",
         [](const VariableInfoList &l, const AccessRights &) {
             // Byte 0xE9 followed by t is not valid UTF-8 and is read as Windows-1252. The † in
             // the first case is valid UTF-8, also without a mark, and is read as such.
             EXPECT_EQ(l[2].Description, QString::fromUtf8("été"));
         }},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(strPath(), c.file));
        ReadStructure(fields);
        c.check(VarInfoList, DataAccessRights);
    }
    // None of these repairs may show a message.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(StructureFileTest, APasswordClearsFullAccess)
{
    const auto fields = makeTable(kDefs);
    writeFile(strPath(), "1111111P2$x$y\r\n");
    // Set before both reads, so that the outcome depends on the file: with a password the flag is
    // cleared, without one it is still true.
    FullAccess = true;
    ReadStructure(fields);
    EXPECT_FALSE(FullAccess);
    writeFile(strPath(), "1111111\r\n");
    FullAccess = true;
    ReadStructure(fields);
    EXPECT_TRUE(FullAccess);
}

TEST_F(StructureFileTest, Utf8RoundTripKeepsEveryCharacterAndNeutralisesLineBreaks)
{
    ReadStructure(makeTable("R3C_N0,CHAR,10;AGE,DOUBLE,8,2,NULL"));
    VariableInfo &age = *VarInfoList.find("AGE");
    age.Description = QString::fromUtf8("Ηλικία 年龄 😀");
    // Line breaks and tabs would split the record, so they are replaced on saving. In the long
    // description "\r\n", "\n" and "\r" each become one †; elsewhere each such character becomes a
    // space, so "A\r\nB" turns into "A  B" with two spaces.
    age.LongDesc = "one\r\ntwo\nthree\rfour\tfive";
    age.Missing1 = "9\t9";
    age.Formula = "A\r\nB";
    age.KeyValue = "k\n";
    DataAccessRights.ModifyData = false;
    DataAccessRights.Password = "P2$abc$def";
    SaveStructure();
    EXPECT_EQ(readFile(strPath()),
              kBom + visibleToBytes(QString::fromUtf8("0111111P2$abc$def␍␊"
                                                      "R3C_N0⇥0⇥0⇥10⇥2⇥⇥1⇥⇥1⇥⇥-1⇥0⇥⇥⇥⇥⇥⇥␍␊"
                                                      "AGE⇥1⇥0⇥8⇥2⇥9 9⇥1⇥⇥1⇥⇥-1⇥0⇥k ⇥Ηλικία 年龄 😀⇥A  B⇥⇥⇥"
                                                      "one†two†three†four five␍␊")));

    // Reading does not turn † back into a line break, so the replaced text is what later sessions
    // see.
    ReadStructure(makeTable("R3C_N0,CHAR,10;AGE,DOUBLE,8,2,NULL"));
    const VariableInfo &back = *VarInfoList.find("AGE");
    EXPECT_EQ(back.Description, QString::fromUtf8("Ηλικία 年龄 😀"));
    EXPECT_EQ(back.LongDesc, QString::fromUtf8("one†two†three†four five"));
    EXPECT_EQ(back.Missing1, "9 9");
    EXPECT_EQ(DataAccessRights.flagsText(), "0111111");
    EXPECT_EQ(DataAccessRights.Password, "P2$abc$def");
}

TEST_F(StructureFileTest, LegacyModeWritesWindows1252AndWarnsOnceAboutLostCharacters)
{
    ReadStructure(makeTable("AGE,DOUBLE,8,2,NULL"));
    LegacyAnsiMode = true;
    VarInfoList[0].Description = QString::fromUtf8("é†Ω");
    // Drops earlier messages, so the count below covers this save alone.
    InteractionService::instance().clearShownBoxes();
    SaveStructure();
    // é is 0xE9 and † 0x86 in Windows-1252; Ω has no byte there.
    EXPECT_EQ(readFile(strPath()), QByteArray("1111111\r\nAGE\t1\t0\t8\t2\t\t1\t\t1\t\t-1\t0\t\t\xE9\x86?\t\t\t\t\r\n"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains("NtrProj.str"));
    // The message opens with the number of characters lost, here just the Ω.
    EXPECT_TRUE(boxes()[0].text.startsWith("1 "));

    ReadStructure(makeTable("AGE,DOUBLE,8,2,NULL"));
    EXPECT_EQ(VarInfoList[0].Description, QString::fromUtf8("é†?"));
}

// The argument names a data file, and its extension is swapped for .str. A missing folder is an
// error; saving does not create it.
TEST_F(StructureFileTest, SaveWithAFileNameWritesBesideThatFile)
{
    ReadStructure(makeTable("AGE,DOUBLE,8,2,NULL"));
    EXPECT_THROW(SaveStructure(folder + "missing/Other.DBF"), SideFileError);
    QDir().mkpath(folder + "copy");
    SaveStructure(folder + "copy/Other.DBF");
    EXPECT_EQ(readFile(folder + "copy/Other.str"), readFile(strPath()));
}

// The read must find Survey.STR for SURVEY.DBF, and the save must reuse that name. On a
// case-sensitive file system a second dictionary would otherwise appear beside the first.
TEST_F(StructureFileTest, AnExistingFileIsFoundAndReplacedWhateverItsCase)
{
    const auto fields = makeTable("AGE,DOUBLE,8,2,NULL", "SURVEY.DBF");
    writeFile(folder + "Survey.STR", "1111111\r\nAGE\t2\r\n");
    ReadStructure(fields);
    EXPECT_EQ(VarInfoList[0].Alignment, 2);
    SaveStructure();
    EXPECT_EQ(filesIn(folder), QStringList({"SURVEY.DBF", "Survey.STR"}));
}

} // namespace

namespace {

class NvarEditorTest : public DataModelTest
{
};

// GetNvarStructure copies a variable into the editor fields and SaveNvarStructure copies them
// back, correcting values that are out of range.
TEST_F(NvarEditorTest, MovesOneRecordToAndFromTheEditorFields)
{
    ReadStructure(makeTable("NAME,CHAR,10;AGE,DOUBLE,8,2,NULL;SEX,INTEGER,NULL"));
    VariableInfo &age = VarInfoList[1];
    age.DisplayWidth = 0;
    age.Formula = "YEAR - BORN";
    age.Range2 = false;
    age.Alignment = 2;
    NvarEditorFields e;
    GetNvarStructure(1, e, 2);
    // A width of 0 is replaced by 12 in the variable itself, not just in the editor.
    EXPECT_EQ(age.DisplayWidth, 12);
    EXPECT_EQ(e.DisplayWidth, 12);
    // Recompute is offered because AGE has a formula; NAME, loaded below, has none, and being text
    // it shows no decimals.
    EXPECT_TRUE(e.RecomputeEnabled);
    EXPECT_EQ(e.Caption, "Variable definition: AGE");
    EXPECT_EQ(e.EditedName, "AGE");
    EXPECT_FALSE(e.MisLess2);
    EXPECT_TRUE(e.MisMore3);
    EXPECT_TRUE(e.DecimalsVisible);
    EXPECT_EQ(e.NbDecMax, 2);
    EXPECT_EQ(e.Alignment, 2);
    GetNvarStructure(0, e, 0);
    EXPECT_FALSE(e.DecimalsVisible);
    EXPECT_FALSE(e.RecomputeEnabled);

    // A linked variable's labels go to the variable it links to.
    VariableInfo &sex = VarInfoList[2];
    sex.LinkToVar = 1;
    sex.ValueLabel = QStringList{"stale"};
    GetNvarStructure(2, e, 0);
    e.ValueLabels = QStringList{"1 = 'one'"};
    e.Description = "Sex";
    e.Alignment = 7;
    e.DisplayWidth = 300;
    SaveNvarStructure(2, e);
    // The variable's own stale list is emptied, so the linked target is the single place that
    // holds the labels.
    EXPECT_TRUE(sex.ValueLabel.isEmpty());
    EXPECT_EQ(age.ValueLabel, QStringList({"1 = 'one'"}));
    EXPECT_EQ(sex.Description, "Sex");
    // Alignment 7 falls back to 1, and width 300 is cut to 255. The file reader differs here: it
    // ignores a width of 300 and keeps the default.
    EXPECT_EQ(sex.Alignment, 1);
    EXPECT_EQ(sex.DisplayWidth, 255);
    EXPECT_EQ(CurVarInfo, &sex);
}

} // namespace
