#pragma once
// Tests of data operations on the program's data set: a small table made
// with the engine in the test's folder, opened as the user opens a loose
// table (it becomes a packed project beside it), with the recorder and the
// menus stood in for (OpenedDataTest).
#include "data/data_set.h"
#include "opening_support.h"
#include "platform/xbase/table.h"

#include <functional>
#include <string>
#include <vector>

class ComputeDataTest : public OpenedDataTest
{
protected:
    // Creates folder + name (a .dbf) with the definitions, fills it and
    // opens it; the boxes and lines the open made are forgotten.
    void openTable(const std::string &definitions, const std::function<void(xbase::Table &)> &fill,
                   const QString &name = "people.dbf")
    {
        const QString path = folder + name;
        {
            xbase::Table::create(path.toStdString(), definitions);
            xbase::Table t;
            t.open(path.toStdString());
            fill(t);
            t.close();
        }
        ASSERT_TRUE(TheDataSet().OpenDataFile(path));
        InteractionService::instance().clearShownBoxes();
        recorded.clear();
    }

    static xbase::Table &table() { return TheDataSet().Table1; }
    static int field(const char *name) { return table().fieldIndex(name); }

    // A field's values in record order (NaN for NULL) and its texts.
    static std::vector<double> numbers(const char *name)
    {
        std::vector<double> out;
        const int f = field(name);
        for (std::uint32_t r = 1; r <= table().physicalCount(); ++r) {
            const auto v = table().getNumberAt(r, f);
            out.push_back(v ? *v : std::nan(""));
        }
        return out;
    }
    static QStringList texts(const char *name)
    {
        QStringList out;
        const int f = field(name);
        for (std::uint32_t r = 1; r <= table().physicalCount(); ++r)
            out << QString::fromStdString(table().getTextAt(r, f));
        return out;
    }
    // The records in the order in force.
    static std::vector<std::uint32_t> order()
    {
        std::vector<std::uint32_t> out;
        xbase::Table &t = table();
        for (t.first(); !t.eof(); t.next())
            out.push_back(t.recno());
        t.first();
        return out;
    }
    static void appendRow(xbase::Table &t, std::initializer_list<std::pair<const char *, xbase::Value>> cells)
    {
        t.append();
        for (const auto &[name, value] : cells)
            t.setValue(t.fieldIndex(name), value);
        t.post();
    }
};

// NaN-aware comparison of value lists.
inline bool sameValues(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}
