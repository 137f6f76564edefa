/*
 * Draws random resamples of the chosen variables, or of the cases of a whole analysis, and turns
 * each result into notebook pages; it also gathers values from existing pages for a summary. A
 * handler applies its dialog's options, opens a run with ScopedAnalysisRun and loops over the
 * variables. For a FULL run, fullPages writes a heading and reads the cases, then RunFullAnalysis
 * calls the analysis engine once per sample. They communicate through shared globals, mainly
 * CaseData, CaseCount, PageLines and the current X and Y indexes, so these must be set before the
 * engine runs. Scope guards close the run, record the command and free the options, in that order.
 */
#include "notebook/resampling_handlers.h"

#include "analysis/analysis_data.h"
#include "analysis/apply_script_options.h"
#include "analysis/case_matrix.h"
#include "analysis/chooser_model.h"
#include "analysis/data_readers.h"
#include "analysis/option_set.h"
#include "analysis/options_resampling.h"
#include "analysis/page_buffer.h"
#include "core/at_scope_end.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/random_generator.h"
#include "core/script_options.h"
#include "core/shared_flags.h"
#include "core/shared_state.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "notebook/analysis_handlers.h"
#include "notebook/analysis_loops.h"
#include "notebook/analysis_pages.h"
#include "notebook/notebook_model.h"
#include "notebook/page_text.h"
#include "notebook/command_table.h"
#include "notebook/multiple_response_frame.h"
#include "notebook/run_protocol.h"
#include "notebook/script_recorder.h"
#include "platform/xbase/table.h"
#include "stats/core/oneway.h"
#include "stats/core/resampling_state.h"
#include "stats/more/bootstrap.h"
#include "stats/more/extraction.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

const QString kBootstrapDialog = QStringLiteral("opBootstrap");
const QString kFullDialog = QStringLiteral("opFull");
// The number of samples a FULL run makes when its script says SAMPLING=0.
constexpr int kMaxSamples = 32000;

// ---- Bootstrap -----------------------------------------------------------------------------

QString samplesFolder()
{
    const QString listing = ListingDirectory();
    // With no listing directory set, the sample file goes to the user's work folder.
    return listing.isEmpty() ? UserWorkFolder : listing;
}

// Builds the page for the variables at CurrentXIndex and CurrentYIndex, which the calling loop
// must have set. Both indexes count from 1, hence the - 1 when a name is looked up.
void bootstrapPage(int mode)
{
    const ChooserModel &chooser = TheChooser();
    BootstrapInput input;
    input.options = OptionsOf(kBootstrapDialog);
    input.mode = mode;
    // Mode 1 takes its variable from the single list AnalysisVarNames and leaves yName empty; the
    // other modes take one name from each of the X and Y lists.
    if (mode == 1) {
        input.xName = AnalysisVarNames.value(CurrentXIndex - 1);
        input.xCaption = GetVarCaption(FieldIndexOf(input.xName));
    } else {
        input.xName = chooser.IndepList.value(CurrentXIndex - 1);
        input.yName = chooser.DepList.value(CurrentYIndex - 1);
    }
    input.xDecimals = XDecimals;
    input.yDecimals = YDecimals;
    input.csvFolder = samplesFolder();
    BootstrapResult result = RunBootstrap(input);
    AddChartPages(result.charts);
    // A failure to write the sample file is only reported: by then the charts have been added, and
    // the page goes on as usual.
    if (!result.csvError.isEmpty())
        ShowErrorMessage(QDir::toNativeSeparators(QDir(input.csvFolder).filePath(QStringLiteral("BOOT1.CSV")))
                         + QStringLiteral(": ") + result.csvError);
}

// Shared body of the three bootstrap commands. The word must be in the command table, because the
// result of the lookup is used without a test.
void runBootstrap(const char *word, int mode)
{
    RunAnalysisHandler([word, mode] {
        const AnalysisCommand &command = *FindAnalysisCommand(QLatin1String(word));
        BootstrapDialogMode = mode;
        // Declared before the other guards so that it runs last: the recorder still reads the
        // option set after the run has closed.
        const AtScopeEnd freeSet([] { FreeOptions(kBootstrapDialog); });
        const bool ok = ApplyOwnDialogOptions(kBootstrapDialog);
        OptionSet *set = OptionsOf(kBootstrapDialog);
        if (!set)
            return;
        ApplyBootstrapMode(*set, mode);
        // A script that runs without its dialog goes on even when ok is false; otherwise a dialog
        // that was not accepted ends the command here, before a run is opened.
        if (!(ScriptRunsWithoutDialog() || ok))
            return;
        // Must stand before the run object. Guards run in reverse order, so the command is written
        // after the run ends; StartAnalysis clears RecordedOptions, and anything recorded earlier
        // would be lost.
        const AtScopeEnd record([&command, set] { WriteRecordedCommand(set, command.word, command.listForm); });
        const ScopedAnalysisRun run;
        RemoveNonNumericChoices(command.checkX, command.checkY);
        const QString title = GetIntlString(command.titleText);
        if (mode == 1)
            OneVariableLoop(title, [] { bootstrapPage(1); }, true);
        else
            PairLoop(title, [mode] { bootstrapPage(mode); });
    });
}

// ---- Full-analysis resampling --------------------------------------------------------------

enum class Shape { OneVariable, Pair, YLoop, Single };
enum class Names { Variable, YWithX, Y, None };

// How a FULL run treats one analysis code: shape selects the loop in fullPages, and counts selects
// whether a sample is a set of replication counts or a matrix of copied rows.
struct FullCode
{
    Shape shape;
    bool counts;  // the engine reads the table itself: replication counts
    Names names;
};

// A code that is not listed becomes a pair analysis on copied rows. So code 0 gives a page per
// variable, code 9 a page per Y variable with replication counts, and code 3 falls to the default.
// A new analysis that reads the table itself has to be listed here.
FullCode fullCode(int code)
{
    switch (code) {
    case 0:
    case 12:
    case 13:
    case 14:
    case 19:
        return {Shape::OneVariable, false, Names::Variable};
    case 6:
    case 9:
    case 24:
        return {Shape::YLoop, true, Names::Y};
    case 7:
    case 10:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        return {Shape::Single, true, Names::None};
    default:
        return {Shape::Pair, false, Names::YWithX};
    }
}

// The rows of a pair analysis that its groups keep, as the analysis itself
// would keep them.
void dropCasesOutsideGroups(int code)
{
    // Without options there is no group definition, and all rows stay.
    const OptionSet *options = AnalysisOptions(code);
    if (!options)
        return;
    const auto text = [options](const char *name) { return options->text(QLatin1String(name)); };
    const auto range = [&](const char *low, const char *high) {
        DropCasesOutsideRange(RangeBound(text(low), -32760), RangeBound(text(high), 32760));
    };
    const auto twoGroups = [&] { KeepTwoGroupCases(StrToValue(text("Value1")), StrToValue(text("Value2"))); };
    switch (code) {
    case 3:
        range("RangeFrom", "RangeTo");
        break;
    case 4:
        // Only this design compares two groups; with another one the rows are left as they were
        // read.
        if (options->item(QStringLiteral("Design")) == 1)
            twoGroups();
        break;
    case 5:
    // Here Value1 and Value2 are the ends of a range, while for code 16 the same two names are the
    // values of two separate groups. Code 21 uses either meaning, depending on Type_TwoSamples.
    case 23:
        range("Value1", "Value2");
        break;
    case 16:
        twoGroups();
        break;
    case 21:
        if (options->checked(QStringLiteral("Type_TwoSamples")))
            twoGroups();
        else
            range("Value1", "Value2");
        break;
    default:
        break;
    }
}

// The case units the readers of a count analysis will number: records
// passing the listwise test of the chosen variables (every record for a
// pairwise correlation matrix), each as often as its weight.
std::int64_t countCaseUnits(bool everyRecord)
{
    xbase::Table &table = RequireAnalysisTable();
    std::int64_t units = 0;
    StartDataPass();
    const AtScopeEnd endPass([] { EndDataPass(); });
    for (; !table.eof() && !StopRequested; table.next()) {
        // Weights of 2, 0 and 3 give 5 units: the first record is units 1 and 2, the second has
        // none, and the third is units 3 to 5. The replication counts are indexed by these
        // numbers.
        const int w = GetCaseWeight();
        if (w <= 0)
            continue;
        if (!everyRecord && !IsCaseValidListwise())
            continue;
        units += w;
    }
    return units;
}

// Frequencies, crosstabs and inter-rater tables read text values as
// categories, each page from a list of its own, as their plain runs do.
bool readsTextCategories(int code)
{
    return code >= 0 && code <= 2;
}

QString itemTitle(int code)
{
    return FullAnalysisItems().value(code).toUpper() + QStringLiteral(":  ");
}

// Names the current pair with Y first, as Entete does in its heading; both current indexes must be
// set.
QString pairNames()
{
    const ChooserModel &chooser = TheChooser();
    return chooser.DepList.value(CurrentYIndex - 1) + GetIntlString(401) + chooser.IndepList.value(CurrentXIndex - 1);
}

// Runs one page of the FULL run, closing it whatever happens.
void fullPage(const std::function<void()> &body, bool caseCountOne)
{
    // FinAnal prints the "no valid cases" message when CaseCount is 0. Count analyses have
    // RunFullAnalysis print it, so caseCountOne sets the count to 1 to avoid a second message. The
    // normal FinAnal stands outside the try block, so that an error in it does not close the page
    // twice.
    try {
        body();
    } catch (...) {
        if (caseCountOne)
            CaseCount = 1;
        FinAnal();
        throw;
    }
    if (caseCountOne)
        CaseCount = 1;
    FinAnal();
}

void fullPages(int code)
{
    const FullCode shape = fullCode(code);
    const QString S1 = GetIntlString(412);
    const ChooserModel &chooser = TheChooser();
    switch (shape.shape) {
    case Shape::OneVariable: {
        // The loop walks its own copy of the list, so a change to the global list during the run
        // cannot shift the positions.
        const QStringList names = AnalysisVarNames;
        for (int v = 1; v <= names.size(); ++v) {
            // After a stop the remaining variables are passed over before Entete, so they leave no
            // empty page.
            if (StopRequested)
                continue;
            CurrentXIndex = v;
            const int Nx = FieldIndexOf(names.at(v - 1));
            Entete(S1, QString(), v, Nx, 1, 1);
            // Optional because only codes 0 to 2 need the scope. It is opened before the values
            // are read and lives until the page is closed, so reading and every sample share one
            // category list.
            std::optional<TextCategoryScope> categories;
            if (readsTextCategories(code))
                categories.emplace();
            fullPage(
                [&] {
                    ReadVariableValues(Nx);
                    if (!StopRequested && CaseCount > 0)
                        RunFullAnalysis(names.at(v - 1));
                },
                false);
        }
        break;
    }
    case Shape::YLoop: {
        ResolveChosenPositions();
        const int ny = NbVarY();
        for (int j = 1; j <= ny; ++j) {
            CurrentYIndex = j;
            const int Ny = chooser.PosListY[j];
            // With Vx = 0, Entete takes its fourth argument as the number of pages, so ny is
            // passed there and not a field index. PosListY counts from 1 and DepList from 0, which
            // is why j and j - 1 appear together.
            Entete(S1 + chooser.DepList.at(j - 1) + IndentedVarDescription(3, Ny), QString(), 0, ny, 0, 0);
            fullPage(
                [&] {
                    CaseCount = countCaseUnits(false);
                    RunFullAnalysis(chooser.DepList.at(j - 1));
                },
                true);
        }
        break;
    }
    case Shape::Single: {
        Entete(S1, QString(), 0, 1, 0, 0);
        fullPage(
            [&] {
                const OptionSet *options = AnalysisOptions(code);
                // A pairwise correlation matrix can use records with some values missing, so every
                // record of positive weight is counted; the other analyses count only records that
                // are complete.
                const bool pairwise =
                    code == 7 && options && options->checked(QStringLiteral("Exclude_PairWise"));
                CaseCount = countCaseUnits(pairwise);
                RunFullAnalysis(QString());
            },
            true);
        break;
    }
    case Shape::Pair: {
        ResolveChosenPositions();
        const QString by = GetIntlString(538);
        // X is the outer loop: with two X and two Y variables the order is X1 with Y1, X1 with Y2,
        // X2 with Y1, X2 with Y2.
        for (int i = 1; i <= NbVarX(); ++i) {
            for (int j = 1; j <= NbVarY(); ++j) {
                CurrentXIndex = i;
                CurrentYIndex = j;
                const int Nx = chooser.PosListX[i];
                const int Ny = chooser.PosListY[j];
                Entete(S1, by, i, Nx, j, Ny);
                PageLines << QString();
                std::optional<TextCategoryScope> categories;
                if (readsTextCategories(code))
                    categories.emplace();
                fullPage(
                    [&] {
                        ReadVariablePairs(Nx, Ny);
                        // Rows outside the groups go before sampling, so that n and the default
                        // sample size count only usable rows. If none is left, CaseCount is 0 and
                        // FinAnal prints the message.
                        if (CaseData && CaseCount > 0)
                            dropCasesOutsideGroups(code);
                        if (!StopRequested && CaseCount > 0)
                            RunFullAnalysis(pairNames());
                    },
                    false);
            }
        }
        break;
    }
    }
}

// SAMPLING=0 in a script: the spin edit cannot hold it, and it means the
// most samples.
bool scriptAsksMostSamples()
{
    // Matches "SAMPLING=0" and "/sampling = 00", but not "SAMPLING=05" or "SAMPLING=100", where
    // another digit follows or comes first. The word must begin a line or follow a space, comma or
    // slash, so "RESAMPLING=0" does not count.
    static const QRegularExpression zero(QStringLiteral("(^|[\\s,/])SAMPLING\\s*=\\s*0+(?![0-9])"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : std::as_const(ScriptOptions))
        if (zero.match(line).hasMatch())
            return true;
    return false;
}

int g_fullSamples = 0;  // the number of samples of the running FULL command

} // namespace

void Bootstrap1Click()
{
    runBootstrap("BOOTSTRAP1", 1);
}

QStringList NotebookPageTexts(const NotebookModel &notebook)
{
    QStringList pages;
    for (int i = 0; i < notebook.count(); ++i)
        if (notebook.isPage(i))
            pages << PagePrintLines(notebook.item(i).content).join(QLatin1Char('\n'));
    return pages;
}

void Extract1Click()
{
    constexpr int kExtractionType = 50;
    RunAnalysisWithOptions(kExtractionType, [](const AnalysisCommand &) {
        const OptionSet &opt = *AnalysisOptions(kExtractionType);
        ExtractionInput in;
        // read before the run adds its own page
        in.pageTexts = NotebookPageTexts(TheNotebook());
        in.firstPage = int(opt.value(QStringLiteral("FirstPage")));
        in.repeat = int(opt.value(QStringLiteral("NbTimes")));
        in.search = opt.text(QStringLiteral("SearchExpression"));
        in.moves = int(opt.value(QStringLiteral("NbMove")));
        // The clamp keeps the cast within the values 0 to 2; an item of -1, with nothing selected,
        // becomes 0.
        in.unit = ExtractionMove(std::clamp(opt.item(QStringLiteral("MovingUnit")), 0, 2));
        in.description = opt.text(QStringLiteral("Description"));
        in.descriptive = opt.checked(QStringLiteral("Descriptive"));
        in.confidence = opt.checked(QStringLiteral("ConfidenceInterval"));
        in.confidenceWidth = opt.value(QStringLiteral("ConfidenceWidth"));
        in.percentiles = opt.checked(QStringLiteral("Percentiles"));
        in.tiles = int(opt.value(QStringLiteral("NbTiles")));
        in.histogram = opt.checked(QStringLiteral("GraphicHistogram"));
        in.bars = int(opt.value(QStringLiteral("NbHisto")));
        in.normalCurve = opt.checked(QStringLiteral("NormalCurve"));
        Entete(ExtractionTitle(in), QString(), 0, 1, 0, 0);
        // Declared after Entete, so the page is closed even when the extraction throws, and after
        // the chart has been added when it does not.
        const AtScopeEnd closePage([] {
            // the report says itself when nothing was collected
            if (CaseCount == 0)
                CaseCount = 1;
            FinAnal();
        });
        ExtractionResult result = RunExtraction(in);
        if (result.histogram) {
            std::vector<GraphPage> charts;
            charts.push_back(std::move(*result.histogram));
            AddChartPages(charts);
        }
    });
}

void Bootstrap2Click(bool realBoot)
{
    runBootstrap(realBoot ? "BOOTSTRAP2" : "RANDOM", realBoot ? 2 : 3);
}

bool FullAnalysisBuilt(int analysisType)
{
    // The range is tested first, so AnalysisPageOf is asked only about codes 0 to 30.
    // Fullanalysis1Click relies on this check, as RunFullAnalysis calls the engine without testing
    // it.
    return analysisType >= 0 && analysisType <= 30 && bool(AnalysisPageOf(analysisType));
}

void RunFullAnalysis(const QString &names)
{
    const OptionSet *full = OptionsOf(kFullDialog);
    if (!full)
        throw std::logic_error("RunFullAnalysis needs the full-analysis options");
    const int code = FullAnalysisType;
    const FullCode shape = fullCode(code);
    const AnalysisPageEngine engine = AnalysisPageOf(code);
    const std::int64_t n = CaseCount;
    // Row analyses return without a word, because FinAnal prints the message for them; count
    // analyses must print it here.
    if (n <= 0) {
        // the readers numbered no unit: nothing to draw from
        if (shape.counts)
            PageLines << QStringLiteral("\r\n") + GetIntlString(552);
        return;
    }
    const QString seedText = full->text(QStringLiteral("Seed")).trimmed();
    // This happens once per heading, so a seed given in the dialog is set anew for each variable
    // or pair. A blank seed is taken from the clock.
    if (!seedText.isEmpty()) {
        const auto seed = ParseSeedText(seedText);
        if (!seed)
            throw AnalysisError(GetIntlString(801) + QStringLiteral(": ") + seedText);
        RandomSeed = *seed;
    } else {
        SeedFromClock();
    }
    const bool sameSize = full->checked(QStringLiteral("SameSize"));
    // The sample size may differ from n, even exceed it, because the same case can be drawn again.
    const std::int64_t size = sameSize ? n : std::int64_t(full->value(QStringLiteral("SampleSize")));
    const int N = g_fullSamples > 0 ? g_fullSamples : std::max(1, int(full->value(QStringLiteral("NumberOfSamples"))));
    // The seed is written out before the first draw, so a run seeded from the clock can be
    // repeated by entering that number.
    PageLines << QStringLiteral("\r\n") + GetIntlString(404) + QString::number(N) + GetIntlString(402)
                     + QString::number(size) + GetIntlString(403) + GetIntlString(405) + QString::number(RandomSeed)
                     + QStringLiteral(")\r\n");
    const QString item = itemTitle(code) + names;

    // The population is kept before the analysis of the observed data:
    // some engines rank or replace the case columns in place.
    vmatrixptr population;
    if (!shape.counts && CaseData)
        CloneMatrix(*CaseData, population);
    // The population's text values are numbers of this list; the
    // frequencies renumber the list alphabetically on every page, so each
    // sample starts from the list its values were read with.
    const QStringList populationCategories = StringCategoryList;
    // Kept because an engine may change the decimals; they are put back before each sample.
    const std::uint8_t xDecimals = XDecimals, yDecimals = YDecimals;
    bool pageOpen = false;
    // The observed data are analysed first, while CaseData still holds them. The page stays open
    // and is closed by the first pass of the sampling loop.
    if (full->checked(QStringLiteral("InitialAnalysis"))) {
        const QString title = GetIntlString(905) + item;
        TempTitle = title;
        PageLines << title;
        engine();
        pageOpen = true;
    }
    const int columns = population ? std::max(1, population->Cols()) : 0;
    const auto remakeSample = [&] {
        // Rows are used from 1, so a sample of 20 needs 21 rows, with row 0 left unused.
        NewMatrix(CaseData, size + 1, columns, SystemMissingValue);
    };
    if (!shape.counts)
        remakeSample();
    // Remembers which matrix was made here, so the loop can tell when an engine has put another in
    // its place.
    vmatrix *sample = CaseData.get();

    const bool sortProgress = ShowSortProgress;
    ShowSortProgress = false;
    StopRequested = false;
    MissingCaseCount = 0;
    SysMisCount = 0;
    FullResamplingActive = true;
    // Also runs when an engine throws; otherwise later plain analyses would still see the
    // resampling flag and the last replication counts.
    const AtScopeEnd restore([sortProgress] {
        FullResamplingActive = false;
        ShowSortProgress = sortProgress;
        ClearCaseReplicationCounts();
    });
    const QString progressText = GetIntlString(904);
    const QString of = GetIntlString(559);
    const std::uint32_t draws = std::uint32_t(n);
    for (int i = 1; i <= N; ++i) {
        if (StopRequested)
            break;
        // the page of the previous sample ends only now, so that a Cancel
        // leaves no empty page behind the last one made
        if (pageOpen)
            AddNewPage();
        ShowCaseCount(i);
        SetProgressTask(progressText + QString::number(i) + (of + QString::number(N)).left(10));
        CaseCount = size;
        if (shape.counts) {
            // A sample is stored as how often each unit was drawn. With n = 4 and draws 0, 2, 2,
            // 3, units 1, 3, 3 and 4 are counted, giving 1, 0, 2, 1; the sum is the sample size.
            ResetCaseReplicationCounts(n);
            for (std::int64_t c = 1; c <= size; ++c)
                IncrementCaseReplicationCount(std::int64_t(DrawResampleIndex(draws)) + 1);
        } else {
            // an engine may have replaced or shrunk the sample matrix
            if (CaseData.get() != sample || !CaseData || CaseData->RowCount() < size || CaseData->Cols() < columns) {
                remakeSample();
                sample = CaseData.get();
            }
            // The rows below are in the order drawn, so the mark of a sort made for an earlier
            // sample is removed.
            sample->SortedCol = 0;
            for (std::int64_t c = 1; c <= size; ++c) {
                const double *from = population->rowData(std::int64_t(DrawResampleIndex(draws)) + 1);
                std::copy(from, from + columns, sample->rowData(c));
            }
            XDecimals = xDecimals;
            YDecimals = yDecimals;
            if (StringsAsCategories)
                StringCategoryList = populationCategories;
        }
        const QString title = GetIntlString(400) + QString::number(i) + QStringLiteral("  ->  ") + item;
        TempTitle = title;
        PageLines << title;
        engine();
        pageOpen = true;
    }
    SetProgressTask(GetIntlString(906));
}

void Fullanalysis1Click()
{
    RunAnalysisHandler([] {
        const bool script = ScriptRunning;
        const bool mostSamples = script && scriptAsksMostSamples();
        // Read before the dialog's options are applied and written back into the dialog
        // afterwards, so the analysis named in the script wins.
        const int scriptCode = FullAnalysisType;
        const AtScopeEnd freeSet([] { FreeOptions(kFullDialog); });
        const bool ok = ApplyOwnDialogOptions(kFullDialog);
        OptionSet *full = OptionsOf(kFullDialog);
        if (!full)
            return;
        if (script)
            full->setItem(QStringLiteral("Analysis"), scriptCode);
        // The options left over are judged once, after the analysis' own
        // dialog has taken its options too.
        if (StopRequested || !(ok || (script && !ScriptShowPanel)))
            return;
        const int code = full->item(QStringLiteral("Analysis"));
        FullAnalysisType = code;
        const AnalysisKind *kind = FindAnalysisKind(code);
        if (!FullAnalysisBuilt(code) || !kind)
            throw AnalysisError(QStringLiteral("This version cannot run the command FULL ")
                                + (kind ? QLatin1String(kind->word) : QString::number(code)));
        // Zero lets RunFullAnalysis use the number in the dialog; the guard resets it on every way
        // out, so it cannot reach the next command.
        g_fullSamples = mostSamples ? kMaxSamples : 0;
        const AtScopeEnd samplesDone([] { g_fullSamples = 0; });
        // the analysis' own options, then the recording of both
        const bool analysisOk = ApplyScriptOptions(code);
        // SAMPLING must be the first item, since the recorder looks there to decide whether to
        // write FULL before the command. A run of 100 samples of 50 with seed 7 gives
        // SAMPLING=100, SIZE=50, SEED=7. RecordScriptCommand also frees the analysis' options, so
        // the guard is set before the early return below.
        const AtScopeEnd record([full, code] {
            QStringList ours;
            ours << QStringLiteral("SAMPLING=") + QString::number(int(full->value(QStringLiteral("NumberOfSamples"))));
            if (!full->checked(QStringLiteral("SameSize")))
                ours << QStringLiteral("SIZE=") + QString::number(int(full->value(QStringLiteral("SampleSize"))));
            const QString seed = full->text(QStringLiteral("Seed")).trimmed();
            if (!seed.isEmpty())
                ours << QStringLiteral("SEED=") + seed;
            if (full->checked(QStringLiteral("InitialAnalysis")))
                ours << QStringLiteral("INITIAL");
            if (RecordingApplies(full))
                RecordedOptions = ours + RecordedOptions;
            RecordScriptCommand(code);
        });
        if (!(ScriptRunsWithoutDialog() || analysisOk) || !AnalysisOptions(code))
            return;
        // Comes before the run is opened, because StartAnalysis resolves the positions of the
        // chosen variables.
        LoadChosenVariables();
        const ScopedAnalysisRun run;
        fullPages(code);
    });
}
