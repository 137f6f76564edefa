#pragma once
// Shared set-up of the data model tests: the started state of
// StartedStateTest, and the shared lists of the open data file emptied
// before and after each test.
#include "core/project_state.h"
#include "data/structure_file.h"
#include "data/variable_info.h"
#include "data/variable_sets.h"
#include "platform/xbase/table.h"
#include "zip_maker.h"
#include "file_utils.h"
#include "started_state_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// "⇥" and "␍␊" as readable test texts write them, turned into bytes.
inline QByteArray visibleToBytes(const QString &text)
{
    QString s = text;
    s.replace(QString::fromUtf8("⇥"), "\t");
    s.replace(QString::fromUtf8("␍␊"), "\r\n");
    return s.toUtf8();
}

const QByteArray kBom("\xEF\xBB\xBF");

// Names and bytes of an archive's entries, in archive order.
inline std::vector<std::pair<QString, QByteArray>> zipEntries(const QString &path)
{
    std::vector<std::pair<QString, QByteArray>> out;
    int error = 0;
    zip_t *z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        if (zip_file_t *f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        out.emplace_back(QString::fromUtf8(st.name), data);
    }
    zip_close(z);
    return out;
}

class DataModelTest : public StartedStateTest
{
protected:
    QString folder;  // holds the test's data table

    void SetUp() override
    {
        StartedStateTest::SetUp();
        resetModel();
        folder = home.root() + "data/";
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        resetModel();
        StartedStateTest::TearDown();
    }

    static void resetModel()
    {
        VarInfoList.clear();
        VarSetList.clear();
        SetTabs = VariableSetTabs{};
        DataAccessRights = AccessRights{};
        ResetProjectState();
        DataFileName.clear();
        SecondInstance = false;
    }

    // Creates folder + name from engine definitions, makes it the open data
    // file and returns its fields.
    std::vector<xbase::Field> makeTable(const std::string &definitions, const QString &name = "NtrProj.dbf")
    {
        const QString path = folder + name;
        xbase::Table::create(path.toStdString(), definitions);
        xbase::Table t;
        t.open(path.toStdString());
        DataFileName = path;
        return t.fields();
    }

    static std::vector<BoxRecord> boxes() { return InteractionService::instance().shownBoxes(); }
};
