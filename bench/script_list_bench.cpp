// A DESC statement naming 1,000,000 variables (twenty variables named over
// and over), read by the script interpreter up to the filled chooser,
// against reading the same text: splitting it into upper-case words. Once
// with the names on lines of 1,000 and once on a single line; the time
// must stay linear in the length of the list.
//   build/bench/script_list_bench [names]   (default 1,000,000; writes into $TMPDIR)
#include "analysis/analysis_data.h"
#include "analysis/chooser_model.h"
#include "core/interaction.h"
#include "core/script_options.h"
#include "core/startup_state.h"
#include "data/variable_info.h"
#include "platform/xbase/table.h"
#include "script/script_interpreter.h"
#include "script/script_source.h"

#include "bench_fixture.h"
#include "bench_timing.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kVariables = 20;

QStringList statementLines(long names, long perLine)
{
    QStringList lines;
    QString line = QStringLiteral("DESC ");
    for (long i = 0; i < names; ++i) {
        line += QStringLiteral("v%1 ").arg(i % kVariables + 1);
        if ((i + 1) % perLine == 0 && i + 1 < names) {
            lines << line;
            line.clear();
        }
    }
    lines << line + QLatin1Char(';');
    return lines;
}

// The bare pass: every word of the statement, upper-cased, in a list.
qsizetype readWords(const QStringList &lines)
{
    qsizetype words = 0;
    for (const QString &line : lines)
        words += line.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    return words;
}

double readStatement(const QStringList &lines, qsizetype &chosen)
{
    TheChooser() = ChooserModel();
    ScriptText source(lines);
    ScriptRun run(source, QString());
    const double s = seconds([&] {
        run.readStatement();
        run.prepareStatement();
    });
    chosen = TheChooser().DepList.size();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const long names = long(countArgument(argc, argv, 1000000u));
    const std::string dir = scratchFolder("script-list-bench");
    const std::string path = dir + "/d.dbf";

    std::string defs;
    for (int f = 1; f <= kVariables; ++f)
        defs += "V" + std::to_string(f) + ",DOUBLE,8,2,NULL;";
    xbase::Table::create(path, defs);
    xbase::Table table;
    table.open(path);
    describeFields(table);
    SetAnalysisTable(&table);
    DataFileName = QString::fromStdString(path);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);

    std::printf("names: %ld over %d variables\n", names, kVariables);
    for (const long perLine : {1000L, names}) {
        const QStringList lines = statementLines(names, perLine);
        qsizetype words = 0;
        qsizetype chosen = 0;
        const double bare = seconds([&] { words = readWords(lines); });
        const double list = readStatement(lines, chosen);
        std::printf("%ld names a line: reading the words %.3f s (%lld words), the statement %.3f s "
                    "(%lld chosen), ratio %.1fx\n",
                    perLine, bare, static_cast<long long>(words), list, static_cast<long long>(chosen),
                    bare > 0 ? list / bare : 0.0);
    }

    SetAnalysisTable(nullptr);
    DataFileName.clear();
    table.close();
    VarInfoList.clear();
    std::filesystem::remove_all(dir);
    return 0;
}
