// A script loop of 100,000 iterations of LET, IF and GOTO in a 5,000-line
// script, against 100,000 PAUSE statements run straight through, in the
// same run (best of three, interleaved). The label is looked up and the
// variables are substituted in every iteration, so neither may rescan the
// script.
//   build/bench/script_flow_bench [iterations]   (default 100,000)
#include "core/interaction.h"
#include "script/script_interpreter.h"
#include "script/script_variables.h"

#include "bench_timing.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void runScript(const QStringList &lines)
{
    ScriptText text(lines);
    RunScriptSource(text, kRunAll, QString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    QStringList loop{"LET NUMERIC $I = 0;", "GOTO LOOP;"};
    while (loop.size() < 4997)
        loop << QStringLiteral("* filler %1").arg(loop.size());
    loop << ":LOOP" << "LET $I = $I + 1;" << QStringLiteral("IF $I < %1 THEN GOTO LOOP;").arg(iterations);
    QStringList pauses;
    for (int i = 0; i < iterations; ++i)
        pauses << QStringLiteral("PAUSE;");

    QString last;
    const auto t = bestInterleaved(
        3,
        [&] {
            runScript(loop);
            last = ScriptVarValues.value(ScriptVarNames.indexOf("$I"));
        },
        [&] { runScript(pauses); });
    const double tLoop = t[0];
    const double tPause = t[1];
    std::printf("script lines: %lld, iterations: %d ($I ends at %s)\n", static_cast<long long>(loop.size()),
                iterations, qPrintable(last));
    std::printf("LET, IF and GOTO loop: %.3f s\n", tLoop);
    std::printf("PAUSE statements:      %.3f s\n", tPause);
    std::printf("ratio: %.2f (goal: within 3)\n", tLoop / tPause);
    return 0;
}
