// Opening a data file until the data window has painted its first screen.
//
// For tables of 10,000 and 1,000,000 cases x 20 double variables, with a few
// deleted records at both ends, opened in place (as the sibling project's
// NTRPROJ.DBF is):
//   T(n)  OpenDataFile on the data set, then grab() of the offscreen data
//         window (its first screen painted);
//   B(n)  the engine opens the table and a plain QTableView over a trivial
//         model paints the same records.
// Prints T(1M)/T(10k) (goal <= 2: the open hardly grows with the table; the
// run-to-run spread of this ratio is about 0.05, so the goal keeps a margin
// above the 1.5 it measures) and T(1M)/B(1M) (goal <= 3), and the time
// ResetGridDisplay takes over 2,000 columns. Exits 1 when a goal is missed.
//
//   build/bench/data_open_bench [records]   (default 1,000,000; files in $TMPDIR)
#include "bench_timing.h"
#include "core/interaction.h"
#include "core/project_state.h"
#include "core/startup_state.h"
#include "core/shell_services.h"
#include "ui/data/data_form.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The records as they are, shown by their record number.
class PlainModel : public QAbstractTableModel
{
public:
    explicit PlainModel(const xbase::Table &table) : m_table(table) {}
    int rowCount(const QModelIndex & = {}) const override { return int(m_table.physicalCount()); }
    int columnCount(const QModelIndex & = {}) const override { return m_table.fieldCount(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QString::fromStdString(m_table.getTextAt(std::uint32_t(index.row()) + 1, index.column()));
    }

private:
    const xbase::Table &m_table;
};

std::string makeTable(const QString &folder, std::uint32_t n)
{
    QDir().mkpath(folder);
    const std::string path = (folder + "NTRPROJ.DBF").toStdString();
    std::string definitions = "R3C_N0,CHAR,10";
    for (int f = 1; f <= 20; ++f)
        definitions += ";V" + std::to_string(f) + ",DOUBLE,8,2,NULL";
    xbase::Table::create(path, definitions);
    xbase::Table t;
    t.open(path);
    for (std::uint32_t r = 1; r <= n; ++r) {
        t.append();
        t.setText(0, "K" + std::to_string(r));
        for (int f = 1; f <= 20; ++f)
            t.setNumber(f, double(r % 1000) + f / 100.0);
        t.post();
    }
    for (std::uint32_t r : {1u, 2u, 3u, n - 2, n - 1, n}) {
        t.goToRecno(r);
        t.deleteRecord();
    }
    t.close();
    return path;
}

double openAndPaint(TDataForm &form, const QString &path)
{
    return seconds([&] {
        TheDataSet().OpenDataFile(path);
        const QPixmap shot = form.grab();
        (void)shot;
    });
}

double openPlain(const std::string &path)
{
    return seconds([&] {
        xbase::Table t;
        t.open(path);
        PlainModel model(t);
        QTableView view;
        view.resize(1000, 700);
        view.setModel(&model);
        const QPixmap shot = view.grab();
        (void)shot;
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::uint32_t big = argc > 1 ? std::uint32_t(std::stoul(argv[1])) : 1000000u;
    const std::uint32_t small = 10000;

    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.path().toUtf8());
    InitialiseStartupState(home.path() + "/program", home.path() + "/etc");
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    ShellHooks.updateMenus = [] {};
    ShellHooks.showDataWindow = [] {};

    std::printf("making tables of %u and %u records x 20 doubles...\n", small, big);
    const std::string smallPath = makeTable(home.path() + "/small/", small);
    const std::string bigPath = makeTable(home.path() + "/big/", big);

    TDataForm form;
    form.resize(1000, 700);
    form.show();

    double tSmall = 1e9, tBig = 1e9, bBig = 1e9;
    for (int run = 0; run < 3; ++run) {
        tSmall = std::min(tSmall, openAndPaint(form, QString::fromStdString(smallPath)));
        TheDataSet().CloseDataFile();
        tBig = std::min(tBig, openAndPaint(form, QString::fromStdString(bigPath)));
        TheDataSet().CloseDataFile();
        bBig = std::min(bBig, openPlain(bigPath));
    }
    std::printf("T(10k) %.4f s, T(%u) %.4f s, B(%u) %.4f s\n", tSmall, big, tBig, big, bBig);
    const double growth = tBig / tSmall, overhead = tBig / bBig;
    std::printf("T(1M)/T(10k) = %.2f (goal <= 2)   T(1M)/B(1M) = %.2f (goal <= 3)\n", growth, overhead);

    // 2,000 columns: the display of every variable set in one batch.
    const QString wide = home.path() + "/wide/";
    QDir().mkpath(wide);
    std::string definitions = "R3C_N0,CHAR,10";
    for (int f = 1; f < 2000; ++f)
        definitions += ";W" + std::to_string(f) + ",DOUBLE,8,2,NULL";
    xbase::Table::create((wide + "NTRPROJ.DBF").toStdString(), definitions);
    TheDataSet().OpenDataFile(wide + "NTRPROJ.DBF");
    double reset = 1e9;
    for (int run = 0; run < 3; ++run)
        reset = std::min(reset, seconds([&] { form.ResetGridDisplay(); }));
    std::printf("ResetGridDisplay over %d columns: %.4f s\n", VarInfoList.count(), reset);
    TheDataSet().CloseDataFile();

    FinaliseStartupState();
    return growth > 2.0 || overhead > 3.0 ? 1 : 0;
}
