/*
 * Opens and closes an analysis run and turns the lines gathered for each page into a notebook
 * page. StartAnalysis resets the shared counters, Entete starts a page in PageLines, and FinAnal
 * finishes it through AddNewPage and clears the case data for the next one. EndAnalysisRun undoes
 * what StartAnalysis suspended and brings the results forward. Page titles and contents travel in
 * the globals TempTitle and PageLines.
 */
#include "notebook/run_protocol.h"

#include "analysis/case_matrix.h"
#include "core/interaction.h"
#include "core/message_table.h"
#include "core/project_state.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "chartbook/chart_book.h"
#include "analysis/chooser_model.h"
#include "notebook/notebook_model.h"
#include "core/shell_services.h"
#include "notebook/script_recorder.h"
#include "core/report_columns.h"
#include "core/shared_state.h"

#include <QFileInfo>

#include <cmath>

namespace {

bool s_runOpen = false;
bool s_hourglass = false;

// Passes on only real changes, so repeated calls do not stack up busy states.
void setHourglass(bool on)
{
    if (on == s_hourglass)
        return;
    s_hourglass = on;
    InteractionService::instance().setBusy(on);
}

// A position outside the list, such as 0, gives an empty string.
QString itemOf(const QStringList &list, int oneBased)
{
    return oneBased >= 1 && oneBased <= list.size() ? list.at(oneBased - 1) : QString();
}

} // namespace

NotebookModel &TheNotebook()
{
    static NotebookModel *notebook = new NotebookModel;  // lives as long as the program
    return *notebook;
}

bool AnalysisRunOpen()
{
    return s_runOpen;
}

void RestoreRunCursor()
{
    setHourglass(false);
}

void StartAnalysis()
{
    AnalysisIndex = 0;
    ResidualSaveCount = 0;
    StopRequested = false;
    // A second start while a run is open resets the counters but does not suspend the menu and
    // notebook again, since EndAnalysisRun releases them only once.
    if (!s_runOpen) {
        s_runOpen = true;
        SuspendMainMenu(true);
        TheNotebook().beginUpdate();
    }
    GPagesAtStart = TheChartBook().NbGPages();
    RecordedOptions.clear();
    NewMatrix(VarSummary, 3, 8, 0.0);
    ResolveChosenPositions();
}

void Entete(const QString &S1, const QString &S2, int Vx, int Nx, int Vy, int Ny)
{
    setHourglass(true);

    PageLines.clear();
    TempTitle = S1;
    const ChooserModel &chooser = TheChooser();
    if (Vx == 0) {
        PageLines << S1;
        AnalysisTotal = Nx;
    } else if (S2.isEmpty()) {
        TempTitle = S1 + u' ' + itemOf(AnalysisVarNames, Vx) + IndentedVarDescription(3, Nx);
        PageLines << TempTitle;
        AnalysisTotal = NbVarX() + NbVarY();
    } else {
        // One page per combination: 2 X and 3 Y variables make 6.
        AnalysisTotal = NbVarX() * NbVarY();
        const QString yName = itemOf(chooser.DepList, Vy);
        const QString xName = itemOf(chooser.IndepList, Vx);
        TempTitle = S1 + u' ' + yName + u' ' + S2 + u' ' + xName;
        const QString xDescription = IndentedVarDescription(3, Nx);
        const QString yDescription = IndentedVarDescription(3, Ny);
        if ((xDescription + yDescription).trimmed().isEmpty()) {
            PageLines << TempTitle;
        } else {
            PageLines << S1 << QString();
            PageLines << QString(6, u' ') + PadLeftJustify(yName, 12) + yDescription.trimmed();
            PageLines << PadRightJustify(S2, 6) + PadLeftJustify(xName, 12) + xDescription.trimmed();
        }
    }

    if (FilterIsActive()) {
        const QString filter = FilterText();
        if (!filter.isEmpty())
            PageLines << QStringLiteral("\r\n") + GetIntlString(543) + filter;
    }

    ++AnalysisIndex;
    // The gauge shows finished pages, hence the - 1: three pages give 0, 33 and 67. On page 2 of
    // 8, 12.5 becomes 12.
    RunPageStarted(AnalysisIndex, AnalysisTotal);
    // halves go to the even neighbour, like the gauge always did
    SetMainGauge(AnalysisTotal > 0 ? int(std::nearbyint(double(AnalysisIndex - 1) / AnalysisTotal * 100.0)) : 0);
    // After the last expected page the counter starts over, so a further round of pages counts
    // from 1 again.
    if (AnalysisIndex == AnalysisTotal)
        AnalysisIndex = 0;
    LastProgressTime = 187.0;
}

void FinAnal()
{
    setHourglass(false);
    RewindDataTable();
    // Tested before CaseCount is cleared, and written before AddNewPage takes the lines.
    if (CaseCount == 0)
        PageLines << QStringLiteral("\r\n") + GetIntlString(552);
    CaseData.reset();
    CaseCount = 0;
    if (VarSummary)
        VarSummary->Fill(0.0);
    AddNewPage();
    RunPageEnded();
}

void AddNewPage()
{
    QString content;
    qsizetype size = 0;
    // The 2 is for the line break added to each line.
    for (const QString &line : std::as_const(PageLines))
        size += line.size() + 2;
    content.reserve(size);
    for (const QString &line : std::as_const(PageLines)) {
        content += line;
        content += QStringLiteral("\r\n");
    }
    TheNotebook().addPage(TempTitle, QFileInfo(ProjectFileName).fileName(), content, CurrentDayNumber());
    PageLines.clear();
}

void EndAnalysisRun()
{
    // ScopedAnalysisRun calls this from its destructor, where an escaping exception could end the
    // program. The second try block lets the windows be shown even if closing failed.
    try {
        if (s_runOpen) {
            s_runOpen = false;
            SuspendMainMenu(false);
            TheNotebook().endUpdate();
        }
        setHourglass(false);
        RunEnded();
        VarSummary.reset();
        SetMainGauge(0);
    } catch (...) {
        // closing a run never fails
    }
    try {
        if (!ScriptRunning) {
            // A changed number of chart pages since StartAnalysis means that this run made charts.
            if (TheChartBook().NbGPages() != GPagesAtStart && PopUpGraphChecked())
                ShowGraphWindow();
            else if (PopUpStatChecked())
                ShowAnalysisWindow();
        }
        ShowSelectedNotebookPage();
    } catch (...) {
    }
    CaseCount = 0;
}

void RunAnalysisPage(const std::function<void()> &readData, const std::function<void()> &engine)
{
    try {
        if (readData)
            readData();
        if (!StopRequested && CaseCount > 0 && engine)
            engine();
    } catch (...) {
        FinAnal();
        throw;
    }
    // Outside the try block, so an error in FinAnal itself does not call it again.
    FinAnal();
}
