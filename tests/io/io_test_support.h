#pragma once
// Set-up shared by the import and export tests: the started state in a
// temporary home, a work folder for targets, and readers of what an import
// made (the table's fields and cells, the dictionary as the data file
// model reads it back).
#include "core/project_state.h"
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
