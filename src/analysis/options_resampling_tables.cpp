// Option dialogs of bootstrap resampling and full-analysis resampling.
#include "analysis/options_resampling.h"

#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/message_table.h"
#include "core/random_generator.h"
#include "core/script_options.h"

// The starting value 1 gives a dialog shown before a mode was chosen the one-variable controls.
int BootstrapDialogMode = 1;

namespace {

using VR = VarRequirement;
// A zero-based position in kStatistics, which afterScript selects by number. Inserting a statistic
// before it means changing this constant and the cases of needsGroups together.
constexpr int kMedianStatisticItem = 22;  // Estimator2's MEDIAN
constexpr int kMedianEstimatorItem = 1;   // Estimator1's MEDIAN

// Whether the script command being applied gives SIZE: without it the
// resamples are as large as the sample.
bool scriptGivesSize = false;

// Runs as the beforeScript hook of both resampling dialogs, so the shared flag describes the
// command about to be applied. The matching afterScript hooks read it back to set SameSize.
void noteScriptSize(OptionSet &)
{
    scriptGivesSize = FindScriptKeyword(QStringLiteral("SIZE"));
}

// The captions and kEstimatorWords pair by position: item 3, Standard deviation, is written STDDEV
// in a script. A caption added here needs its word at the same place.
const QStringList kEstimators = {"Mean",     "Median",   "Variance", "Standard deviation",
                                 "Standard error", "Skewness", "Kurtosis"};
const QString kEstimatorWords = QStringLiteral("MEAN,MEDIAN,VARIANCE,STDDEV,STDERR,SKEWNESS,KURTOSIS");

const QStringList kStatistics = {"Kendall's Tau-A",
                                 "Kendall's Tau-B",
                                 "Kendall-Stuart's Tau-C",
                                 "Somers'D (symetric)",
                                 "Somers'Dxy (asymetric)",
                                 "Somers'Dyx (asymetric)",
                                 "Goodman-Kruskal's gamma",
                                 "Spearman's rho",
                                 "Pearson's r",
                                 "Regression slope",
                                 "Regression intercept",
                                 "Student's t (correlated)",
                                 "Student's t (independent)",
                                 "Diff. between means (correlated)",
                                 "Diff. between means (independent)",
                                 "Diff. between variances (correlated)",
                                 "Diff. between variances (independent)",
                                 "Student's F",
                                 "Mann-Whitney (Z)",
                                 "Wilcoxon signed-rank test (Z)",
                                 "Sign test (Z)",
                                 "Kruskal-Wallis ANOVA",
                                 "Median test (two groups)",
                                 "Median test (extended)",
                                 "Percentage of agreement",
                                 "Cohen's Kappa",
                                 "Scott's Pi",
                                 "Free marginal (nominal)",
                                 "Krippendorff's R",
                                 "Krippendorff's R-bar",
                                 "Free marginal (ordinal)"};
// These words follow the order of kStatistics one for one. MEDIAN also occurs in kEstimatorWords,
// which is why afterScript has to sort out who was meant.
const QString kStatisticWords = QStringLiteral(
    "TAU-A,TAU-B,TAU-C,D-SYM,D-XDEP,D-YDEP,GAMMA,RHO,R,SLOPE,INTERCEPT,S-TC,S-TI,MEANC,MEANI,VARC,VARI,S-F,M-W,"
    "WILCOXON,SIGN,K-W,MEDIAN,MEDIANX,AGREE,KAPPA,SCOTT,NFREE,KR,KRBAR,OFREE");

// Estimator2 items whose statistic keeps two groups or a range of X.
bool needsGroups(int item)
{
    // The numbers are positions in kStatistics, not codes of their own. The correlated forms next
    // to them, such as item 11 beside 12 and item 13 beside 14, are left out and so show no group
    // values.
    switch (item) {
    case 12:  // S-TI
    case 14:  // MEANI
    case 16:  // VARI
    case 17:  // S-F
    case 18:  // M-W
    case 21:  // K-W
    case 22:  // MEDIAN
    case 23:  // MEDIANX
        return true;
    default:
        return false;
    }
}

// The Shuffle button: a fresh seed from the clock, shown unsigned so that
// the run can be repeated by typing it back.
void shuffleSeed(OptionSet &s)
{
    SeedFromClock();
    // The text is made after the reseeding, so the field shows the seed now in force and not the
    // one before it.
    s.setText("Seed", QString::number(RandomSeed));
}

// Serves as the update hook and is also called after a restore and by ApplyBootstrapMode. It works
// the visibility out afresh from the mode, the chosen statistic and SameSize, so calling it again
// does no harm.
void showModeControls(OptionSet &s)
{
    const bool one = BootstrapDialogMode == 1;
    s.setVisible("GroupBox1", one);
    s.setVisible("Estimator1", one);
    for (const char *name : {"GroupBox3", "Estimator2", "AlphaLevel", "PowerAnal"})
        s.setVisible(name, !one);
    // The mode has to be tested as well, because Estimator2 keeps its item while it is hidden. An
    // item of 12 left from a two-variable run would otherwise show the group values beside the
    // one-variable estimators.
    const bool groups = !one && needsGroups(s.item("Estimator2"));
    s.setVisible("Value1", groups);
    s.setVisible("Value2", groups);
    s.setVisible("SampleSize", !s.checked("SameSize"));
}

// The table is built on the first call and the same object is returned from then on. Its hooks
// therefore read BootstrapDialogMode when they run; a mode tested while building would be frozen
// for the rest of the program.
const DialogTable &bootstrapTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopBootstrap", "opBootstrap", "Bootstrap analysis options", 185, "BOOTSTRAP", VR::Rule);
        b.page("Resampling");
        b.group("GroupBox1", "Estimator");
        b.list("Estimator1", "Estimator:", kEstimators, kEstimatorWords, 0);
        b.group("GroupBox3", "Statistic");
        b.list("Estimator2", "Statistic:", kStatistics, kStatisticWords, 0);
        b.endGroup();
        b.spin("NumberOfSamples", "&Number of samples:", "SAMPLING", 1, 100000, 1000);
        // a seed is shown unsigned, but a signed 32-bit seed is accepted too
        b.numEdit("Seed", "Initial seed &value:", "SEED", "").integer().maxLength(11);
        b.button("Button1", "Shu&ffle", shuffleSeed);
        // A script sets this check indirectly: afterScript ticks it when the command gave no SIZE.
        b.check("SameSize", "Same as original", "", false);
        b.spin("SampleSize", "Size:", "SIZE", 1, 100000, 50);
        // The keyword opens a parenthesis that the keyword of Value2 closes, so the two fields
        // have to stay next to each other in this order.
        b.numEdit("Value1", "Values:", "VALUE(", "");
        b.numEdit("Value2", "", ")", "");
        b.page("Output");
        b.check("Descriptive", "&Descriptive statistics", "DESC", false);
        b.check("ConfidenceInterval", "Confidence &intervals", "CI", false);
        // The word after the @ is that of the check this setting belongs to, here CI. Renaming the
        // word of the check means renaming it here too; the same holds for PTILES, ALPHA and
        // HISTOGRAM below.
        b.spin("ConfidenceWidth", "&Width:", "@CI,=", 1, 99, 90);
        b.check("Percentiles", "&Percentile tables", "PTILES", false);
        b.spin("NbTiles", "&Number:", "@PTILES,=", 0, 100, 4);
        b.check("PowerAnal", "Power &estimate", "ALPHA", false);
        b.numEdit("AlphaLevel", "&Alpha:", "@ALPHA,=", "0").positive().maxLength(5).range(0, 1);
        b.check("GraphicHistogram", "&Histogram ", "HISTOGRAM", false);
        b.spin("NbHisto", "Number of &bars:", "@HISTOGRAM,NBAR", 2, 100, 10);
        b.check("NormalCurve", "N&ormal curve", "@HISTOGRAM,NORMAL", false);
        b.check("SaveBoot", "Save", "", false).hidden();
        DialogTable t = b.take();
        // One variable in either list is enough for the estimators of mode 1. The statistics of
        // modes 2 and 3 compare two variables, so both lists need an entry.
        t.variablesMet = [](const OptionSet &) {
            return BootstrapDialogMode == 1 ? NbVarXY() > 0 : NbVarX() > 0 && NbVarY() > 0;
        };
        t.update = showModeControls;
        t.beforeScript = noteScriptSize;
        // The estimator lists share the word MEDIAN, which the one-variable
        // list (first in the dialog) takes: a two-variable command means
        // its own median test, and only its own list counts.
        t.afterScript = [](OptionSet &s) {
            // Done for each mode, before the early return below. A command with SIZE unticks the
            // check, which lets showModeControls show the size.
            s.setChecked("SameSize", !scriptGivesSize);
            if (BootstrapDialogMode == 1)
                return;
            // For example, MEDIAN in a two-variable command leaves Estimator1 at 1 and Estimator2
            // at 0, and the statistic becomes item 22. If the command had also named RHO,
            // Estimator2 would stand at 7 and stay there.
            if (s.item("Estimator1") == kMedianEstimatorItem && s.item("Estimator2") == 0)
                s.setItem("Estimator2", kMedianStatisticItem);
            // Clearing the one-variable list keeps a word it took from this command from being
            // found by the test above when the next command is applied.
            s.setItem("Estimator1", 0);
        };
        // The caption is set again after each restore because the table holds one fixed text while
        // the mode can change between two showings. Mode 3 takes message 575, and modes 1 and 2
        // get the power caption back.
        t.afterRestore = [](OptionSet &s) {
            s.setControlCaption("PowerAnal",
                                BootstrapDialogMode == 3 ? GetIntlString(575) : QStringLiteral("Power &estimate"));
            showModeControls(s);
        };
        return t;
    }();
    return table;
}

// Built once like bootstrapTable, with the same seed button and the same handling of SIZE. It has
// no modes, so its update hook deals with the sample size alone.
const DialogTable &fullTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopFull", "opFull", "Full analysis options", 186, "FULL BOOTSTRAP", VR::Rule);
        // The position in this list is the analysis code, which the test for item 23 in
        // variablesMet relies on.
        b.list("Analysis", "&Analysis:", FullAnalysisItems(), "", 0);
        b.spin("NumberOfSamples", "&Number of samples:", "SAMPLING", 1, 32000, 1);
        b.numEdit("Seed", "Initial seed &value:", "SEED", "").integer().maxLength(11);
        b.button("Button1", "Shu&ffle", shuffleSeed);
        b.check("SameSize", "Same as &original", "", true);
        b.spin("SampleSize", "&Size:", "SIZE", 1, 100000, 10);
        b.check("InitialAnalysis", "&Print initial sample analysis", "INITIAL", true);
        b.other("BitBtn1", "&Choose").hidden();  // the dialog's own Choose button serves
        DialogTable t = b.take();
        // the chosen analysis' own dialog asks for its variables; only
        // Kruskal-Wallis asks here
        t.variablesMet = [](const OptionSet &s) { return s.item("Analysis") != 23 || NbVarXY() > 0; };
        // The size matters only when the resamples differ in size from the sample, so it is hidden
        // while SameSize is ticked.
        t.update = [](OptionSet &s) { s.setVisible("SampleSize", !s.checked("SameSize")); };
        t.beforeScript = noteScriptSize;
        // The flag comes from the beforeScript hook on the line before. Without that hook this one
        // would read what the last bootstrap or full-analysis command left behind.
        t.afterScript = [](OptionSet &s) { s.setChecked("SameSize", !scriptGivesSize); };
        return t;
    }();
    return table;
}

// Describes the dialog that searches result pages for a text and takes a value found at some
// distance from it. The output settings repeat the words of the bootstrap dialog, such as CI,
// PTILES and HISTOGRAM.
const DialogTable &extractionTable()
{
    static const DialogTable table = [] {
        // reads notebook pages, not variables
        DialogBuilder b("TExtractionDlg", "ExtractionDlg", "Extraction options", 264, "EXTRACTION", VR::Rule);
        b.page("Extraction");
        b.spin("FirstPage", "Start from &page number:", "START", 1, 100000, 1);
        b.spin("NbTimes", "&Repeat:", "REPEAT", 1, 100000, 100).after("times");
        b.edit("SearchExpression", "&Search for:", "SEARCH=\"", "Mean");
        b.spin("NbMove", "&Extract value:", "MOVE", 1, 99, 1);
        // The three directions pair by position with WORDRIGHT, LINEUP and LINEDN. NbMove gives
        // the count, so 2 with the item "line(s) below" means two lines down.
        b.list("MovingUnit", "", {"word(s) to the right", "line(s) above", "line(s) below"},
               "WORDRIGHT,LINEUP,LINEDN", 0);
        b.edit("Description", "Estimator &description:", "EDESC=\"", "Mean");
        b.page("Statistics");
        b.group("GroupBox1", "Statistics").toggles();
        b.check("Descriptive", "&Descriptive statistics", "DESC", true);
        b.check("ConfidenceInterval", "Confidence &intervals", "CI", true);
        b.spin("ConfidenceWidth", "&Width:", "@CI,=", 1, 99, 90);
        b.check("Percentiles", "&Percentile tables", "PTILES", false);
        b.spin("NbTiles", "&Number:", "@PTILES,=", 0, 100, 4);
        b.group("GroupBox2", "Histogram").toggles();
        b.check("GraphicHistogram", "&Histogram ", "HISTOGRAM", true);
        b.spin("NbHisto", "Number of &bars:", "@HISTOGRAM,NBAR", 2, 100, 10);
        b.check("NormalCurve", "N&ormal curve", "@HISTOGRAM,NORMAL", true);
        b.endGroup();
        DialogTable t = b.take();
        // The variable lists play no part here, so the dialog can be used with both of them empty.
        t.variablesMet = [](const OptionSet &) { return true; };
        return t;
    }();
    return table;
}

} // namespace

// The mode is stored before the controls are touched, because showModeControls reads the global
// and not the parameter. The caption is chosen as in afterRestore, and the two places have to
// agree.
void ApplyBootstrapMode(OptionSet &set, int mode)
{
    BootstrapDialogMode = mode;
    set.setControlCaption(QStringLiteral("PowerAnal"),
                          mode == 3 ? GetIntlString(575) : QStringLiteral("Power &estimate"));
    showModeControls(set);
}

// The order is a contract: the position of a name is its analysis code, and fullTable tests for
// 23, Kruskal-Wallis. A new analysis belongs at the end, or that number and the other users of the
// codes shift.
const QStringList &FullAnalysisItems()
{
    static const QStringList items = {"Frequency",
                                      "Crosstab",
                                      "Interraters",
                                      "Breakdown",
                                      "T-test",
                                      "Oneway anova",
                                      "GLM Anova/Ancova",
                                      "Correlation",
                                      "Regression",
                                      "Multiple Regression",
                                      "Reliability",
                                      "Sensitivity",
                                      "Binomial test",
                                      "Chi-square test",
                                      "Runs test",
                                      "McNemar",
                                      "Mann-Whitney",
                                      "Wilcoxon",
                                      "Sign test",
                                      "Kolmogorov-Smirnov (1 sample)",
                                      "Kolmogorov-Smirnov (2 samples)",
                                      "Median test",
                                      "Moses test",
                                      "Kruskal-Wallis",
                                      "Logistic regression",
                                      "Factor Analysis",
                                      "Principal Component Analysis",
                                      "Principal Coordinate Analysis",
                                      "Correspondence Analysis",
                                      "Cluster Analysis",
                                      "Diversity Analysis"};
    return items;
}

// The pointers lead to function-local statics that live until the program ends, so the receiver
// must not delete them. This call is also what builds the three tables when nothing asked for them
// earlier.
void AddResamplingDialogTables(std::vector<const DialogTable *> &tables)
{
    tables.push_back(&bootstrapTable());
    tables.push_back(&fullTable());
    tables.push_back(&extractionTable());
}
