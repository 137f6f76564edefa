// The custom menu file: lines, indents and marks from MENU.DEF, and what OK
// writes back.
#include "core/custom_menu.h"
#include "platform/ini_file.h"
#include "temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iterator>

namespace {

class CustomMenuTest : public ::testing::Test
{
protected:
    ScopedTempHome home;
    QString file = home.root() + "MENU.DEF";
    // Menu bar > File (no key) ... Data > Transform > Quick > Log.
    const std::vector<CustomMenuItem> items{
        {"FileMenu", "&File", 1},        {"OpenData", "&Open...", 2},      {"DataMenu", "&Data", 1},
        {"Compute", "&Compute...", 2},   {"Transform", "&Transform", 2},   {"Quick", "&Quick transform", 3},
        {"Loose", "Lo&ose", 0},          {"Toolbar1", "&Toolbar", 1},      {"Unknown", "&Unknown", 2},
    };

    void write(const QByteArray &text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(CustomMenuTest, LinesIndentsAndMarks)
{
    write("[CUSTOMMENU]\r\nDataMenu=1\r\nCompute=TRUE\r\nTransform=0\r\nQuick=true\r\nLoose=2\r\n"
          "Toolbar1=yes\r\nNotAnItem=1\r\n");
    IniFile ini(file);
    const std::vector<CustomMenuLine> lines = CustomMenuLines(items, ini);
    const struct
    {
        const char *text;
        bool checked;
    } expected[] = {
        {"FILE", true},               // first item without a key, while the list is empty
        {"   Data", true},            // menu bar: three blanks
        {"      Compute...", true},   // "TRUE"
        {"      Transform", false},   // "0"
        {"         Quick transform", true},
        {"LOOSE", true},              // no parent: upper case; 2 is not 0
        {"   Toolbar", false},        // neither TRUE nor a number
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].checked, expected[i].checked) << i;
    }
}

TEST_F(CustomMenuTest, OkWritesEveryKeyedLineButTheFirstAndReadsBackTheSame)
{
    write("[CUSTOMMENU]\r\nFileMenu=0\r\nDataMenu=TRUE\r\nCompute=1\r\nTransform=0\r\n");
    IniFile ini(file);
    std::vector<CustomMenuLine> lines = CustomMenuLines(items, ini);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "   File");  // keyed, so listed as any other line
    lines[0].checked = true;
    lines[2].checked = false;
    WriteCustomMenuMarks(lines, ini);

    IniFile again(file);
    EXPECT_EQ(again.readBytes(kCustomMenuSection, "FileMenu"), "0");  // the first line is never written
    EXPECT_EQ(again.readBytes(kCustomMenuSection, "DataMenu"), "1");
    EXPECT_EQ(again.readBytes(kCustomMenuSection, "Compute"), "0");
    EXPECT_EQ(again.readBytes(kCustomMenuSection, "Transform"), "0");
    const std::vector<CustomMenuLine> reread = CustomMenuLines(items, again);
    for (std::size_t i = 1; i < reread.size(); ++i)
        EXPECT_EQ(reread[i].checked, lines[i].checked) << i;
}

} // namespace
