// Option dialogs of reliability, sensitivity (ROC), single-case designs and
// time series.
#include "analysis/options_series.h"

#include "core/shared_flags.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "math/math_library.h"

#include <cmath>

namespace {

using VR = VarRequirement;

// The positions count: 1 and 2 take a span, 3 takes a weight, and showSmoothingControls tests for
// these numbers. kSmoothingHint holds the script words in the same order, starting with a blank
// entry for None.
const QStringList kSmoothingItems = {"None", "Moving average", "Running median", "Exponential smoothing"};
const QString kSmoothingHint = QStringLiteral(",MAVG(,RMED(,EXSMOOTH");
// Digits and blanks are enough for a span such as "2 3 2", so signs, points and letters cannot be
// typed.
const QString kSpanKeys = QStringLiteral("0123456789 ");

// Fifteen significant digits without trailing zeros: 99.999 comes out as 99.999 and 95 as 95, so
// rounded values show no binary noise.
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// The width as it stands (100 or more becomes 99.999), and sigma from it.
void sigmaFromWidth(OptionSet &s)
{
    double width = s.value("ConfidenceWidth");
    // At 100 the tail probability would be (1 - 1)/2 = 0, for which the t quantile is infinite.
    // The limit is applied before SigmaForWidth is called, and the field is corrected to match the
    // value used.
    if (width >= 100) {
        width = 99.999;
        s.setText("ConfidenceWidth", numberText(width));
    }
    // Setting Sigma can set off the changed hook, which during a script would compute the width
    // back from the rounded sigma. A width of 90 gives 1.645, and 1.645 gives 90.003, so without
    // the guard the given width would drift.
    s.couplingGuard = true;
    s.setText("Sigma", numberText(SigmaForWidth(width)));
    s.couplingGuard = false;
}

// No guard is needed in this direction: the changed hook reacts to Sigma alone, so writing the
// width starts nothing further.
void widthFromSigma(OptionSet &s)
{
    s.setText("ConfidenceWidth", numberText(WidthForSigma(s.value("Sigma"))));
}

// Couples the two fields through two hooks of the table, so a dialog using it must have controls
// named Sigma and ConfidenceWidth. It replaces both hooks; a table that needs more in them has to
// extend the lambdas here.
void installSigmaCoupling(DialogTable &t)
{
    // Outside a script this hook alone couples the fields, and it works in both directions
    // according to the field that was left.
    t.left = [](OptionSet &s, const QString &name) {
        if (name == QLatin1String("ConfidenceWidth"))
            sigmaFromWidth(s);
        else if (name == QLatin1String("Sigma"))
            widthFromSigma(s);
    };
    // A script gives SIGMA: the width follows at once.
    t.changed = [](OptionSet &s, const QString &name) {
        if (name == QLatin1String("Sigma") && ScriptRunning && !s.couplingGuard)
            widthFromSigma(s);
    };
}

// The span and the weight exclude each other, and None shows neither. Both dialogs with smoothing
// use this, so their controls must keep the names SmoothString and Alpha.
void showSmoothingControls(OptionSet &s)
{
    const int smoothing = s.item("TypeSmooth");
    s.setVisible("SmoothString", smoothing == 1 || smoothing == 2);
    s.setVisible("Alpha", smoothing == 3);
}

const DialogTable &reliabilityTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopReliability", "opReliability", "Reliability analysis options", 62, "RELIABILITY",
                        VR::Any);
        b.group("GroupBox1", "Analysis").toggles();
        b.check("ItemStat", "Item &statistics", "ITEM", false);
        b.check("ItemCorr", "&Inter-item correlations", "CORR", false);
        b.check("VarCovar", "&Variance-covariance", "COVAR", false);
        b.check("ItemTotal", "Item-&total statistics", "TOTAL", false);
        b.check("SplitHalf", "Split-&half reliability", "SPLIT", false);
        b.check("Cronbach", "I&nternal consistency", "ALPHA", false);
        // No hooks are set, so the built table is returned as it is.
        return b.take();
    }();
    return table;
}

const DialogTable &sensitivityTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopSensitivity", "opSensitivity", "Sensitivity analysis options", 64, "SENSITIVITY",
                        VR::Both);
        b.group("GroupBox1", "Analysis:").toggles();
        b.numEdit("Value", "&Value:", "VALUE", "1");
        b.radio("Orientation_Higher", "&Higher", "HIGH", true);
        b.radio("Orientation_Lower", "&Lower", "LOW", false);
        b.check("SensitivityStats", "&Sensitivity statistics", "SSTAT", true);
        b.check("ErrorRateStats", "&Error rate statistics", "ESTAT", true);
        b.group("GroupBox2", "Graphs:").toggles();
        b.check("ROCCurve", "&ROC curve", "ROC", true);
        b.check("ErrorRateCurve", "Error rate &graph", "ERROR", false);
        DialogTable t = b.take();
        // The pair is given by script words, not by control names, and matches the two Orientation
        // buttons above. Changing HIGH or LOW there means changing it here.
        t.exclusivePairs = {{"LOW", "HIGH"}};
        return t;
    }();
    return table;
}

const DialogTable &singleCaseTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopSCED", "opSCED", "Single case options", 66, "SINGLE-CASE DESIGN", VR::Both);
        // The words pair with the buttons by position; None comes first and its entry is blank.
        b.radioGroup("Statistics", "Statistics:", {"&None", "&Brief", "&Detailed"}, ",BRIEF,DETAIL", 0);
        b.group("GroupBox1", "Options:").toggles();
        b.check("CumulFrequency", "C&umulative frequency", "CUMUL", false);
        b.check("LogTransform", "&Log transformation", "LOG", false);
        b.group("GroupBox4", "Single case graph:").toggles();
        // The smoothing kind comes before its span, so that a recorded
        // "MAVG(" is closed by the span.
        b.list("TypeSmooth", "&Smoothing:", kSmoothingItems, kSmoothingHint, 0);
        b.edit("SmoothString", "", "@(,()", "").keys(kSpanKeys);
        // A weight above 1 would make the smoothed series oscillate or grow.
        b.numEdit("Alpha", "&Alpha:", "@EXSMOOTH,=", "0").range(0, 1);
        b.check("ControlBars", "&Control bars", "RBAR", false);
        b.spin("BarMininimum", "&Minimum:", "@RBAR,MIN", 1, 999999, 1);
        b.spin("BarMaximum", "Ma&ximum:", "@RBAR,MAX", 1, 999999, 99999);
        b.list("TypeTrend", "&Trend line:", {"None", "Mean", "Median split slope", "Regression slope"},
               ",MEAN,MSLOPE,RSLOPE", 0);
        b.check("VerticalLines", "&Vertical line separators", "SEPARATOR", false);
        // The default of 0 does not last: afterRestore computes sigma from the width, so a width
        // of 95 shows 1.96.
        b.numEdit("Sigma", "S&igma:", "@NUL,SIGMA", "0").range(0, 4);
        // The script word is CI here but WIDTH in the time-series dialog, although the control has
        // the same name in both.
        b.numEdit("ConfidenceWidth", "or  &C.I. %:", "@RBAR,CI", "95").range(0, 100);
        b.check("ShowZone", "Show sigma &zones", "@RBAR,ZONE", false);
        DialogTable t = b.take();
        t.smoothDefault = QStringLiteral("2 3 2");
        t.update = showSmoothingControls;
        // Of the two coupled values the width is the leading one after a restore. A sigma that was
        // stored with it is overwritten, so the pair agrees when the dialog appears.
        t.afterRestore = sigmaFromWidth;
        installSigmaCoupling(t);
        return t;
    }();
    return table;
}

const DialogTable &timeSeriesTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TopTimeSeries", "opTimeSeries", "Time series options", 67, "TIME-SERIES", VR::Any);
        b.page("Analysis");
        b.group("GroupBox1", "Transformation:").toggles();
        b.list("OnWhat", "&Unit:", {"Observed data", "Fixed samples", "Moving samples"}, "", 0).reset();
        b.spin("BinSize", "S&ize:", "", 1, 1000, 2);
        // Six statistics are declared although the afterRestore hook cuts the list to two. The
        // full list is there when settings are restored, so an index from 2 to 5 can still be
        // recognised and replaced.
        b.list("BinStat", "Statisti&c:", {"Mean", "Median", "Standard deviation", "Minimum", "Maximum", "Range"}, "",
               0)
            .reset();
        b.check("TakeLog", "&Log transformation", "LOG", false);
        b.check("RemoveMean", "&Remove mean", "MEAN", false);
        b.check("TakeDifference", "&Difference", "DIFF", false);
        b.check("Seasonality", "&Seasonality", "SEASON", false);
        b.spin("NbDifferences", "&Number:", "@DIFF,=", 1, 100, 1);
        b.spin("NbSeasons", "Num&ber:", "@SEASON,=", 1, 10000, 12);
        b.group("GroupBox5", "Output:");
        b.check("DescStat", "D&escriptive statistics", "", false);
        b.check("CapabilityStat", "&Capability statistics", "", false).hidden().disabled();
        b.group("GroupBox2", "Autocorrelations:").toggles();
        b.check("ACF", "&ACF", "ACF", true);
        b.check("PACF", "&PACF plot", "PACF", true);
        b.spin("NBLag", "&Number of lags:", "LAG", 1, 30, 10);
        b.page("Charts");
        b.group("GroupBox4", "Time series graph:").toggles();
        b.list("TypeSmooth", "", kSmoothingItems, kSmoothingHint, 0).reset();
        b.edit("SmoothString", "", "@(,()", "").keys(kSpanKeys);
        // A weight above 1 would make the smoothed series oscillate or grow.
        b.numEdit("Alpha", "&Alpha:", "@EXSMOOTH,=", "0").range(0, 1).positive();
        b.check("ControlBars", "Control &bars", "RBAR", false);
        b.check("GraphPlot2", "&Time-series", "PLOT", true);
        b.group("GroupBox3", "Control bar options:");
        b.spin("BarMin", "&From:", "@RBAR,MIN", 1, 999999, 1);
        b.spin("BarMax", "To:", "@RBAR,MAX", 1, 999999, 99999);
        b.numEdit("Sigma", "S&igma:", "@NUL,SIGMA", "0").range(0, 4);
        b.numEdit("ConfidenceWidth", "or  &C.I. %:", "@RBAR,WIDTH", "95").range(0, 100);
        b.check("ShowZone", "Show sigma &zones", "@RBAR,ZONE", false);
        // The update hook reads these positions: 1 asks for a range of cases, 2 for a mean and a
        // standard deviation, 3 for a mean and two limits.
        b.list("Base", "C&omputation:",
               {"All data", "Defined range", "Specified mean & std.dev.", "Specified mean and limits"},
               "@RBAR,,RANGE,MEANSD,MEANSL", 0)
            .reset();
        b.numEdit("DefinedMean", "&Mean:", "@RBAR,MEAN", "");
        b.numEdit("DefinedSD", "Std &dev:", "@RBAR,SD", "").positive();
        b.numEdit("SpecifiedUSL", "&USL:", "@RBAR,USL", "").positive();
        b.numEdit("SpecifiedLSL", "&LSL:", "@RBAR,LSL", "").positive();
        DialogTable t = b.take();
        t.smoothDefault = QStringLiteral("1 1 1");
        // Sets the visibility of each dependent control from the present choices, so it does not
        // matter which control was changed.
        t.update = [](OptionSet &s) {
            showSmoothingControls(s);
            const bool samples = s.item("OnWhat") > 0;
            s.setVisible("BinSize", samples);
            s.setVisible("BinStat", samples);
            // The mean is shared by two choices: base 2 shows it with the standard deviation, base
            // 3 with the USL and LSL fields. Base 0 uses the data alone and shows none of the six
            // fields.
            const int base = s.item("Base");
            s.setVisible("BarMin", base == 1);
            s.setVisible("BarMax", base == 1);
            s.setVisible("DefinedMean", base == 2 || base == 3);
            s.setVisible("DefinedSD", base == 2);
            s.setVisible("SpecifiedUSL", base == 3);
            s.setVisible("SpecifiedLSL", base == 3);
            s.setVisible("GroupBox3", s.checked("ControlBars"));
        };
        t.afterRestore = [](OptionSet &s) {
            // This table needs more than the sigma step after a restore, so the function is called
            // from a lambda here, while singleCaseTable installs it directly.
            sigmaFromWidth(s);
            // Only the mean and the median are offered once the dialog is shown.
            SettingsEntry &stat = s.entry("BinStat");
            // The hook runs after each restore, and the entry may have been cut already. The size
            // test makes a second run leave the list and its selection alone.
            if (stat.items().size() > 2) {
                // The index is read before the list is replaced. A restored 1 stays the median,
                // while 4, the maximum, has no item left and falls back to 0, the mean.
                const int index = stat.itemIndex();
                stat.setItems(stat.items().mid(0, 2));
                stat.setItemIndex(index >= 0 && index < 2 ? index : 0);
            }
        };
        installSigmaCoupling(t);
        return t;
    }();
    return table;
}

// Halves go away from zero, as std::round does: 1.9602 becomes 1960 and then 1.96.
double roundTo3(double x)
{
    return std::round(x * 1000) / 1000;
}

} // namespace

double SigmaForWidth(double width)
{
    // A width of 95 leaves (1 - 0.95)/2 = 0.025 in the upper tail. The width must be below 100,
    // which sigmaFromWidth sees to before it calls.
    return roundTo3(StudentTQuantile(10000, (1 - width / 100) / 2));
}

double WidthForSigma(double sigma)
{
    // The share is scaled by 100000 and divided by 1000, which gives a percentage with three
    // decimals in one rounding. Sigma 3 has a tail of 0.00135, so 99730.02 becomes 99730 and then
    // 99.73; sigma 5 rounds to 100 and is held at 99.999, a width SigmaForWidth can still take.
    const double width = std::round((1 - 2 * NormalUpperTail(sigma)) * 100000) / 1000;
    return width >= 100 ? 99.999 : width;
}

// As with the resampling tables, the vector receives pointers to statics and does not own them.
void AddSeriesDialogTables(std::vector<const DialogTable *> &tables)
{
    tables.push_back(&reliabilityTable());
    tables.push_back(&sensitivityTable());
    tables.push_back(&singleCaseTable());
    tables.push_back(&timeSeriesTable());
}
