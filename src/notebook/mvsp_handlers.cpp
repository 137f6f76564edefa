#include "notebook/mvsp_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "core/external_programs.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/mvsp_program.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "io/text_export.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/analysis_pages.h"
#include "notebook/command_table.h"
#include "notebook/run_protocol.h"
#include "stats/core/resampling_state.h"
#include "stats/more/mvsp_bridge.h"

namespace {

constexpr int kPcaType = 26;
constexpr int kPcoType = 27;
constexpr int kCorrespType = 28;
constexpr int kClusterType = 29;
constexpr int kDiversityType = 30;

MvspAnalysis analysisOf(int code)
{
    switch (code) {
    case kPcaType: return MvspAnalysis::PrincipalComponents;
    case kPcoType: return MvspAnalysis::PrincipalCoordinates;
    case kCorrespType: return MvspAnalysis::Correspondence;
    case kDiversityType: return MvspAnalysis::Diversity;
    default: return MvspAnalysis::Cluster;
    }
}

// A run that cannot start: the message, and a script stops there.
void refuseRun(const QString &text)
{
    ShowErrorMessage(text);
    if (ScriptRunning) {
        StopRequested = true;
        HideScriptBackground();
    }
}

// The program found, the work folder within MVSP's reach and the dialog's
// values set into the record; else the run is refused before any file is
// written. A script reaches here without the dialog's OK, so the look-up
// runs for it too.
bool prepareRun(int code)
{
    if (!LocateMvspProgram()) {
        // the look-up has shown why
        if (ScriptRunning) {
            StopRequested = true;
            HideScriptBackground();
        }
        return false;
    }
    if (const QString error = SetMvspWorkFolder(); !error.isEmpty()) {
        refuseRun(error);
        return false;
    }
    const OptionSet *options = AnalysisOptions(code);
    if (!options)
        return false;
    if (const QString error = SetMvspFields(analysisOf(code), *options, MvspRecord()); !error.isEmpty()) {
        refuseRun(error);
        return false;
    }
    return true;
}

MvspDataSpec dataSpec()
{
    ResolveChosenPositions();
    const ChooserModel &chooser = TheChooser();
    MvspDataSpec spec;
    spec.names = chooser.IndepList + chooser.DepList;
    for (int k = 1; k <= chooser.PosListXY.count(); ++k)
        spec.fields.push_back(chooser.PosListXY[k]);
    spec.value = [](int field) { return ReadCaseValue(field); };
    spec.valid = [] { return IsCaseValidListwise(); };
    spec.weight = [] { return GetCaseWeight(); };
    spec.label = [](std::int64_t line) { return GetCaseLabel(line); };
    if (FullResamplingActive)
        spec.replicationCount = [](std::int64_t unit) { return CaseReplicationCount(unit); };
    return spec;
}

// The run of one page: the record and the data written, MVSP started in
// the work folder, its listing appended (also after a failure) and the
// work files deleted.
void runMvsp(int code)
{
    if (!prepareRun(code)) {
        // a resampling would ask again for every resample
        if (FullResamplingActive)
            StopRequested = true;
        return;
    }
    const QString folder = MvspWorkFolder;
    // A listing left by an earlier run must never pass for this one's.
    DeleteMvspResultFiles();
    const MvspWriteResult config = WriteMvspConfig(MvspRecord(), folder + QStringLiteral("TOL2MVSP.CNF"));
    if (!config.ok) {
        refuseRun(config.error);
        DeleteMvspFiles();
        return;
    }
    StartDataPass();
    const MvspWriteResult data = WriteMvspDataFile(RequireAnalysisTable(), dataSpec(), folder + "TOL2MVSP.MVS");
    EndDataPass();
    WarnReplacedCharacters(config.replaced + data.replaced, QStringLiteral("TOL2MVSP.MVS"));
    if (!data.ok || data.stopped) {
        if (!data.ok)
            refuseRun(data.error);
        DeleteMvspFiles();
        return;
    }
    SetProgressTask(GetIntlString(851));
    const process::RunOutcome outcome =
        RunProgramWaited(MvspProgramPath, MvspArguments(analysisOf(code)), folder);
    if (outcome.end == process::RunEnd::NotStarted)
        ShowErrorMessage(GetIntlString(742));
    AppendModuleOutput(folder + QStringLiteral("TOL2MVSP.OUT"), 0, PageLines);
    DeleteMvspFiles();
}

void mvspHandler(int code)
{
    LoadChosenVariables();
    RunAnalysisWithOptions(code, [code](const AnalysisCommand &command) {
        LoadChosenVariables();
        if (!prepareRun(code))
            return;
        SinglePage(GetIntlString(command.titleText) + QStringLiteral("\r\n"), [code] { runMvsp(code); }, true);
    });
}

// Full-analysis resampling runs MVSP once per resample.
const bool pagesRegistered = RegisterAnalysisPage(kPcaType, [] { runMvsp(kPcaType); })
                             && RegisterAnalysisPage(kPcoType, [] { runMvsp(kPcoType); })
                             && RegisterAnalysisPage(kCorrespType, [] { runMvsp(kCorrespType); })
                             && RegisterAnalysisPage(kClusterType, [] { runMvsp(kClusterType); })
                             && RegisterAnalysisPage(kDiversityType, [] { runMvsp(kDiversityType); });

} // namespace

void PCA1Click()
{
    mvspHandler(kPcaType);
}

void PCO1Click()
{
    mvspHandler(kPcoType);
}

void Corresp1Click()
{
    mvspHandler(kCorrespType);
}

void Cluster1Click()
{
    mvspHandler(kClusterType);
}

void Diversity1Click()
{
    mvspHandler(kDiversityType);
}
