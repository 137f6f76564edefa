/*
 * Builds a small table in the work folder, exports it with ExportDataToXml and compares the bytes
 * written. The export is given only a path, so its data and settings come from global state: the
 * data set's table, VarInfoList and LegacyAnsiMode. A test therefore calls makeTable first, then
 * append for each row, then sets any switch, and exports last. TearDown puts the shared switches
 * back for the next test.
 */
#include "io/xml_export.h"

#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "io_test_support.h"
#include "platform/safe_write.h"

#include <QFile>

namespace {

class XmlExportTest : public IoTest
{
protected:
    xbase::Table &table = TheDataSet().Table1;

    // Runs after a failed ASSERT too, so an open table or a switched mode does not reach the next
    // test.
    void TearDown() override
    {
        if (table.isOpen())
            table.close();
        LegacyAnsiMode = false;
        platform::SafeWriteFlushCheck = nullptr;
        IoTest::TearDown();
    }
    // Creates and opens the table, then rebuilds VarInfoList from its fields in the same order, so
    // both describe the same columns. The list is global and has to be cleared first.
    void makeTable(const std::string &definitions)
    {
        const std::string path = (work + "NtrProj.dbf").toStdString();
        xbase::Table::create(path, definitions);
        table.open(path);
        VarInfoList.clear();
        for (const xbase::Field &f : table.fields())
            VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), 0));
    }
    // The key goes into field 0, so definitions must begin with the key field. Fields not named in
    // cells are left unset, as AGE is for K3.
    void append(const char *key, const std::vector<std::pair<const char *, xbase::Value>> &cells)
    {
        table.append();
        table.setText(0, key);
        for (const auto &[name, value] : cells)
            table.setValue(table.fieldIndex(name), value);
        table.post();
    }
    QString out() const { return work + "out.xml"; }
};

// The packet written out by hand from the format's rules.
TEST_F(XmlExportTest, APacketOtherDatasetReadersLoad)
{
    makeTable("R3C_N0,C,12;AGE,INTEGER,NULL;NAME,C,10,NULL");
    // The text "R3C_N0=" looks like the key's attribute, which is exported as VARIABLE; inside a
    // value it must stay unchanged.
    append("K1", {{"AGE", xbase::Value::number(1234567)}, {"NAME", xbase::Value::string("R3C_N0=")}});
    // The missing-value number is exported as an empty attribute. The line break becomes character
    // references, since an XML parser would turn raw ones in an attribute into spaces.
    append("K2", {{"AGE", xbase::Value::number(IntegerMissingValue)}, {"NAME", xbase::Value::string("a\r\nb<&\"")}});
    // XML 1.0 does not allow the character 1 even as a reference, so it is dropped and "xy"
    // remains.
    append("K3", {{"NAME", xbase::Value::string(std::string("x\x01y"))}});
    ASSERT_TRUE(ExportDataToXml(out()));
    EXPECT_EQ(readFile(out()),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"VARIABLE\" fieldtype=\"string\" WIDTH=\"12\"/>"
              "<FIELD attrname=\"AGE\" fieldtype=\"i4\"/>"
              "<FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"10\"/>"
              "</FIELDS><PARAMS/></METADATA><ROWDATA>"
              "<ROW VARIABLE=\"R3C_N0\" AGE=\"AGE\" NAME=\"NAME\"/>"
              "<ROW VARIABLE=\"K1\" AGE=\"1234567\" NAME=\"R3C_N0=\"/>"
              "<ROW VARIABLE=\"K2\" AGE=\"\" NAME=\"a&#13;&#10;b&lt;&amp;&quot;\"/>"
              "<ROW VARIABLE=\"K3\" AGE=\"\" NAME=\"xy\"/>"
              "</ROWDATA></DATAPACKET>");
}

TEST_F(XmlExportTest, ValuesAreLocaleFree)
{
    makeTable("R3C_N0,C,12;PR3C_N0,DOUBLE,8,2,NULL;OK,LOGICAL,NULL;BORN,DATE,NULL;AT,TIMESTAMP,NULL;NOTE,MEMO,NULL");
    append("K1", {{"PR3C_N0", xbase::Value::number(-1234.5)},
                  {"OK", xbase::Value::logical(false)},
                  {"BORN", xbase::Value::date(xbase::dayNumber(1990, 5, 1))},
                  {"AT", xbase::Value::date(xbase::dayNumber(2001, 2, 3) + 0.5)},
                  {"NOTE", xbase::Value::string("memo")}});
    // A missing number and fields never set both come out as empty attributes.
    append("K2", {{"PR3C_N0", xbase::Value::number(SystemMissingValue)}});
    ASSERT_TRUE(ExportDataToXml(out()));
    const QByteArray xml = readFile(out());
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"PR3C_N0\" fieldtype=\"r8\"/>"
                             "<FIELD attrname=\"OK\" fieldtype=\"boolean\"/>"
                             "<FIELD attrname=\"BORN\" fieldtype=\"date\"/>"
                             "<FIELD attrname=\"AT\" fieldtype=\"dateTime\"/>"
                             "<FIELD attrname=\"NOTE\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<ROW VARIABLE=\"K1\" PR3C_N0=\"-1234.5\" OK=\"False\" BORN=\"1990-05-01\" "
                             "AT=\"2001-02-03T12:00:00\" NOTE=\"memo\"/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<ROW VARIABLE=\"K2\" PR3C_N0=\"\" OK=\"\" BORN=\"\" AT=\"\" NOTE=\"\"/>"))
        << xml.toStdString();
}

TEST_F(XmlExportTest, LegacyProjectsDeclareWindows1252)
{
    makeTable("R3C_N0,C,12;NAME,C,10,NULL");
    append("K1", {{"NAME", xbase::Value::string("Größe")}});
    // Switched on after the row is stored, so it is in force for the export.
    LegacyAnsiMode = true;
    ASSERT_TRUE(ExportDataToXml(out()));
    const QByteArray xml = readFile(out());
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>"));
    // F6 and DF are ö and ß in windows-1252. The literal is split because the following e is a hex
    // digit and would extend the escape.
    EXPECT_TRUE(xml.contains("NAME=\"Gr\xF6\xDF" "e\""));
}

TEST_F(XmlExportTest, AFailedWriteKeepsTheOldFile)
{
    makeTable("R3C_N0,C,12;NAME,C,10,NULL");
    ASSERT_TRUE(writeFile(out(), "old"));
    // Makes the flush step of the write report failure, so the export fails without a full disk.
    platform::SafeWriteFlushCheck = [](const QString &) { return false; };
    EXPECT_FALSE(ExportDataToXml(out()));
    EXPECT_EQ(readFile(out()), "old");
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].text.startsWith("Cannot export out.xml: "));
}

} // namespace
