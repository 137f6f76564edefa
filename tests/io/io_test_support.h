#pragma once
// Set-up shared by the import and export tests: the started state in a
// temporary home, a work folder for targets, readers of what an import
// made (the table's fields and cells, the dictionary as the data file
// model reads it back), the data editor's table for the export tests, and
// a progress window that clicks Stop.
#include "core/interaction.h"
#include "core/project_state.h"
#include "core/shared_flags.h"
#include "data/data_set.h"
#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_info.h"
#include "file_utils.h"
#include "platform/xbase/table.h"
#include "qstring_print.h"
#include "started_state_fixture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline QString fixture(const QString &name)
{
    return QStringLiteral(TOLVARA_FIXTURES "/io/") + name;
}

class IoTest : public StartedStateTest
{
protected:
    QString work;  // holds the targets

    void SetUp() override
    {
        StartedStateTest::SetUp();
        ResetProjectState();
        VarInfoList.clear();
        work = home.root() + "work/";
        QDir().mkpath(work);
    }
    void TearDown() override
    {
        VarInfoList.clear();
        ResetProjectState();
        StartedStateTest::TearDown();
    }

    QString target() const { return work + "NtrProj"; }
    QStringList workFiles() const { return QDir(work).entryList(QDir::Files, QDir::Name); }

    // The dictionary of the new data file as the data model reads it: the
    // table's fields with their defaults, then the ".str" and ".vlb".
    VariableInfoList dictionary(const QString &base) const
    {
        xbase::Table t;
        t.open((base + ".dbf").toStdString(), true);
        VariableInfoList list;
        for (const xbase::Field &f : t.fields())
            list.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), 2));
        AccessRights rights;
        const SideFileLines str = ReadSideFileLines(base + ".str");
        EXPECT_EQ(str.state, SideFileLines::State::Read);
        ApplyStructureLines(str.lines, list, rights);
        const SideFileLines vlb = ReadSideFileLines(base + ".vlb");
        if (vlb.exists())
            ApplyValueLabelLines(vlb.lines, list);
        return list;
    }

    // Every cell of the table as display text ("" for NULL), field 0 left out.
    static std::vector<std::vector<std::string>> cells(const QString &base)
    {
        xbase::Table t;
        t.open((base + ".dbf").toStdString(), true);
        t.setDateFormat("CCYY-MM-DD");
        std::vector<std::vector<std::string>> rows;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<std::string> row;
            for (int i = 1; i < t.fieldCount(); ++i)
                row.push_back(t.isNull(i) ? std::string() : t.getText(i));
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<xbase::Field> fields(const QString &base)
    {
        xbase::Table t;
        t.open((base + ".dbf").toStdString(), true);
        return t.fields();
    }

    std::size_t errorBoxes() const
    {
        std::size_t n = 0;
        for (const BoxRecord &b : shownBoxes())
            n += b.kind == BoxKind::Error;
        return n;
    }
};

// The export tests: the data editor's table, made by the test and closed
// after it.
class DataTableTest : public IoTest
{
protected:
    xbase::Table &table = TheDataSet().Table1;

    void TearDown() override
    {
        if (table.isOpen())
            table.close();
        IoTest::TearDown();
    }

    // Opens a new table as the data editor's, its dictionary with the
    // defaults of new variables and the decimals given by field (0 beyond).
    void makeTable(const std::string &definitions, const std::vector<int> &decimals = {})
    {
        const std::string path = (work + "NtrProj.dbf").toStdString();
        xbase::Table::create(path, definitions);
        table.open(path);
        VarInfoList.clear();
        int i = 0;
        for (const xbase::Field &f : table.fields()) {
            const int d = i < static_cast<int>(decimals.size()) ? decimals[static_cast<std::size_t>(i)] : 0;
            VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f), d));
            ++i;
        }
    }
    // A new case with a key and the cells named.
    void append(const std::vector<std::pair<const char *, xbase::Value>> &cells)
    {
        table.append();
        table.setText(0, "KEY0000001");
        for (const auto &[name, value] : cells)
            table.setValue(table.fieldIndex(name), value);
        table.post();
    }
};

// Stands in for the progress window: Stop is clicked once it shows with
// stopAt percent or more.
class StopAtProgress : public InteractionAdapter
{
public:
    explicit StopAtProgress(int at = 0) : stopAt(at) {}
    int showBox(const BoxRequest &) override { return mrOk; }
    bool inputBox(const BoxRequest &, QString &) override { return false; }
    void beep() override {}
    void showProgress(const ProgressState &state) override
    {
        if (state.visible && state.position >= stopAt)
            StopRequested = true;
    }
    int stopAt;
};
