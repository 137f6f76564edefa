// The variable definitions model: names, the field each row becomes, the
// value lines, the members of a new file read back through the engine, and
// new variables added to an open file.
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_definitions.h"
#include "opening_support.h"

#include <QFile>

namespace {

// Sets only the name and kind, so a test row keeps the defaults for everything else; a plain
// Numeric row therefore comes out as an integer field.
VariableDefinition row(const char *name, DefinitionKind kind)
{
    VariableDefinition r;
    r.name = name;
    r.kind = kind;
    return r;
}

// Integers and floats share the Numeric kind, and isFloat tells them apart: FieldOfDefinition
// gives type "B" with these decimals instead of "I".
VariableDefinition floating(const char *name, int decimals)
{
    VariableDefinition r = row(name, DefinitionKind::Numeric);
    r.isFloat = true;
    r.decimals = decimals;
    return r;
}

// A nominal takes its labels either from its own values or, through link, from another variable
// named there; callers here fill just one of the two.
VariableDefinition nominal(const char *name, QStringList values, const char *link = "")
{
    VariableDefinition r = row(name, DefinitionKind::Nominal);
    r.values = std::move(values);
    r.linkTo = link;
    return r;
}

TEST(VariableDefinitionNames, ChecksInOrderExistsIllegalReserved)
{
    // Taken names come from two places: AGE is only in the grid and INCOME only in the open file's
    // fields, yet both must give the same message.
    const std::vector<VariableDefinition> grid{row("AGE", DefinitionKind::Numeric)};
    const QStringList fields{"R3C_N0", "INCOME"};
    const struct
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"AGE", "Variable name already exists"},
        {"INCOME", "Variable name already exists"},
        {"R3C_N0", "Variable name already exists"},
        {"A-B", "Variable name contains illegal characters"},
        {"2ND", "Variable name contains illegal characters"},
        {"ORDER", "ORDER is a reserved word. Please use another name!"},
        {"INSERT", "INSERT is a reserved word. Please use another name!"},
        {"ORDER2", ""},
        {"A_1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckDefinitionName(c.name, grid, fields), c.message) << c.name;
    // Pins the size of the list, so adding or dropping a reserved word fails here.
    EXPECT_EQ(ReservedVariableWords().size(), 61);
    // Typing: a digit never comes first.
    EXPECT_FALSE(NameCharacterAllowed('2', 0));
    // The second argument is the position counted from 0, which agrees with the whole names above:
    // 2ND is refused, ORDER2 passes.
    EXPECT_TRUE(NameCharacterAllowed('2', 1));
    EXPECT_TRUE(NameCharacterAllowed('_', 0));
    EXPECT_FALSE(NameCharacterAllowed('-', 3));
}

TEST(VariableDefinitionFields, EachKindGivesItsFieldAndGridTexts)
{
    // The type of a short string comes from this global, so it is set before the "NVARCHAR" row is
    // checked.
    TextFieldType = "NVARCHAR";
    VariableDefinition text = row("S", DefinitionKind::ShortString);
    text.length = 20;
    const struct
    {
        VariableDefinition def;
        const char *type;
        int length, decimals;
        const char *kindText, *extra;
    } cases[] = {
        {row("B", DefinitionKind::Boolean), "L", 1, 0, "Boolean", ""},
        {text, "NVARCHAR", 20, 0, "String (20)", "20"},
        {row("DOC", DefinitionKind::Document), "T", 10, 0, "Document", ""},
        {row("D", DefinitionKind::Date), "D", 10, 0, "Date", ""},
        {row("P", DefinitionKind::Image), "G", 4, 0, "Image", ""},
        {row("I", DefinitionKind::Numeric), "I", 4, 0, "Integer", ""},
        {floating("F", 3), "B", 10, 3, "Float (3)", "3"},
        {nominal("N", {"b", "a"}), "I", 4, 0, "Nominal/Ordinal", "b\r\na"},
        {nominal("L", {}, "SEX"), "I", 4, 0, "Nominal/Ordinal", "@SEX"},
    };
    // Nominal rows are stored as 4-byte integers; their labels appear only in the extra text, one
    // per line in the order given, or as "@SEX" when linked.
    for (const auto &c : cases) {
        const DefinitionField f = FieldOfDefinition(c.def);
        EXPECT_EQ(f.type, c.type) << c.def.name.toStdString();
        EXPECT_EQ(f.length, c.length) << c.def.name.toStdString();
        EXPECT_EQ(f.decimals, c.decimals) << c.def.name.toStdString();
        EXPECT_EQ(c.def.kindText(), c.kindText);
        EXPECT_EQ(c.def.extraData(), c.extra);
    }
}

TEST(VariableDefinitionValues, EditorLinesAndLabels)
{
    // Lines are trimmed before duplicates are dropped: "b " becomes "b" and goes because the first
    // line already has it. The empty line goes too, and the order is kept, not sorted.
    EXPECT_EQ(CleanValueLines({"b", " a", "b ", ""}), (QStringList{"b", "a"}));
    // Codes start at 1 and follow the position in the list, so "b" is 1 although "a" sorts before
    // it.
    EXPECT_EQ(NumberedLabelLines({"b", "a"}), (QStringList{"1 = 'b'", "2 = 'a'"}));
    // The way back strips number and outer quotes, skips a label starting with "*", and leaves a
    // doubled quote doubled.
    EXPECT_EQ(LabelsOfLines({"1 = 'Male'", "2 = '*hidden'", "3 = 'It''s'"}), (QStringList{"Male", "It''s"}));
}

class NewFileMembersTest : public OpenedDataTest
{
protected:
    // The order matters: with the key field R3C_N0 at index 0, SCORE is 1, NAME 2 and SEX 3, and
    // the link of SEX2 is checked against that 3.
    std::vector<VariableDefinition> rows()
    {
        VariableDefinition text = row("NAME", DefinitionKind::ShortString);
        text.length = 12;
        text.description = "Full name";
        return {floating("SCORE", 3), text, nominal("SEX", {"b", "a"}), nominal("SEX2", {}, "SEX"),
                row("PIC", DefinitionKind::Image), row("DOC", DefinitionKind::Document)};
    }
};

TEST_F(NewFileMembersTest, KprjAndKpjMembersReadBack)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "kpj" : "kprj");
        // Each mode writes to its own folder, so the second round cannot read members left by the
        // first.
        const QString members = folder + (legacy ? "legacy/" : "utf8/");
        ASSERT_EQ(WriteNewFileMembers(rows(), members, legacy), "");
        EXPECT_EQ(LegacyAnsiMode, legacy);
        xbase::Table t;
        t.open((members + "NtrProj.dbf").toStdString(), true);
        const std::vector<xbase::Field> f = t.fields();
        // Six definitions give seven fields, because the key R3C_N0 is put in front.
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[0].name, "R3C_N0");
        EXPECT_EQ(f[0].type, 'C');
        EXPECT_EQ(f[0].length, 10);
        EXPECT_EQ(f[1].type, 'B');
        EXPECT_EQ(f[1].decimals, 3);
        EXPECT_EQ(f[2].type, 'V');
        EXPECT_EQ(f[2].length, 12);
        // Text is type 'V' in both formats; only the unicode flag differs.
        EXPECT_EQ(f[2].unicode, !legacy);
        t.close();

        // The dictionary as the data model reads it back.
        VariableInfoList list;
        for (const xbase::Field &field : f)
            list.append(NewVariableInfo(QString::fromStdString(field.name), FieldTypeOf(field), FieldSizeOf(field), 2));
        AccessRights rights;
        // Both side files are applied to variables already in the list, so the list is first built
        // from the table's fields.
        ApplyStructureLines(ReadSideFileLines(members + "NtrProj.str").lines, list, rights);
        ApplyValueLabelLines(ReadSideFileLines(members + "NtrProj.vlb").lines, list);
        EXPECT_EQ(list.find("SCORE")->Decimal, 3);
        EXPECT_EQ(list.find("NAME")->Description, "Full name");
        EXPECT_EQ(list.find("SEX")->ValueLabel, (QStringList{"1 = 'b'", "2 = 'a'"}));
        EXPECT_EQ(list.find("SEX2")->LinkToVar, 3);
        // These are not decimal places of the field: FieldOfDefinition gives 0 for both kinds. The
        // dictionary holds 10 for an image and 1 for a document.
        EXPECT_EQ(list.find("PIC")->Decimal, 10);
        EXPECT_EQ(list.find("DOC")->Decimal, 1);
        // Everything above went through the local list; creating a file must not fill the global
        // one.
        EXPECT_TRUE(VarInfoList.isEmpty());
    }
    // The last round ran in legacy mode, so the text mode is put back for the tests that follow.
    SetProjectTextMode(false);
}

TEST_F(NewFileMembersTest, TooManyVariablesCreateNothing)
{
    std::vector<VariableDefinition> many;
    // The loop includes the limit itself, which gives one definition more than
    // kMaxDataFileVariables.
    for (int i = 0; i <= kMaxDataFileVariables; ++i)
        many.push_back(row(qPrintable(QString("V%1").arg(i)), DefinitionKind::Numeric));
    EXPECT_EQ(WriteNewFileMembers(many, folder + "many/", false), "Too many variables");
    EXPECT_FALSE(QFile::exists(folder + "many/NtrProj.dbf"));
}

TEST_F(NewFileMembersTest, TableTheEngineCannotWriteGivesItsReason)
{
    // A plain file takes the name that the target path uses as a folder, so the table cannot be
    // created inside it.
    QFile blocker(folder + "blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString error = WriteNewFileMembers(rows(), folder + "blocker/", false);
    EXPECT_TRUE(error.startsWith("Could not create table\r\n")) << error.toStdString();
    // The message must be longer than its fixed first line, which shows that a reason follows it.
    EXPECT_GT(error.size(), QString("Could not create table\r\n").size());
    EXPECT_TRUE(VarInfoList.isEmpty());
}

TEST_F(NewFileMembersTest, AddedVariablesAreEmptyInExistingCases)
{
    ASSERT_TRUE(TheDataSet().OpenDataFile(survey));
    DataSet &data = TheDataSet();
    const std::uint32_t cases = data.Table1.recordCount();
    // Without records the NULL loop below would pass without checking anything.
    ASSERT_GT(cases, 0u);
    // GENDER3 links to SEX, which is already in the open file and not among the added rows.
    std::vector<VariableDefinition> added{floating("WEIGHT", 2), row("SEEN", DefinitionKind::Date),
                                          nominal("GRADE", {"low", "high"}), nominal("GENDER3", {}, "SEX")};
    ASSERT_EQ(AddDefinitionsToOpenFile(added), "");
    // Reopening makes the checks below look at what the file now holds.
    ASSERT_TRUE(data.ReOpenDataFile());
    EXPECT_EQ(data.Table1.recordCount(), cases);
    for (const char *name : {"WEIGHT", "SEEN", "GRADE"}) {
        const int field = data.Table1.fieldIndex(name);
        // Stops here on a missing field, since a negative index must not reach isNull.
        ASSERT_GE(field, 0) << name;
        for (data.Table1.first(); !data.Table1.eof(); data.Table1.next())
            EXPECT_TRUE(data.Table1.isNull(field)) << name;
    }
    EXPECT_EQ(VarInfoList.find("WEIGHT")->Decimal, 2);
    EXPECT_EQ(VarInfoList.find("GRADE")->ValueLabel, (QStringList{"1 = 'low'", "2 = 'high'"}));
    // The expected index is looked up, as the position of SEX depends on the survey file.
    EXPECT_EQ(VarInfoList.find("GENDER3")->LinkToVar, VarInfoList.indexOf("SEX"));
    EXPECT_TRUE(DataModified);
}

} // namespace
