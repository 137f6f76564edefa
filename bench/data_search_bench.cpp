// The data window's Find and Replace Value over 1,000,000 cases x 20
// numeric columns, each looking for something no cell holds, so that the
// whole grid is walked:
//   Find           an absent text, from the top (FindInGrid);
//   Replace Value  an absent number, without prompting (ReplaceInGrid);
//   Find           an absent number, for which every number cell's text
//                  is written and searched;
// against one engine pass reading the text of the same cells in the same
// order (the grid's rows, then its searched columns). The grid's viewports
// must not paint during either walk: a walk that repainted would take the
// time of the paints, not of the search.
//   build/bench/data_search_bench [records]   (default 1,000,000; files in $TMPDIR)
#include "bench_fixture.h"
#include "bench_timing.h"
#include "core/interaction.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "platform/xbase/table.h"
#include "ui/data/data_form.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/replace_dlg.h"
#include "ui/data/search_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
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
    std::uint64_t seed = 42;
    for (std::uint32_t r = 1; r <= n; ++r) {
        t.append();
        t.setText(0, "K" + std::to_string(r));
        for (int f = 1; f <= 20; ++f) {
            t.setNumber(f, double(nextRandom(seed) >> 44) / 100.0);
        }
        t.post();
    }
    t.close();
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::uint32_t records = argc > 1 ? std::uint32_t(std::stoul(argv[1])) : 1000000u;

    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.path().toUtf8());
    InitialiseStartupState(home.path() + "/program", home.path() + "/etc");
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    ShellHooks.updateMenus = [] {};
    ShellHooks.showDataWindow = [] {};

    std::printf("making a table of %u records x 20 doubles...\n", records);
    const std::string path = makeTable(home.path() + "/data/", records);

    TDataForm form;
    form.resize(1000, 700);
    form.show();
    TheDataSet().OpenDataFile(QString::fromStdString(path));
    (void)form.grab();
    QApplication::processEvents();

    const xbase::Table &table = TheDataSet().Table1;
    const DataGridModel &model = *form.GridModel();
    std::vector<int> findFields, valueFields;
    for (int f = 0; f < table.fieldCount(); ++f) {
        if (form.DataGrid->isColumnHidden(f))
            continue;
        findFields.push_back(f);
        if (table.field(f).isNumeric())
            valueFields.push_back(f);
    }
    std::printf("%d rows; Find walks %zu columns, Replace Value %zu\n", model.rowCount(), findFields.size(),
                valueFields.size());

    PaintCounter counter;
    for (QTableView *grid : form.findChildren<QTableView *>())
        grid->viewport()->installEventFilter(&counter);

    // Find's dialogs, confirmed before the timing: an absent text, and a
    // number no cell holds, for which every number cell's text is written.
    const auto findDialog = [&form](const char *text) {
        auto *dialog = new TSearchDlg(&form);
        dialog->SearchStr->setEditText(QString::fromLatin1(text));
        dialog->TopOfFile->setChecked(true);
        dialog->RdataBase->setChecked(true);
        dialog->accept();
        return dialog;
    };
    TSearchDlg *const findText = findDialog("no such text");
    TSearchDlg *const findNumber = findDialog("-424242.42");
    TReplaceValueDlg replaceDialog(&form);
    replaceDialog.FindStr->setEditText(QStringLiteral("-424242.42"));
    replaceDialog.ReplaceStr->setEditText(QStringLiteral("1"));
    replaceDialog.PromptReplace->setChecked(false);
    replaceDialog.RdataBase->setChecked(true);
    replaceDialog.accept();

    // The engine reading every searched cell's text, rows in the grid's order.
    const auto pass = [&](const std::vector<int> &fields) {
        std::size_t length = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const std::uint32_t recno = model.recnoOfRow(row);
            for (int f : fields)
                length += table.getTextAt(recno, f).size();
        }
        if (length == 42)
            std::printf(" ");
    };

    bool foundSomething = false;
    int paintsInWalks = 0;
    const auto find = [&](TSearchDlg *dialog) {
        SearchDlg = dialog;
        counter.paints = 0;
        foundSomething |= form.FindInGrid(false);
        paintsInWalks += counter.paints;
    };
    const auto t = bestInterleaved(
        3, [&] { find(findText); },
        [&] { pass(findFields); },
        [&] {
            counter.paints = 0;
            foundSomething |= form.ReplaceInGrid(replaceDialog, true);
            paintsInWalks += counter.paints;
        },
        [&] { pass(valueFields); },
        // A number no cell holds: every number cell's text is written.
        [&] { find(findNumber); });
    TheDataSet().CloseDataFile();
    FinaliseStartupState();

    const double findRatio = t[0] / t[1];
    const double replaceRatio = t[2] / t[3];
    std::printf("Find %.3f s, pass %.3f s: %.2f (goal <= 1.5)\n", t[0], t[1], findRatio);
    std::printf("Replace Value %.3f s, pass %.3f s: %.2f (goal <= 1.5)\n", t[2], t[3], replaceRatio);
    const double findNumberRatio = t[4] / t[1];
    std::printf("Find of a number %.3f s, pass %.3f s: %.2f (goal <= 1.5)\n", t[4], t[1], findNumberRatio);
    std::printf("paints during the walks: %d (goal 0)\n", paintsInWalks);
    if (foundSomething) {
        std::printf("a walk found a cell it should not have\n");
        return 2;
    }
    return findRatio > 1.5 || replaceRatio > 1.5 || findNumberRatio > 1.5 || paintsInWalks > 0 ? 1 : 0;
}
