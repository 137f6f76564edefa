// The editing models behind the structure editor, the variable-set dialog
// and the security dialog, and the rule that grants the file's rights.
#include "core/file_helpers.h"
#include "core/project_state.h"
#include "data/security_editor.h"
#include "data/structure_editor.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "data/variable_sets_editor.h"
#include "platform/xbase/field.h"

#include <gtest/gtest.h>

namespace {

// Takes the kind from the type letter and the Unicode flag, so a case can't pair a type with the
// wrong kind. The fixed name does no harm because none of the expected labels contains it.
xbase::Field field(char type, int length = 0, int decimals = 0, bool unicode = false)
{
    xbase::Field f;
    f.name = "X";
    f.type = type;
    f.kind = xbase::kindOf(type, unicode);
    f.length = length;
    f.decimals = decimals;
    f.unicode = unicode;
    return f;
}

TEST(StructureEditorModelTest, TypeLabelsAndDecimals)
{
    struct Case
    {
        xbase::Field f;
        bool pictures;
        const char *label;
    };
    // The length shows up in the label for numeric and string types alone: B with length 8 is
    // plain FLOAT, N with 8 and 2 is NUMERIC (8,2). The two W rows hold the same field, so the
    // pictures flag by itself decides between IMAGE and BLOB.
    const Case cases[] = {
        {field('B', 8), false, "FLOAT"},
        {field('N', 8, 2), false, "NUMERIC (8,2)"},
        {field('C', 10), false, "STRING (10)"},
        {field('V', 10, 0, true), false, "Unicode String (10)"},
        {field('I', 4), false, "INTEGER"},
        {field('D', 8), false, "DATE"},
        {field('M', 4), false, "MEMO"},
        {field('W', 4), true, "IMAGE"},
        {field('W', 4), false, "BLOB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StructureTypeLabel(c.f, c.pictures), QString::fromLatin1(c.label)) << c.f.type;
    EXPECT_EQ(StructureDecimalsMaximum(field('B', 8)), 16);
    EXPECT_TRUE(StructureDecimalsShown(ftFloat));
    EXPECT_FALSE(StructureDecimalsShown(ftInteger));
    EXPECT_FALSE(StructureDecimalsShown(ftString));
    // Missing values and labels are greyed for text, boolean, binary and
    // memo; the key is hidden for boolean, binary and memo only.
    EXPECT_FALSE(StructureMissingEnabled(ftString));
    EXPECT_FALSE(StructureMissingEnabled(ftBoolean));
    EXPECT_FALSE(StructureMissingEnabled(ftMemo));
    EXPECT_TRUE(StructureMissingEnabled(ftFloat));
    EXPECT_TRUE(StructureKeyShown(ftString));
    EXPECT_FALSE(StructureKeyShown(ftBoolean));
}

TEST(StructureEditorModelTest, KeyValueCharacters)
{
    struct Case
    {
        TFieldType type;
        QChar c;
        bool accepted;
    };
    // The comma is passed in as the decimal separator below, which is why a float key takes ','
    // and refuses '.'. A blank is refused for text as well as for integers, although text takes
    // letters.
    const Case cases[] = {
        {ftString, 'a', true}, {ftString, ' ', false}, {ftFloat, '-', true}, {ftFloat, '7', true},
        {ftFloat, ',', true},  {ftFloat, '.', false},  {ftFloat, 'a', false}, {ftInteger, ' ', false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyValueCharAccepted(c.type, c.c, QLatin1Char(',')), c.accepted) << int(c.type) << ' ' << int(c.c.unicode());
}

TEST(StructureEditorModelTest, LabelPlacementBetweenReplaceAndAppend)
{
    // Placement compares the leading numbers of the lines. Value 2 lies between 1 and 3, so it is
    // inserted at row 1, the row it will then occupy; value 3 exists already and replaces row 1.
    const QStringList lines{"1 = 'One'", "3 = 'Three'"};
    const LabelPlacement two = PlaceValueLabel(lines, 2);
    EXPECT_EQ(two.kind, LabelPlacement::Insert);
    EXPECT_EQ(two.row, 1);
    const LabelPlacement three = PlaceValueLabel(lines, 3);
    EXPECT_EQ(three.kind, LabelPlacement::Replace);
    EXPECT_EQ(three.row, 1);
    // Beyond the last value there is no row to insert before, so only the kind is checked. Value 0
    // below comes before the first line and goes in at row 0.
    EXPECT_EQ(PlaceValueLabel(lines, 5).kind, LabelPlacement::Append);
    const LabelPlacement zero = PlaceValueLabel(lines, 0);
    EXPECT_EQ(zero.kind, LabelPlacement::Insert);
    EXPECT_EQ(zero.row, 0);
}

TEST(StructureEditorModelTest, RecomputeSplitsOnlyFormulasStartingWithIf)
{
    // The size of the list tells the two forms apart: a condition gives variable, condition, THEN
    // value and ELSE value, while a plain formula gives variable and formula.
    EXPECT_EQ(RecomputeRequest("Y", "IF A>1 THEN 1 ELSE 0"), (QStringList{"Y", "A>1", "1", "0"}));
    // A missing ELSE still yields a fourth, empty entry, so a condition keeps its four items.
    EXPECT_EQ(RecomputeRequest("Y", "IF A>1 THEN 1"), (QStringList{"Y", "A>1", "1", ""}));
    // Letters of IF, THEN or ELSE inside names do not make a condition.
    EXPECT_EQ(RecomputeRequest("Y", "DIFF*2"), (QStringList{"Y", "DIFF*2"}));
    // ATHENS contains THEN and ELSEWHERE contains ELSE, yet the formula stays whole.
    EXPECT_EQ(RecomputeRequest("Y", "ATHENS+ELSEWHERE"), (QStringList{"Y", "ATHENS+ELSEWHERE"}));
}

// Sets up three float variables in the global VarInfoList: A and B have value labels, C has none.
// The editor addresses variables by their index in this list, so the order A, B, C gives the
// numbers 0, 1, 2 used in the tests.
class StructureEditorLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is global, so entries left by another test would shift the indexes.
        VarInfoList.clear();
        for (const char *name : {"A", "B", "C"}) {
            auto v = std::make_unique<VariableInfo>();
            v->Name = QString::fromLatin1(name);
            v->VarType = ftFloat;
            // The list takes ownership and leaves v empty, so the labels are set afterwards
            // through the list itself.
            VarInfoList.append(std::move(v));
        }
        VarInfoList[0].ValueLabel = QStringList{"1 = 'Yes'", "2 = 'No'"};
        VarInfoList[1].ValueLabel = QStringList{"1 = 'Low'"};
    }
    void TearDown() override { VarInfoList.clear(); }
};

TEST_F(StructureEditorLinkTest, LinkThenNoneGivesAnOwnCopy)
{
    StructureEditor editor;
    editor.load(2);
    EXPECT_EQ(editor.linkChoices(), (QStringList{"<none>", "A", "B"}));
    EXPECT_EQ(editor.linkChoiceIndexes(), (std::vector<int>{-1, 0, 1}));

    editor.chooseLink(0);
    EXPECT_EQ(editor.LinkToVar, 0);
    EXPECT_EQ(editor.fields.ValueLabels, VarInfoList[0].ValueLabel);
    // Removing the link keeps the labels that were shown through it. They become C's own list, and
    // store() writes them to VarInfoList[2] together with the link value -1.
    editor.chooseLink(-1);
    EXPECT_EQ(editor.LinkToVar, -1);
    editor.store();
    EXPECT_EQ(VarInfoList[2].LinkToVar, -1);
    EXPECT_EQ(VarInfoList[2].ValueLabel, (QStringList{"1 = 'Yes'", "2 = 'No'"}));
    // The variable it was linked to keeps its own list.
    EXPECT_EQ(VarInfoList[0].ValueLabel, (QStringList{"1 = 'Yes'", "2 = 'No'"}));
}

TEST_F(StructureEditorLinkTest, AddingLabelsKeepsThemSorted)
{
    // Variable A starts with labels for 1 and 2, so 0 is inserted in front, 2 collides and 5 is
    // appended.
    StructureEditor editor;
    editor.load(0);
    int asked = 0;
    // Called when a value already has a label; returning false refuses the replacement. The
    // counter proves that adding 0 raised no question, since it stands at 1 after both calls.
    editor.confirmReplace = [&asked] {
        ++asked;
        return false;
    };
    EXPECT_TRUE(editor.addLabel("0", "Zero"));
    EXPECT_FALSE(editor.addLabel("2", "Two"));  // replacement refused
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(editor.addLabel("5", "Five"));
    EXPECT_EQ(editor.fields.ValueLabels, (QStringList{"0 = 'Zero'", "1 = 'Yes'", "2 = 'No'", "5 = 'Five'"}));
}

// ---- Variable sets -------------------------------------------------------------

TEST(VariableSetsEditorTest, VanishedMembersAreHiddenAndDroppedOnEdit)
{
    // The second argument lists the variables that exist now. GONE is not among them, so members()
    // leaves it out while the stored set still has all three names.
    VariableSetsEditor editor({{"Demo", {"AGE", "GONE", "SEX"}}}, {"AGE", "SEX", "WAGE"});
    EXPECT_EQ(editor.members(), (QStringList{"AGE", "SEX"}));
    EXPECT_EQ(editor.sets().at(0).Members.size(), 3);  // nothing changed yet
    EXPECT_EQ(editor.available({"AGE", "SEX", "WAGE"}), QStringList{"WAGE"});
    // An edit starts from the visible members and writes that list back, which is how GONE
    // disappears from the stored set.
    editor.addMembers({"WAGE"});
    EXPECT_EQ(editor.sets().at(0).Members, (QStringList{"AGE", "SEX", "WAGE"}));
    // Names are matched without regard to case, so "age" removes AGE.
    editor.removeMembers({"age"});
    EXPECT_EQ(editor.members(), (QStringList{"SEX", "WAGE"}));
}

TEST(VariableSetsEditorTest, UpAndDownMoveSelectedMembers)
{
    // Both move methods take the selected rows and return the rows where those members end up, so
    // a caller can restore the selection after the move.
    VariableSetsEditor editor({{"S", {"A", "B", "C", "D"}}}, {"A", "B", "C", "D"});
    EXPECT_EQ(editor.moveUp({0}), QList<int>{0});  // the first stays
    EXPECT_EQ(editor.members(), (QStringList{"A", "B", "C", "D"}));
    // B trades places with A and D with C: rows 1 and 3 become 0 and 2.
    EXPECT_EQ(editor.moveUp({1, 3}), (QList<int>{0, 2}));
    EXPECT_EQ(editor.members(), (QStringList{"B", "A", "D", "C"}));
    // Row 3 has nowhere to go and row 2 is held behind it, so a selected block at the end keeps
    // its order instead of rotating within itself.
    EXPECT_EQ(editor.moveDown({2, 3}), (QList<int>{2, 3}));  // the block at the end stays
    EXPECT_EQ(editor.moveDown({0}), QList<int>{1});
    EXPECT_EQ(editor.members(), (QStringList{"A", "B", "D", "C"}));
}

TEST(VariableSetsEditorTest, AddRenameDelete)
{
    VariableSetsEditor editor({}, {"A"});
    EXPECT_EQ(editor.current(), -1);
    // A name of blanks counts as empty and is refused.
    EXPECT_FALSE(editor.addSet("   "));
    // Names longer than 30 characters are cut, not refused: 40 letters go in and 30 are kept.
    EXPECT_TRUE(editor.addSet(QString(40, 'N')));
    EXPECT_EQ(editor.sets().at(0).Name.size(), 30);
    EXPECT_TRUE(editor.addSet("Two"));
    EXPECT_TRUE(editor.addSet("Two"));  // a name used twice is allowed
    // A newly added set becomes the current one, so the rename that follows acts on the third set.
    EXPECT_EQ(editor.current(), 2);
    EXPECT_TRUE(editor.renameSet("Three"));
    EXPECT_FALSE(editor.renameSet(""));
    EXPECT_EQ(editor.setNames().at(2), "Three");
    editor.select(1);
    // Deletes the current set, row 1 of three. The selection then moves to row 0, the set before
    // it.
    editor.deleteSet();
    EXPECT_EQ(editor.setNames(), (QStringList{QString(30, 'N'), "Three"}));
    EXPECT_EQ(editor.current(), 0);
}

// ---- Access rights ---------------------------------------------------------------

class AccessRightsTest : public ::testing::Test
{
protected:
    // The rights and both session flags are globals that hasRight() reads, so they go back to
    // their defaults before another test runs.
    void TearDown() override
    {
        DataAccessRights = AccessRights{};
        FullAccess = false;
        ReadOnlySession = false;
    }
};

TEST_F(AccessRightsTest, HasRightOverStoredRightsFullAccessAndReadOnly)
{
    AccessRights noModify;
    noModify.ModifyData = false;
    AccessRights noExport;
    noExport.ExportData = false;
    AccessRights noStructure;
    noStructure.ModifyStructure = false;
    struct Case
    {
        AccessRights rights;
        bool full, readOnly;
        // ModifyData, CreateVar, DeleteVar, CreateRecord, DeleteRecord, ExportData, ModifyStructure
        const char *expected;
    };
    // In the last row the password restores the export right that the stored rights withhold, then
    // read-only clears everything else: 1111101 becomes 1111111 and then 0000010.
    const Case cases[] = {
        {AccessRights{}, false, false, "1111111"},
        // Without "Modify data" its four dependents and the structure go.
        {noModify, false, false, "0000010"},
        {noModify, true, false, "1111111"},
        {noExport, false, false, "1111101"},
        {noStructure, false, false, "1111110"},
        // A read-only session only reads, even with the password.
        {AccessRights{}, false, true, "0000010"},
        {AccessRights{}, true, true, "0000010"},
        {noExport, true, true, "0000010"},
    };
    // Must stay in the order of the digits in the expected texts, as the result is built one digit
    // per right.
    const DataRight rights[] = {DataRight::ModifyData,   DataRight::CreateVar,    DataRight::DeleteVar,
                                DataRight::CreateRecord, DataRight::DeleteRecord, DataRight::ExportData,
                                DataRight::ModifyStructure};
    for (const Case &c : cases) {
        // hasRight() receives nothing but the right asked for, so all three globals are set for
        // each case. The last case leaves noExport stored, which the check after the loop relies
        // on.
        DataAccessRights = c.rights;
        FullAccess = c.full;
        ReadOnlySession = c.readOnly;
        QString got;
        for (DataRight r : rights)
            got += hasRight(r) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.rights.flagsText().toStdString() << c.full << c.readOnly;
    }
    // The stored rights are never touched by the session flags.
    EXPECT_EQ(DataAccessRights, noExport);
}

TEST(SecurityEditorTest, ToggleAllAndDependents)
{
    AccessRights some;
    some.ExportData = false;
    SecurityEditor editor(some, {});
    // A mixed state goes to all on first; only when all are on does the next toggle turn them off.
    editor.toggleAll();
    EXPECT_EQ(editor.rights.flagsText(), "1111111");
    editor.toggleAll();
    EXPECT_EQ(editor.rights.flagsText(), "0000000");
    // With everything off, "Modify data" is off too, and the rights that depend on it can't be
    // edited.
    EXPECT_FALSE(editor.dependentEnabled());
}

TEST(SecurityEditorTest, PasswordChanges)
{
    AccessRights stored;
    stored.Password = ScramblePassword("SECRET");
    struct Case
    {
        // The password known on opening, the text typed into the editor and its repetition. A null
        // repetition skips the confirmation check.
        const char *known, *typed, *again;
        bool changed, confirms;
        // Null marks a refused confirmation, after which accepted() is not called.
        const char *plainAfter;  // "" removes the password
    };
    const Case cases[] = {
        // Unchanged (another case of the same letters): no question.
        {"SECRET", "secret", nullptr, false, true, "SECRET"},
        // A new password confirmed in another case agrees.
        {"SECRET", "newpw", "NEWPW", true, true, "NEWPW"},
        {"SECRET", "newpw", "other", true, false, nullptr},
        // Emptied and confirmed empty: removed.
        {"SECRET", "", "", true, true, ""},
    };
    for (const Case &c : cases) {
        SecurityEditor editor(stored, QString::fromLatin1(c.known));
        editor.password = QString::fromLatin1(c.typed);
        EXPECT_EQ(editor.passwordChanged(), c.changed) << c.typed;
        if (c.again)
            EXPECT_EQ(editor.confirms(QString::fromLatin1(c.again)), c.confirms) << c.typed;
        if (!c.plainAfter)
            continue;
        const AccessRights after = editor.accepted();
        if (QByteArray(c.plainAfter).isEmpty()) {
            EXPECT_TRUE(after.Password.isEmpty());
        } else {
            EXPECT_TRUE(PasswordMatches(QString::fromLatin1(c.plainAfter), after.Password)) << c.typed;
            // Only the salted form is kept, never the password itself.
            EXPECT_FALSE(after.Password.contains(QString::fromLatin1(c.plainAfter), Qt::CaseInsensitive));
        }
        // An unchanged password keeps its stored text exactly, even when it was typed in another
        // case.
        if (!c.changed)
            EXPECT_EQ(after.Password, stored.Password);
    }
}

TEST(SecurityEditorTest, TheStructureFileNeverHoldsThePassword)
{
    SecurityEditor editor(AccessRights{}, {});
    editor.password = "Hunter2";
    const QString text = StructureFileLines({}, editor.accepted()).join('\n');
    // The search ignores case, so an upper-case form of the typed password would be caught as
    // well.
    EXPECT_FALSE(text.contains("HUNTER2", Qt::CaseInsensitive));
    // The file opens with the seven rights flags, all granted here.
    EXPECT_TRUE(text.startsWith("1111111"));
}

}  // namespace
