// Rebuilds the variable chooser's lists for a data file of 10,000 variables
// with 3,000 X and 1,000 Y names chosen, and compares it with filling one
// list with the 10,000 names once, in the same run. Prints the ratio; exits
// 1 when it is above 3.
#include "bench_timing.h"
#include "data/variable_info.h"
#include "ui/notebook/choose_xy.h"
#include "analysis/chooser_model.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 0; i < 10000; ++i)
        VarInfoList.append(NewVariableInfo(QStringLiteral("VAR%1").arg(i), ftFloat, 8, 2));
    ChooserModel &chooser = TheChooser();
    for (int i = 0; i < 3000; ++i)
        chooser.IndepList << QStringLiteral("VAR%1").arg(i * 3);
    for (int i = 0; i < 1000; ++i)
        chooser.DepList << QStringLiteral("VAR%1").arg(i * 3 + 1);

    TChooseXY dialog;
    QListWidget plain;
    double rebuild = 1e9, fill = 1e9;
    for (int run = 0; run < 5; ++run) {
        rebuild = std::min(rebuild, seconds([&] { dialog.RefreshChooserVarList(); }));
        fill = std::min(fill, seconds([&] { FillVariableListBox(0, &plain, false); }));
    }
    if (dialog.VarList->count() != 6000 || dialog.IndepList->count() != 3000) {
        std::fprintf(stderr, "unexpected list sizes\n");
        return 2;
    }
    const double ratio = rebuild / fill;
    std::printf("chooser for 10,000 variables: rebuild %.4f s, filling one list %.4f s, ratio %.2f\n", rebuild, fill,
                ratio);
    return ratio > 3.0 ? 1 : 0;
}
