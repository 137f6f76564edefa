// Editing cases through the data set: the access rights every write
// function checks, what typed texts may store, new cases, keys, the
// modified flag and the cell clipboard's texts.
#include "core/interaction.h"
#include "core/project_state.h"
#include "core/shared_state.h"
#include "data/case_editing.h"
#include "data/restructure.h"
#include "data/structure_file.h"

#include "opening_support.h"

#include <QLocale>

#include <functional>

namespace {

// Runs each test on the opened survey and puts the global rights, password flag and locale back
// afterwards, because they would otherwise carry over into the next test.
class CaseEditingTest : public OpenedDataTest
{
protected:
    void SetUp() override
    {
        OpenedDataTest::SetUp();
        openSurvey();
        // Typed dates are read in this format, so "02/30/2001" below means the 30th of February
        // and not a misplaced month.
        TheDataSet().Table1.setDateFormat("MM/DD/CCYY");
    }
    void TearDown() override
    {
        DataAccessRights = AccessRights{};
        FullAccess = false;
        QLocale::setDefault(QLocale::c());
        OpenedDataTest::TearDown();
    }
    static xbase::Table &table() { return TheDataSet().Table1; }
    static int field(const char *name) { return table().fieldIndex(name); }
    // Reads the table's file from the work folder as raw bytes; a file that cannot be opened gives
    // an empty array.
    QByteArray workFile(const char *name) const
    {
        QFile f(ProjectWorkFolder + QString::fromLatin1(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(CaseEditingTest, HasRightNeedsModifyDataForCreatingAndDeleting)
{
    struct Case
    {
        bool modifyData, box, fullAccess, expected;
    } cases[] = {
        {true, true, false, true},
        {false, true, false, false},  // the box alone counts only with ModifyData
        {true, false, false, false},
        {false, false, true, true},   // the password lifts every right
    };
    for (const Case &c : cases) {
        AccessRights r;
        r.ModifyData = c.modifyData;
        // The four rights share one value, so each row of the table is checked against all of them
        // in the loop below.
        r.CreateVar = r.DeleteVar = r.CreateRecord = r.DeleteRecord = c.box;
        DataAccessRights = r;
        FullAccess = c.fullAccess;
        for (DataRight right : {DataRight::CreateVar, DataRight::DeleteVar, DataRight::CreateRecord,
                                DataRight::DeleteRecord})
            EXPECT_EQ(hasRight(right), c.expected) << c.modifyData << c.box << c.fullAccess;
    }
}

// Each write function refuses by itself, with the right's caption, and
// the table and memo files stay byte for byte as they were.
TEST_F(CaseEditingTest, EveryWriteFunctionChecksItsRightAndWritesNothingWhenRefused)
{
    DataSet &data = TheDataSet();
    struct Operation
    {
        const char *name;
        DataRight right;
        // Each entry makes one complete call. Those that act on the current record first move to
        // record 1, the others are given the record or the variable name.
        std::function<void()> run;
    } operations[] = {
        {"cell", DataRight::ModifyData, [&] { data.WriteCellText(1, field("AGE"), "40"); }},
        {"blank", DataRight::ModifyData,
         [&] {
             table().goToRecno(1);
             data.PutBlank("AGE");
         }},
        {"memo", DataRight::ModifyData, [&] { data.StoreMemoText(1, field("NOTE"), "changed"); }},
        {"blob", DataRight::ModifyData, [&] { data.StoreBlobBytes(1, field("DOC"), "{\\rtf1 x}"); }},
        {"new case", DataRight::CreateRecord, [&] { data.AppendCase(); }},
        {"delete case",
         DataRight::DeleteRecord,
         [&] {
             table().goToRecno(1);
             data.DeleteCurrentCase();
         }},
        {"new variable", DataRight::CreateVar, [] { AddNewVariable({}, "EXTRA", "B", 8, 2); }},
        {"delete variable", DataRight::DeleteVar, [] { DeleteVariableFields({}, {"AGE"}); }},
        {"rename", DataRight::ModifyStructure, [] { RenameVariable({}, "AGE", "YEARS"); }},
    };
    // Indexed by the numeric value of DataRight, so the order must follow the enumeration. The
    // print caption keeps its place although no operation here uses it.
    const char *const captions[] = {"Modify data", "Create new variables", "Delete existing variables",
                                    "Create new cases", "Delete existing cases", "Print or export data base",
                                    "Modify variable information"};
    // Taken before the first attempt and compared after the last, so a write by any of the
    // operations would show.
    const QByteArray dbf = workFile("NtrProj.dbf"), fpt = workFile("NtrProj.fpt");
    for (const Operation &op : operations) {
        // Starts from the default rights and takes away just the one under test, so the caption in
        // the message shows which right the function asked for.
        AccessRights r;
        switch (op.right) {
        case DataRight::ModifyData:
            r.ModifyData = false;
            break;
        case DataRight::CreateRecord:
            r.CreateRecord = false;
            break;
        case DataRight::DeleteRecord:
            r.DeleteRecord = false;
            break;
        case DataRight::CreateVar:
            r.CreateVar = false;
            break;
        case DataRight::DeleteVar:
            r.DeleteVar = false;
            break;
        default:
            r.ModifyStructure = false;
            break;
        }
        DataAccessRights = r;
        FullAccess = false;
        DataModified = false;
        try {
            op.run();
            // Reached only when the call returns normally. Without it, a function that skipped its
            // check would pass unnoticed.
            ADD_FAILURE() << op.name << " was not refused";
        } catch (const AccessRightError &e) {
            EXPECT_EQ(e.text(), QString("Not allowed by the access rights of this file: ")
                                    + captions[static_cast<int>(op.right)])
                << op.name;
        }
        EXPECT_FALSE(DataModified) << op.name;
        // Browse means that no edit or new record was left pending by the refused call.
        EXPECT_EQ(table().state(), xbase::Table::State::Browse) << op.name;
    }
    // The table is closed before its files are read again, so changes still held in memory would
    // reach the disk and be compared too.
    table().close();
    EXPECT_EQ(workFile("NtrProj.dbf"), dbf);
    EXPECT_EQ(workFile("NtrProj.fpt"), fpt);
}

TEST_F(CaseEditingTest, FullAccessLetsEveryCaseWriteThrough)
{
    // Both rights are withdrawn, so the two writes below can succeed only through FullAccess.
    DataAccessRights.ModifyData = false;
    DataAccessRights.DeleteRecord = false;
    FullAccess = true;
    DataSet &data = TheDataSet();
    data.WriteCellText(1, field("AGE"), "40");
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 40.0);
    table().goToRecno(2);
    data.DeleteCurrentCase();
    EXPECT_TRUE(table().isDeleted(2));
    EXPECT_TRUE(DataModified);
}

TEST_F(CaseEditingTest, TypedTextsAreCheckedBeforeAnythingIsStored)
{
    // The survey's fields: AGE double, SEX integer, NAME NVARCHAR(12),
    // BIRTH date.
    struct Case
    {
        // The refusals have different grounds: "1e999" is beyond the range of a double, 3000000000
        // is above the 32-bit limit of 2147483647, 3.5 is no whole number, and "thirteen char" has
        // 13 characters for a field of 12.
        const char *variable;
        const char *text;
        bool legal;
    } cases[] = {
        {"AGE", "3.5", true},
        {"AGE", "3,5", true},
        {"AGE", "", true},
        {"AGE", "abc", false},
        {"AGE", "1e999", false},
        {"SEX", "2", true},
        {"SEX", "3.5", false},
        {"SEX", "x", false},
        {"SEX", "3000000000", false},
        {"NAME", "twelve chars", true},
        {"NAME", "thirteen char", false},
        {"BIRTH", "02/30/2001", false},  // no such day: the engine refuses
    };
    for (const Case &c : cases) {
        const int f = field(c.variable);
        // Read anew for each row because the legal rows change the cell: by the time "abc" is
        // tried, the empty text has already emptied AGE.
        const std::string before = table().getTextAt(1, f);
        const QString where = QString("%1 \"%2\"").arg(c.variable, c.text);
        try {
            TheDataSet().WriteCellText(1, f, QString::fromUtf8(c.text));
            // Getting here means the text was stored, which is right only for a legal row; an
            // illegal one must end in the handler below.
            EXPECT_TRUE(c.legal) << where.toStdString();
        } catch (const IllegalCellValue &e) {
            EXPECT_FALSE(c.legal) << where.toStdString();
            EXPECT_EQ(e.text(), "Illegal value: " + QString::fromUtf8(c.text));
            EXPECT_EQ(table().getTextAt(1, f), before) << where.toStdString();
            EXPECT_EQ(table().state(), xbase::Table::State::Browse);
        }
    }
}

TEST_F(CaseEditingTest, CommaAndPointBothStoreThreeAndAHalfInAnyLocale)
{
    // German writes the decimal sign as a comma and groups thousands with a point, so a conversion
    // that followed the default locale would not read "3.5" as three and a half.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char *text : {"3.5", "3,5"}) {
        TheDataSet().WriteCellText(3, field("AGE"), text);
        EXPECT_EQ(table().getNumberAt(3, field("AGE")), 3.5) << text;
    }
}

TEST_F(CaseEditingTest, NewCaseHasEmptyNumbersAKeyAndMarksTheDataModified)
{
    DataModified = false;
    const std::uint32_t recno = TheDataSet().AppendCase();
    // The survey holds five physical records, so the new one is number 6.
    EXPECT_EQ(recno, 6u);
    EXPECT_TRUE(DataModified);
    for (const char *name : {"AGE", "SEX", "INCOME", "GENDER2"})
        EXPECT_TRUE(table().isNullAt(recno, field(name))) << name;
    const QString key = QString::fromStdString(table().getTextAt(recno, field("R3C_N0")));
    EXPECT_EQ(key.size(), 10);
    EXPECT_FALSE(key.trimmed().isEmpty());

    // A case with a key keeps it; a blank key gets a new one at its post.
    TheDataSet().WriteCellText(1, field("AGE"), "35");
    EXPECT_EQ(table().getTextAt(1, field("R3C_N0")), "A000000001");
    table().goToRecno(2);
    // Set directly on the table and not through the data set, which shows that the key is supplied
    // when the table posts.
    table().setText(field("R3C_N0"), "");
    table().post();
    EXPECT_EQ(QString::fromStdString(table().getTextAt(2, field("R3C_N0"))).trimmed().size(), 10);
}

// Converted tables have fields that cannot be NULL: their missing codes
// stand in, never 0; a table without the key field gets none.
TEST_F(CaseEditingTest, FieldsThatCannotBeNullGetTheirMissingCodes)
{
    const std::string path = (folder + "plain.dbf").toStdString();
    xbase::Table::create(path, "R3C_N0,C,10;N,INTEGER;D,DOUBLE,8,2;X,N,8,2;T,C,5");
    xbase::Table t;
    t.open(path);
    // The events have to be installed before the append. Nothing is set between append and post,
    // so the codes and the key checked below come from them.
    InstallTableEvents(t);
    t.append();
    t.post();
    EXPECT_EQ(t.getNumber(t.fieldIndex("N")), IntegerMissingValue);
    EXPECT_EQ(t.getNumber(t.fieldIndex("D")), SystemMissingValue);
    // An N field is stored as characters and can stay blank, so it reads as no value and needs no
    // code.
    EXPECT_FALSE(t.getNumber(t.fieldIndex("X")).has_value());
    EXPECT_EQ(QString::fromStdString(t.getText(t.fieldIndex("R3C_N0"))).size(), 10);

    StoreMissingValue(t, t.fieldIndex("N"));
    t.post();
    EXPECT_EQ(t.getNumber(t.fieldIndex("N")), IntegerMissingValue);
    t.close();

    const std::string keyless = (folder + "keyless.dbf").toStdString();
    xbase::Table::create(keyless, "A,C,10");
    // The same table object now opens another file, and the events are installed again for it.
    t.open(keyless);
    InstallTableEvents(t);
    t.append();
    t.post();
    EXPECT_EQ(t.getText(0), "");
}

TEST_F(CaseEditingTest, PutBlankEmptiesAndAFailedPostLeavesTheFlag)
{
    // PutBlank takes only a variable name and works on the current record, unlike WriteCellText,
    // which is given the record number.
    table().goToRecno(1);
    DataModified = false;
    TheDataSet().PutBlank("SEX");
    EXPECT_TRUE(table().isNullAt(1, field("SEX")));
    EXPECT_TRUE(DataModified);

    // A post the engine refuses: the flag and the cell stay.
    DataModified = false;
    // The exception leaves the hook before the record is written, as a failing disk would make it.
    table().beforePost = [](xbase::Table &) { throw xbase::Error("disk full"); };
    EXPECT_THROW(TheDataSet().WriteCellText(1, field("AGE"), "99"), xbase::Error);
    // The flag may be set only once a post has succeeded, or the data would count as modified with
    // nothing stored.
    EXPECT_FALSE(DataModified);
    EXPECT_EQ(table().getNumberAt(1, field("AGE")), 34.5);
    // The failed edit is dropped, so the value 99 is not left waiting for a later post.
    EXPECT_EQ(table().state(), xbase::Table::State::Browse);
}

TEST_F(CaseEditingTest, DeletingACaseMarksTheDataModified)
{
    DataModified = false;
    const std::uint32_t before = table().recordCount();
    table().goToRecno(2);
    TheDataSet().DeleteCurrentCase();
    // The count leaves out deleted records, so it falls by one.
    EXPECT_EQ(table().recordCount(), before - 1);
    EXPECT_TRUE(DataModified);
}

TEST_F(CaseEditingTest, ClipboardTextOfMissingCodesIsEmpty)
{
    // Record 2: SEX -214748364, INCOME -1.66e308; record 3: AGE NULL.
    EXPECT_EQ(CellClipboardText(table(), 2, field("SEX")), "");
    EXPECT_EQ(CellClipboardText(table(), 2, field("INCOME")), "");
    EXPECT_EQ(CellClipboardText(table(), 3, field("AGE")), "");
    EXPECT_EQ(CellClipboardText(table(), 1, field("AGE")), "34.5");
    EXPECT_EQ(CellClipboardText(table(), 1, field("NAME")), QString::fromUtf8("Zoë"));

    // Pasting the empty text empties the target.
    TheDataSet().WriteCellText(1, field("INCOME"), CellClipboardText(table(), 2, field("INCOME")));
    // The target becomes NULL; the source's code -1.66e308 is not copied, because the clipboard
    // text carries no trace of it.
    EXPECT_TRUE(table().isNullAt(1, field("INCOME")));
}

TEST_F(CaseEditingTest, MemoTextsOverTheLimitAreRefused)
{
    // One byte over the limit, since each x takes a single byte in UTF-8.
    const QString big(kMaxMemoBytes + 1, QChar('x'));
    // A text that is too long is reported by the return value, whereas a missing right throws.
    EXPECT_FALSE(TheDataSet().StoreMemoText(1, field("NOTE"), big));
    EXPECT_EQ(table().getTextAt(1, field("NOTE")), "first note");
    EXPECT_TRUE(TheDataSet().StoreMemoText(2, field("NOTE"), "line 1\r\nline 2"));
    // The line break is kept as CR LF, exactly as it was passed in.
    EXPECT_EQ(table().getTextAt(2, field("NOTE")), "line 1\r\nline 2");
}

} // namespace
