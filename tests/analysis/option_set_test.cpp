// Option sets without a window: reading options by name, settings, the OK
// requirement, the dialogs' own reactions, the order grids and the
// recorded options.
#include "option_test_support.h"

#include "core/option_extraction.h"
#include "core/random_generator.h"
#include "core/settings_text.h"
#include "data/variable_info.h"
#include "analysis/option_order_grids.h"
#include "analysis/options_series.h"
#include "platform/ini_file.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// Creating a set gives the design values, activate() brings in the saved settings outside a
// script, and confirm() checks the choice and saves. The tests below call these steps separately
// to see what each one changes.
class OptionSetTest : public OptionTest
{
protected:
    // A dialog shown without a script and closed with OK after change.
    OptionSet &shown(const QString &instance, const std::function<void(OptionSet &)> &change = {})
    {
        OptionSet &set = CreateOptions(instance);
        set.activate();
        // The change comes after activate(), so it wins over restored settings. The set is
        // returned without a call to confirm(), which a test makes itself when it wants the
        // settings saved.
        if (change)
            change(set);
        return set;
    }
    static QString stored(const QString &section, const QString &key)
    {
        // The default text tells a key that was not written from one stored as an empty text.
        return IniReadText(*MainIni, section, key, "<none>");
    }
};

TEST_F(OptionSetTest, EnginesReadOptionsByName)
{
    // The set is created but not activated, so these are the design values, with no saved settings
    // or first-show adjustments mixed in.
    OptionSet &opt = CreateOptions("opTtest");
    EXPECT_TRUE(opt.checked("DualHistogram"));
    EXPECT_EQ(opt.item("Design"), 0);
    EXPECT_EQ(opt.text("Value1"), "1");
    EXPECT_EQ(opt.value("NbHisto"), 10);
    EXPECT_EQ(opt.text("BarchartType"), "None");  // created on its first item
    // A misspelt name throws instead of reading as off or zero, so an engine cannot go on with a
    // wrong option unnoticed.
    EXPECT_THROW(opt.checked("NoSuchControl"), std::out_of_range);

    // Numeric edits read as numbers: empty 0, "," or ".", no number: the minimum.
    OptionSet &multReg = CreateOptions("opMultRegress");
    // The first element is written out as std::pair because the type of the list is taken from it;
    // the braces after it have no type of their own.
    for (const auto &[text, value] : {std::pair{"0,05", 0.05}, {"0.1", 0.1}, {"", 0.0}, {"1E-8", 1e-8}}) {
        multReg.setText("PtoEnter", text);
        EXPECT_DOUBLE_EQ(multReg.value("PtoEnter"), value) << text;
    }
    OptionSet &sced = CreateOptions("opSCED");
    // A text that merely begins with a number counts as no number: "5-" gives the minimum 0, not
    // 5.
    sced.setText("Alpha", "5-");
    EXPECT_EQ(sced.value("Alpha"), 0);  // its range minimum
    sced.setText("ConfidenceWidth", "-");
    EXPECT_EQ(sced.value("ConfidenceWidth"), 0);
}

TEST_F(OptionSetTest, SettingsKeepEveryKindOfControl)
{
    // The t-test needs at least one X and one Y variable, otherwise confirm() below would refuse
    // and save nothing.
    choose(1, 1);
    OptionSet &set = shown("opTtest", [](OptionSet &s) {
        s.setItem("Design", 1);
        s.setText("Value1", "3,5");
        s.setChecked("Test_OneTail", true);
        s.setValue("ConfidenceWidth", 90);
        s.setItem("BarchartType", 2);
        s.setChecked("DualHistogram", false);
    });
    ASSERT_TRUE(set.confirm());
    // A radio group is stored by its index, but the drop-down list further down by the text of its
    // item. Renaming an item of such a list therefore makes a stored choice unknown.
    EXPECT_EQ(stored("T-TEST", "Design"), "1");
    EXPECT_EQ(stored("T-TEST", "Value1"), "3,5");
    // Radio buttons share one key. The name is split at the underscore: Test_OneTail is stored
    // under "Test" as "OneTail".
    EXPECT_EQ(stored("T-TEST", "Test"), "OneTail");
    EXPECT_EQ(stored("T-TEST", "Orientation"), "Horizontal");
    EXPECT_EQ(stored("T-TEST", "ConfidenceWidth"), "90");
    EXPECT_EQ(stored("T-TEST", "BarchartType"), "Standard error");
    EXPECT_EQ(stored("T-TEST", "DualHistogram"), "0");
    EXPECT_EQ(stored("T-TEST", "GroupBox2"), "<none>");

    // The values are copied as text first, because the next shown() replaces the set that the
    // reference points to.
    std::map<QString, QString> saved;
    for (const SettingsEntry &e : set.entries())
        saved[e.name()] = valueOf(e);
    const OptionSet &again = shown("opTtest");  // a new set replaces the old one
    for (const auto &[name, value] : saved)
        EXPECT_EQ(valueOf(again.entry(name)), value) << name.toStdString();
}

// The stored values are bad in different ways, and the controls react differently: some keep the
// design value, a list falls back to its first item, radio buttons lose their check, and a number
// out of range is clamped.
TEST_F(OptionSetTest, BadSettingsLeaveControlsAlone)
{
    // "x9" is not a number and leaves the width at 95, while "5000" is one and is cut to the spin
    // edit's maximum of 100. "Unknown" names no control and has no effect.
    for (const auto &[key, value] : {std::pair{"Design", "abc"}, {"ConfidenceWidth", "x9"}, {"DualHistogram", "maybe"},
                                     {"BarchartType", "Bars of gold"}, {"Test", "Sideways"}, {"Unknown", "1"},
                                     {"NbHisto", "5000"}})
        IniWriteText(*MainIni, "T-TEST", key, value);
    const OptionSet &set = shown("opTtest");
    EXPECT_EQ(set.item("Design"), 0);
    EXPECT_EQ(set.value("ConfidenceWidth"), 95);
    EXPECT_TRUE(set.checked("DualHistogram"));
    EXPECT_EQ(set.item("BarchartType"), 0);  // a text that is no item: the first item
    // TwoTails is the button checked by design, so an unreadable value clears even the default. A
    // missing key does not, as the McNemar part below shows.
    EXPECT_FALSE(set.checked("Test_TwoTails"));  // a value naming no button: none
    EXPECT_FALSE(set.checked("Test_OneTail"));
    EXPECT_EQ(set.value("NbHisto"), 100);  // a spin edit stays in its range

    // A missing section, or a missing radio key, keeps the design values.
    const OptionSet &other = shown("OpOneway");
    EXPECT_EQ(other.value("ConfidenceWidth"), 95);
    // The section now exists but has no "Test" key, which is a different case from a key with a
    // bad value. The design button stays checked while Value1 is restored.
    IniWriteText(*MainIni, "McNEMAR", "Value1", "4");
    const OptionSet &mcNemar = shown("OpMcNemar");
    EXPECT_TRUE(mcNemar.checked("Test_TwoTails"));
    EXPECT_EQ(mcNemar.text("Value1"), "4");
}

TEST_F(OptionSetTest, ComboHistoriesKeepTen)
{
    choose(1, 0);
    // The set is created anew in every round, so the history has to travel through the settings
    // file. The newest value is placed first: after 12 rounds Values0 holds 12, Values9 holds 12 -
    // 9 = 3, and the values 1 and 2 have dropped out.
    for (int i = 1; i <= 12; ++i) {
        OptionSet &set = shown("opChisquare", [i](OptionSet &s) { s.setText("Values", QString::number(i)); });
        ASSERT_TRUE(set.confirm());
    }
    EXPECT_EQ(stored("CHI-SQUARE", "Values0"), "12");
    EXPECT_EQ(stored("CHI-SQUARE", "Values9"), "3");
    EXPECT_EQ(stored("CHI-SQUARE", "Values10"), "<none>");
    const OptionSet &set = shown("opChisquare");
    // The list read back has the same limit of ten, and the edit shows the newest value.
    EXPECT_EQ(set.entry("Values").items().size(), 10);
    EXPECT_EQ(set.text("Values"), "12");
}

TEST_F(OptionSetTest, ScriptsNeitherRestoreNorReset)
{
    IniWriteText(*MainIni, "T-TEST", "ConfidenceWidth", "80");
    // The flag must be set before activate(), which looks at it to decide whether to restore the
    // settings.
    ScriptRunning = true;
    OptionSet &set = CreateOptions("opTtest");
    set.activate();
    EXPECT_EQ(set.value("ConfidenceWidth"), 95);
    EXPECT_EQ(set.item("BarchartType"), 0);
    // The same set is activated once more, now outside a script. The stored width of 80 is
    // applied, and the list with no stored value moves from its first item to the second.
    ScriptRunning = false;
    set.activate();
    EXPECT_EQ(set.value("ConfidenceWidth"), 80);
    EXPECT_EQ(set.item("BarchartType"), 1);
}

// Saving happens in confirm(), so a dialog that is left without it must leave the section as it
// was.
TEST_F(OptionSetTest, OnlyOkSavesTheSettings)
{
    choose(1, 1);
    OptionApplication.showDialog = [](OptionSet &s) {
        s.setValue("ConfidenceWidth", 70);
        return false;  // Cancel
    };
    EXPECT_FALSE(ApplyScriptOptions(4));
    EXPECT_EQ(stored("T-TEST", "ConfidenceWidth"), "<none>");
    OptionApplication.showDialog = [](OptionSet &s) { return s.confirm(); };
    EXPECT_TRUE(ApplyScriptOptions(4));
    // The stored value is 95 and not 70, so the change made in the cancelled dialog is not carried
    // over to the next call.
    EXPECT_EQ(stored("T-TEST", "ConfidenceWidth"), "95");
}

// A row gives the chosen numbers of X and Y variables and what the OK check must answer. An empty
// message with met false means that the check refuses without giving a reason.
struct RequirementCase
{
    const char *instance;
    int x;
    int y;
    bool square;
    bool met;
    const char *message;
};

TEST_F(OptionSetTest, OkRequirements)
{
    // Limits are given as pairs of rows around the edge: 40 passes and 41 fails, 5 passes and 6
    // fails. For correlations X and Y count together, so 250 + 250 = 500 passes and 250 + 251 =
    // 501 fails. A square matrix is content with Y variables alone, where the same choice is
    // refused without it.
    const RequirementCase cases[] = {
        {"opFreq", 0, 0, false, false, ""},
        {"opFreq", 1, 0, false, true, ""},
        {"opFreq", 0, 1, false, true, ""},
        {"opTtest", 1, 0, false, false, ""},
        {"opTtest", 0, 1, false, false, ""},
        {"opTtest", 1, 1, false, true, ""},
        {"opMultRegress", 41, 1, false, false, "Too many independent variables - Maximum 40 "},
        {"opMultRegress", 40, 1, false, true, ""},
        {"opMultRegress", 40, 0, false, false, ""},
        {"opGLMAnova", 6, 1, false, false, "Too many independent variables - Maximum 5"},
        {"opGLMAnova", 5, 1, false, true, ""},
        {"opCorrel", 0, 3, false, false, ""},
        {"opCorrel", 0, 3, true, true, ""},
        {"opCorrel", 250, 251, true, false, "Too many variables - Maximum 500"},
        {"opCorrel", 250, 250, false, true, ""},
        {"opNpar", 0, 2, true, true, ""},
        {"opNpar", 0, 2, false, false, ""},
        {"opNpar", 2, 2, false, true, ""},
        {"opList", 0, 1, false, true, ""},
        {"zkBannerOptions", 1, 0, false, false, ""},
        {"opTimeSeries", 1, 0, false, true, ""},
        {"opSCED", 1, 0, false, false, ""},
    };
    for (const RequirementCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 X %3 Y").arg(c.instance).arg(c.x).arg(c.y).toStdString());
        choose(c.x, c.y);
        OptionSet &set = CreateOptions(c.instance);
        // This applies to the opCorrel and opNpar rows, whose dialogs offer the square matrix.
        if (c.square)
            set.setChecked("TypeOfMatrix_Square", true);
        // The text is new for each row, so a message from an earlier row cannot satisfy or break
        // the comparison.
        QString message;
        EXPECT_EQ(set.requirementMet(&message), c.met);
        EXPECT_EQ(message, QString(c.message));
    }
}

TEST_F(OptionSetTest, OkOpensTheChooserUntilTheRequirementIsMet)
{
    choose(41, 1);
    int chooserShown = 0;
    // The hook plays the user who corrects the choice. It takes the place of the chooser window
    // and leaves 3 X variables and one Y.
    OptionSetServices.openChooser = [&] {
        ++chooserShown;
        choose(3, 1);
    };
    OptionSet &set = shown("opMultRegress");
    // The first OK is refused even though the chooser has repaired the choice by then; the user
    // has to press OK again. Until that happens nothing is saved.
    EXPECT_FALSE(set.confirm());
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(boxTexts(), QStringList{"Too many independent variables - Maximum 40 "});
    EXPECT_EQ(stored("MULTIPLE REGRESSION", "Method"), "<none>");
    EXPECT_EQ(set.grid("OrderGrid").rows.size(), 3);  // redrawn from the new choice
    EXPECT_TRUE(set.confirm());
    EXPECT_EQ(set.modalResult, mrOk);
    // The entry order is filled by the accepted OK and is counted from 1, so index 3 is the last
    // of the three variables.
    EXPECT_EQ(MultRegEntryOrder[3], 3);
    EXPECT_EQ(stored("MULTIPLE REGRESSION", "Method"), "Enter all variables");
}

TEST_F(OptionSetTest, SigmaAndWidth)
{
    // References: Boost.Math's Student t (10000 degrees of freedom) and normal distributions.
    const boost::math::students_t t(10000);
    const boost::math::normal z;
    for (double width : {95.0, 99.0, 80.0}) {
        // The width is split over two tails: 95 leaves (1 - 0.95) / 2 = 0.025 above the wanted
        // value, whose quantile is about 1.96. Multiplying by 1000, rounding and dividing again
        // keeps three decimals.
        const double reference = std::round(quantile(complement(t, (1 - width / 100) / 2)) * 1000) / 1000;
        EXPECT_DOUBLE_EQ(SigmaForWidth(width), reference) << width;
    }
    EXPECT_DOUBLE_EQ(SigmaForWidth(95), 1.96);
    EXPECT_DOUBLE_EQ(SigmaForWidth(99), 2.576);
    for (double sigma : {3.0, 2.0, 1.0}) {
        // The way back takes both tails off the whole. The factor 100000 turns the fraction into
        // percent with three decimals: for sigma 2, 0.9545 becomes 95450 and then 95.45.
        const double reference = std::round((1 - 2 * cdf(complement(z, sigma))) * 100000) / 1000;
        EXPECT_DOUBLE_EQ(WidthForSigma(sigma), reference) << sigma;
    }
    EXPECT_DOUBLE_EQ(WidthForSigma(3), 99.73);  // (1 - 2 x 0.0013499) x 100, Python's NormalDist
    EXPECT_DOUBLE_EQ(WidthForSigma(2), 95.45);
    // At ten sigma the rounded width would be 100, but the result is held at 99.999, since no
    // finite sigma belongs to a full 100 percent.
    EXPECT_DOUBLE_EQ(WidthForSigma(10), 99.999);

    for (const char *instance : {"opSCED", "opTimeSeries"}) {
        SCOPED_TRACE(instance);
        OptionSet &set = shown(instance);
        EXPECT_EQ(set.text("Sigma"), "1.96");
        EXPECT_EQ(set.text("ConfidenceWidth"), "95");  // the guard keeps the width
        set.setText("ConfidenceWidth", "99");
        // Setting a text does not touch the partner field outside a script. leave() plays the user
        // moving on to another control, and that is when the other value is computed.
        set.leave("ConfidenceWidth");
        EXPECT_EQ(set.text("Sigma"), "2.576");
        set.setText("Sigma", "3");
        EXPECT_EQ(set.text("ConfidenceWidth"), "99");  // outside a script only leaving couples
        set.leave("Sigma");
        EXPECT_EQ(set.text("ConfidenceWidth"), "99.73");
        // A typed 100 is cut to the same cap of 99.999 on leaving the field.
        set.setText("ConfidenceWidth", "100");
        set.leave("ConfidenceWidth");
        EXPECT_EQ(set.text("ConfidenceWidth"), "99.999");
        // The cap must also hold for a width that comes from the settings, where no field is ever
        // left. section() supplies the right section for whichever of the two dialogs is being
        // tested.
        IniWriteText(*MainIni, set.section(), "ConfidenceWidth", "100");
        EXPECT_EQ(shown(instance).text("ConfidenceWidth"), "99.999");
    }
}

// Setting a control by code must trigger the same showing, hiding and enabling as a click. Several
// dialogs are tried in turn because their rules differ.
TEST_F(OptionSetTest, ReactionsOfTheDialogs)
{
    OptionSet &ttest = CreateOptions("opTtest");
    // The hidden group values are checked right after creation, so the reactions have to be in
    // force before activate().
    EXPECT_FALSE(ttest.isVisible("Value1"));
    ttest.setItem("Design", 1);
    EXPECT_TRUE(ttest.isVisible("Value1"));
    EXPECT_TRUE(ttest.isVisible("Value2"));
    // The bar option is disabled and not hidden while there is no bar chart, so it needs a check
    // of its own.
    EXPECT_FALSE(ttest.isEnabled("UpperBar"));
    ttest.setChecked("BarChart", true);
    EXPECT_TRUE(ttest.isEnabled("UpperBar"));

    OptionSet &series = shown("opTimeSeries");
    EXPECT_EQ(series.entry("BinStat").items(), QStringList({"Mean", "Median"}));
    EXPECT_FALSE(series.isVisible("BinSize"));
    series.setItem("OnWhat", 2);
    EXPECT_TRUE(series.isVisible("BinSize"));
    // The flags are the expected visibility of the range, mean, standard deviation and limit
    // fields for one choice of Base.
    struct Shown
    {
        int base;
        bool range, mean, sd, limits;
    };
    for (const Shown &s : {Shown{0, false, false, false, false}, Shown{1, true, false, false, false},
                           Shown{2, false, true, true, false}, Shown{3, false, true, false, true}}) {
        // The choices follow one another on the same set, so a field left visible from the choice
        // before would also be caught: DefinedSD, shown for 2, must be gone again for 3.
        series.setItem("Base", s.base);
        EXPECT_EQ(series.isVisible("BarMin"), s.range) << s.base;
        EXPECT_EQ(series.isVisible("DefinedMean"), s.mean) << s.base;
        EXPECT_EQ(series.isVisible("DefinedSD"), s.sd) << s.base;
        EXPECT_EQ(series.isVisible("SpecifiedLSL"), s.limits) << s.base;
        EXPECT_EQ(series.isVisible("SpecifiedUSL"), s.limits) << s.base;
    }
    EXPECT_FALSE(series.isVisible("GroupBox3"));
    series.setChecked("ControlBars", true);
    EXPECT_TRUE(series.isVisible("GroupBox3"));
    // Item 3 is the exponential smoothing, which takes a factor in Alpha where the other kinds use
    // a span.
    series.setItem("TypeSmooth", 3);
    EXPECT_TRUE(series.isVisible("Alpha"));
    EXPECT_FALSE(series.isVisible("SmoothString"));

    OptionSet &banner = CreateOptions("zkBannerOptions");
    // The first toggle checks the boxes of the group and the second one clears them again.
    banner.toggleGroup("GroupBox3");
    EXPECT_TRUE(banner.checked("RowTotal"));
    EXPECT_TRUE(banner.checked("ColumnTotal"));
    EXPECT_TRUE(banner.checked("RTotal_Left"));  // buttons are untouched
    banner.toggleGroup("GroupBox3");
    EXPECT_FALSE(banner.checked("RowTotal"));
    banner.toggleGroup("GroupBox4");  // a group without the toggle
    EXPECT_FALSE(banner.checked("RowTotal"));

    OptionSet &crosstab = CreateOptions("opCrosstab");
    crosstab.toggleGroup("GroupBox3");  // the chart group toggles too
    EXPECT_TRUE(crosstab.checked("BarChart"));

    OptionSet &list = CreateOptions("opList");
    list.setChecked("All", true);
    EXPECT_FALSE(list.isVisible("NbCases"));

    OptionSet &binomial = CreateOptions("opBinomial");
    EXPECT_FALSE(binomial.isVisible("Value1"));
    binomial.setItem("Cutoff", 2);
    EXPECT_TRUE(binomial.isVisible("Value1"));

    OptionSet &ks = CreateOptions("opKS1");
    // Item 1 is the uniform distribution, for which the second value is hidden.
    ks.setItem("TypeOfDistribution", 1);
    EXPECT_FALSE(ks.isVisible("Value2"));

    // Checking a button unchecks the others of its group, names compared without case.
    OptionSet &correl = CreateOptions("opCorrel");
    // The group is the part of the name before the underscore. "PValue" and "Pvalue" differ in
    // case, so an exact comparison would leave both buttons checked. The Test buttons form another
    // group and keep their state.
    correl.setChecked("PValue_Level", true);
    EXPECT_FALSE(correl.checked("Pvalue_None"));
    EXPECT_TRUE(correl.checked("Test_OneTail"));
}

TEST_F(OptionSetTest, ShuffleShowsAFreshSeedUnsigned)
{
    for (const char *instance : {"opBootstrap", "opFull"}) {
        OptionSet &set = shown(instance);
        set.setText("Seed", "17");
        RandomSeed = 17;
        set.press("Button1");
        EXPECT_EQ(set.text("Seed"), QString::number(RandomSeed)) << instance;
        // The shown text is the seed itself, so typing it back repeats the run.
        bool ok = false;
        // The seed is unsigned. If it were shown as a signed number, a seed above 2147483647 would
        // appear negative and toUInt() would fail.
        EXPECT_EQ(set.text("Seed").toUInt(&ok), RandomSeed) << instance;
        EXPECT_TRUE(ok) << instance;
    }
    // Pressing a control that is no button changes nothing.
    OptionSet &full = shown("opFull");
    full.setText("Seed", "5");
    // SameSize is a box, and pressing it must not toggle it. An unknown name is ignored here,
    // although reading one with checked() throws.
    full.press("SameSize");
    full.press("NoSuchControl");
    EXPECT_EQ(full.text("Seed"), "5");
    EXPECT_TRUE(full.checked("SameSize"));
}

TEST_F(OptionSetTest, RecordedOptions)
{
    // This helper joins the extracted items of the controls alone. recordedLine() also knows the
    // analysis code and adds words that depend on it, such as TABLE and DVALUE for code 0 below.
    auto record = [](const OptionSet &set) {
        QStringList items;
        ExtractOptions(set.entries(), items);
        return items.join(' ');
    };
    EXPECT_EQ(record(shown("opTtest")), "PAIRED 2TAIL CI=95 HISTOGRAM NBAR=10");
    EXPECT_EQ(record(shown("opTtest", [](OptionSet &s) {
                  s.setChecked("NormalCurve", true);
                  s.setValue("NbHisto", 12);
              })),
              "PAIRED 2TAIL CI=95 HISTOGRAM NORMAL NBAR=12");
    EXPECT_EQ(record(shown("opTtest", [](OptionSet &s) {
                  s.setChecked("NormalCurve", true);
                  // NORMAL and NBAR belong to the histogram. With the histogram off they are
                  // dropped from the record, even though the NormalCurve box is still checked.
                  s.setChecked("DualHistogram", false);
              })),
              "PAIRED 2TAIL CI=95");
    EXPECT_EQ(record(shown("opFreq")), "DESC CI=95 BOXPLOT HISTOGRAM NBAR=10 NORMAL");
    EXPECT_EQ(recordedLine(0, shown("opFreq", [](OptionSet &s) { s.setItem("TypeOfSort", 1); })),
              "TABLE DVALUE DESC CI=95 BOXPLOT HISTOGRAM NBAR=10 NORMAL");
    // Two edits make up one option: the first carries the opening "RANGE(" and the second the
    // closing parenthesis, so 1 and 5 are recorded as RANGE(1,5).
    EXPECT_EQ(record(shown("opBreak", [](OptionSet &s) {
                  s.setText("RangeFrom", "1");
                  s.setText("RangeTo", "5");
              })),
              "RANGE(1,5) BOXPLOT BRIEF");
    EXPECT_EQ(record(shown("OpOneway")), "CI=95");  // PostHoc on "None"
    EXPECT_EQ(record(shown("opTimeSeries", [](OptionSet &s) {
                  // A checked box and its number are recorded as one word, so the box with the
                  // number 2 gives DIFF=2. Seasonality is checked without setting a number and
                  // gives the default of 12.
                  s.setChecked("TakeDifference", true);
                  s.setValue("NbDifferences", 2);
                  s.setChecked("Seasonality", true);
              })),
              "DIFF=2 SEASON=12 ACF PACF LAG=10 PLOT");
    EXPECT_EQ(record(shown("opKS1", [](OptionSet &s) {
                  s.setText("Value1", "50");
                  s.setText("Value2", "10");
              })),
              "NORMAL (50,10)");
    EXPECT_EQ(record(shown("opKS1", [](OptionSet &s) {
                  // The 50 is typed before the distribution changes to uniform. It is then left
                  // out, because the value pair is recorded for the normal distribution.
                  s.setText("Value1", "50");
                  s.setItem("TypeOfDistribution", 1);
              })),
              "UNIFORM");
    EXPECT_EQ(record(shown("opSCED", [](OptionSet &s) {
                  s.setItem("TypeSmooth", 1);
                  s.setText("SmoothString", "3");
              })),
              "MAVG(3)");
    // An agreement command carries only the agreement measures.
    OptionApplication.showDialog = [](OptionSet &s) {
        // Pearson is checked as well but is missing from the line expected below, since it is not
        // among the measures recorded for code 2.
        for (const char *box : {"Kappa", "Pearson", "RowPercentage"})
            s.setChecked(box, true);
        s.setChecked("ColumnPercentage", false);
        return true;
    };
    ASSERT_TRUE(ApplyScriptOptions(2));
    EXPECT_EQ(recordedLine(2, *AnalysisOptions(2)), "TABLE VALUE ROWPCT KAPPA");
}

TEST_F(OptionSetTest, GlmOrderGrid)
{
    VarInfoList.clear();
    for (const char *name : {"AGE", "DOSE"})
        VarInfoList.append(NewVariableInfo(name, TFieldType::ftFloat, 8, 2));
    // The stored number holds both the type and the order: 104 is a quantitative variable with
    // order 4, the hundred marking the type. AGE has no stored number and starts as Nominal.
    VarInfoList.at(1).QuantitativeOrder = 104;
    // The lists are filled by hand instead of with choose(), because their names must match the
    // entries of VarInfoList for the stored orders to be found.
    TheChooser().IndepList = {"AGE", "DOSE"};
    TheChooser().DepList = {"Y"};
    OptionSet &glm = shown("opGLMAnova");
    // The grid is held by reference, so the later checks see the cells as the dialog rewrites
    // them.
    const OptionGrid &g = glm.grid("OrderGrid");
    ASSERT_EQ(g.rows.size(), 2);
    EXPECT_EQ(g.header, QStringList({" Variable", " Type", " Order"}));
    // An order in parentheses is fixed by the method and cannot be edited. The buttons for
    // stepping it are hidden until method 2 is chosen, where the cells show plain numbers.
    EXPECT_EQ(g.rows[0], QStringList({"A-AGE", "Nominal", "(6)"}));
    EXPECT_EQ(g.rows[1], QStringList({"B-DOSE", "Quantitative", "(6)"}));
    EXPECT_FALSE(glm.isVisible("SpinButton1"));
    glm.setItem("Method", 1);
    EXPECT_EQ(g.rows[0][2], "(2)");
    EXPECT_EQ(g.rows[1][2], "(1)");
    glm.setItem("Method", 2);
    EXPECT_TRUE(glm.isVisible("SpinButton1"));
    EXPECT_EQ(g.rows[0][2], "1");  // no stored order: the row number
    EXPECT_EQ(g.rows[1][2], "4");
    // Selecting a row also sets the type buttons to that row's type, so the buttons describe the
    // selected row and not the whole model.
    glm.setGridRow("OrderGrid", 1);
    EXPECT_TRUE(glm.checked("Quantitative"));
    for (int i = 0; i < 5; ++i)
        glm.step(+1);
    // Five steps up from 4 would give 9, but the order stops at 6. Below, a step down from 1 stays
    // at 1.
    EXPECT_EQ(g.rows[1][2], "6");
    glm.setGridRow("OrderGrid", 0);
    EXPECT_TRUE(glm.checked("Nominal"));
    glm.step(-1);
    EXPECT_EQ(g.rows[0][2], "1");
    glm.setChecked("Quantitative", true);  // the user retypes the row
    EXPECT_EQ(g.rows[0][1], "Quantitative");
    EXPECT_TRUE(GlmOrderChanged);
    glm.setText("Interaction", "AB");
    ASSERT_TRUE(glm.confirm());
    // OK writes the grid back in the stored form: AGE, now quantitative with order 1, becomes 101,
    // and DOSE with order 6 becomes 106.
    EXPECT_EQ(VarInfoList.at(0).QuantitativeOrder, 101);
    EXPECT_EQ(VarInfoList.at(1).QuantitativeOrder, 106);
    EXPECT_FALSE(GlmIsNominal[0]);
    // The arrays for this engine are counted from 0, so index 1 is DOSE. The entry order of the
    // multiple regression is counted from 1.
    EXPECT_EQ(GlmTermOrder[1], 6);
    EXPECT_EQ(GlmInteractionText, "AB");

    EXPECT_EQ(FilterInteractionKey('c'), QChar('C'));
    EXPECT_EQ(FilterInteractionKey(' '), QChar(' '));
    // The letters stand for the rows of the grid, A for the first. The model takes at most five
    // variables, so F would name a row that cannot exist, and the key is swallowed.
    EXPECT_TRUE(FilterInteractionKey('f').isNull());

    choose(6, 1);
    // The chooser does nothing, so six variables remain chosen and the second check can call
    // SetOrder() on a model that is too large. It throws there instead of writing past the five
    // places.
    OptionSetServices.openChooser = [] {};
    OptionSet &six = shown("opGLMAnova");
    EXPECT_FALSE(six.confirm());
    EXPECT_THROW(SetOrder(six), std::out_of_range);
    // The list and the flag are global and outlive the dialog, so they are put back for the tests
    // that follow.
    VarInfoList.clear();
    GlmOrderChanged = false;
}

TEST_F(OptionSetTest, MultipleRegressionOrderGrid)
{
    choose(3, 1);
    OptionSet &multReg = shown("opMultRegress");
    // The page is hidden for the method the dialog starts with, and two kinds of method share it:
    // method 0 shows the entry order, method 3 the criteria under a changed caption.
    EXPECT_FALSE(multReg.isPageVisible("Order"));
    multReg.setItem("Method", 0);
    EXPECT_TRUE(multReg.isPageVisible("Order"));
    EXPECT_EQ(multReg.pageCaption("Order"), "Order");
    EXPECT_FALSE(multReg.isVisible("CriteriaGroup"));
    multReg.setItem("Method", 3);
    EXPECT_EQ(multReg.pageCaption("Order"), "Criteria");
    EXPECT_FALSE(multReg.isVisible("OrderGroup"));
    EXPECT_TRUE(multReg.isVisible("CriteriaGroup"));

    OptionGrid &g = multReg.grid("OrderGrid");
    EXPECT_EQ(g.rows[2], QStringList({"X3", "3"}));
    multReg.setGridRow("OrderGrid", 0);
    for (int i = 0; i < 25; ++i)
        multReg.step(+1);
    // X1 starts at 1, and 25 steps would lead to 26, but the order stops at 20.
    EXPECT_EQ(g.rows[0][1], "20");
    // The cell is changed directly, as typing in the grid would do, so the check cannot rely on
    // step(). A text that is no integer makes OK fail with a message, and the dialog can be
    // corrected and confirmed again.
    g.rows[1][1] = "two";
    EXPECT_FALSE(multReg.confirm());
    EXPECT_EQ(boxTexts(), QStringList{"Invalid integer: two"});
    g.rows[1][1] = "1";
    EXPECT_TRUE(multReg.confirm());
    // The first row goes to index 1 with its stepped order of 20, the second to index 2 with the
    // corrected 1.
    EXPECT_EQ(MultRegEntryOrder[1], 20);
    EXPECT_EQ(MultRegEntryOrder[2], 1);
}

} // namespace
