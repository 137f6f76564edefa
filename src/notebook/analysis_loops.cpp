/*
 * Drives the pages of a run: a loop sets the shared current indexes, opens a page with its heading
 * through Entete, lets the engine work and has the page closed. Pair and one-variable pages go
 * through RunAnalysisPage with a reader and an engine, while Y and single pages go through
 * runWholePage, where the engine gets its own data. Engines are given no arguments, so they find
 * their variables through CurrentXIndex and CurrentYIndex.
 */
#include "notebook/analysis_loops.h"

#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "analysis/chooser_model.h"
#include "notebook/run_protocol.h"
#include "analysis/data_readers.h"
#include "core/shared_state.h"

#include <algorithm>

namespace {

// Runs the engine of a page that reads its own data, then closes the page
// (also when the engine throws), with CaseCount set to 1 first where asked.
void runWholePage(const std::function<void()> &engine, bool caseCountOne)
{
    // CaseCount has to be set before FinAnal, which closes the page by it.
    const auto close = [caseCountOne] {
        if (caseCountOne)
            CaseCount = 1;
        FinAnal();
    };
    try {
        if (engine)
            engine();
    } catch (...) {
        close();
        throw;
    }
    // Stands outside the try block, so an error from FinAnal itself does not close the page a
    // second time.
    close();
}

} // namespace

void PairLoop(const QString &S1, const std::function<void()> &engine, const PairPageReader &read)
{
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    const QString by = GetIntlString(538);
    const int nx = NbVarX(), ny = NbVarY();
    for (int i = 1; i <= nx; ++i) {
        for (int j = 1; j <= ny; ++j) {
            // Both indexes are set again for each page, before the engine reads them. With 2 X and
            // 3 Y variables the order is 1-1, 1-2, 1-3, 2-1, 2-2, 2-3.
            CurrentXIndex = i;
            CurrentYIndex = j;
            const int Nx = chooser.PosListX[i];
            const int Ny = chooser.PosListY[j];
            Entete(S1, by, i, Nx, j, Ny);
            RunAnalysisPage(
                [&] {
                    if (read)
                        read(Nx, Ny);
                    else
                        ReadVariablePairs(Nx, Ny);
                },
                engine);
        }
    }
}

void OneVariableLoop(const QString &S1, const std::function<void()> &engine, bool skipWhenStopped,
                     const VariablePageReader &read)
{
    LoadChosenVariables();
    // A copy, so the loop keeps its names even if AnalysisVarNames changes during a page.
    const QStringList names = AnalysisVarNames;
    for (int v = 1; v <= names.size(); ++v) {
        // A stop during page 2 of 5 leaves pages 3 to 5 unmade.
        if (skipWhenStopped && StopRequested)
            continue;
        CurrentXIndex = v;
        const int Nx = FieldIndexOf(names.at(v - 1));
        Entete(S1, QString(), v, Nx, 0, 0);
        RunAnalysisPage(
            [&] {
                if (read)
                    read(Nx);
                else
                    ReadVariableValues(Nx);
            },
            engine);
    }
}

void YLoop(const QString &title, const std::function<void()> &engine, bool caseCountOne)
{
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    const int ny = NbVarY();
    // An engine may move CurrentYIndex on (a table that covered the later
    // Y variables); the loop goes on after it.
    for (int j = 1; j <= ny; j = std::max(j, CurrentYIndex) + 1) {
        // With 5 Y variables, an engine that starts at 2 and leaves 4 here is followed by page 5.
        // An engine that leaves a lower number cannot hold the loop back, since the larger of the
        // two counts.
        CurrentYIndex = j;
        const int Ny = chooser.PosListY[j];
        Entete(title + chooser.DepList.at(j - 1) + IndentedVarDescription(3, Ny), QString(), 0, ny, 0, 0);
        runWholePage(engine, caseCountOne);
    }
}

void SinglePage(const QString &S1, const std::function<void()> &engine, bool caseCountOne)
{
    Entete(S1, QString(), 0, 1, 0, 0);
    runWholePage(engine, caseCountOne);
}
