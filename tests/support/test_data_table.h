#pragma once
// A small data table for analysis tests, made with the table engine: the
// fields of a definition list ("NAME,CHAR,10;AGE,DOUBLE,8,1,NULL"), the
// dictionary built from them (decimals from the definitions), the table
// registered as the one analyses read, the chooser emptied, and the boxes
// answered without a screen. Everything is put back afterwards.
#include "core/shell_services.h"
#include "analysis/analysis_data.h"
#include "core/interaction.h"
#include "core/shared_flags.h"
#include "data/variable_info.h"
#include "analysis/chooser_model.h"
#include "platform/xbase/table.h"
#include "qstring_print.h"
#include "core/shared_state.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

class TestDataTable
{
public:
    explicit TestDataTable(const std::string &definitions)
    {
        const std::string path = m_dir.filePath(QStringLiteral("data.dbf")).toStdString();
        xbase::Table::create(path, definitions);
        table.open(path);
        VarInfoList.clear();
        for (const xbase::Field &f : table.fields())
            VarInfoList.append(NewVariableInfo(QString::fromStdString(f.name), FieldTypeOf(f), FieldSizeOf(f),
                                               f.decimals));
        SetAnalysisTable(&table);
        reset();
        InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
        InteractionService::instance().clearShownBoxes();
        InteractionService::instance().clearQueuedAnswers();
    }
    ~TestDataTable()
    {
        SetAnalysisTable(nullptr);
        table.close();
        VarInfoList.clear();
        CurVarInfo = nullptr;
        reset();
        InteractionService::instance().setMode(InteractionService::Mode::Automatic);
    }
    TestDataTable(const TestDataTable &) = delete;
    TestDataTable &operator=(const TestDataTable &) = delete;

    xbase::Table table;

    // Appends a record; fields not named stay as a new record has them
    // (NULL where the field allows it).
    void append(std::initializer_list<std::pair<const char *, xbase::Value>> cells)
    {
        table.append();
        for (const auto &[name, value] : cells)
            table.setValue(field(name), value);
        table.post();
    }
    // Rewrites the 8 bytes of a double stored in the file (B fields) with
    // another value, bypassing the engine's checks; the table is reopened.
    void replaceDoubleInFile(double from, double to)
    {
        const std::string path = table.path();
        table.close();
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QByteArray a(reinterpret_cast<const char *>(&from), sizeof from);
        const QByteArray b(reinterpret_cast<const char *>(&to), sizeof to);
        const qsizetype at = bytes.indexOf(a);
        ASSERT_GE(at, 0);
        bytes.replace(at, a.size(), b);
        file.seek(0);
        file.write(bytes);
        file.close();
        table.open(path);
    }
    int field(const char *name) const { return table.fieldIndex(name); }
    VariableInfo &var(const char *name) { return VarInfoList.at(field(name)); }

    // Chooses X and Y variables and resolves their positions.
    static void choose(const QStringList &x, const QStringList &y = {}, const QString &weight = {})
    {
        ChooserModel &c = TheChooser();
        c.IndepList = x;
        c.DepList = y;
        c.WeightVarName = weight;
        UpdateSelectionCounts();
        ResolveChosenPositions();
    }

    static const std::vector<BoxRecord> &boxes() { return InteractionService::instance().shownBoxes(); }

private:
    static void reset()
    {
        choose({}, {}, {});
        StringsAsCategories = false;
        StringCategoryList.clear();
        StringsAsNumbers = false;
        StopRequested = false;
        CaseCount = 0;
        DataAccessHooks = DataAccessServices();
        ShellHooks.showCaseCount = nullptr;
    }
    QTemporaryDir m_dir;
};

inline xbase::Value N(double x)
{
    return xbase::Value::number(x);
}
inline xbase::Value T(const char *text)
{
    return xbase::Value::string(text);
}
inline xbase::Value L(bool b)
{
    return xbase::Value::logical(b);
}
inline xbase::Value D(double day)
{
    return xbase::Value::date(day);
}
inline const xbase::Value NUL{};
