// Option dialogs of the nonparametric tests and of the nonparametric
// association matrix.
#include "core/form_settings.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"

namespace {

using VR = VarRequirement;

// Shared by the four tests that use addTails. Both buttons have a keyword, so the pair has to be
// declared as exclusive.
const std::vector<std::pair<QString, QString>> kTails = {{"1TAIL", "2TAIL"}};

// The tails buttons of the two-sample and related-sample tests.
void addTails(DialogBuilder &b, const QString &twoTails, const QString &oneTail, const QString &label)
{
    // Two tails is the starting choice here, whereas the nonparametric matrix starts at one tail
    // and adds its own buttons. The label goes on the first button only, and callers pass an empty
    // string for none.
    b.radio("Test_TwoTails", twoTails, "2TAIL", true).label(label);
    b.radio("Test_OneTail", oneTail, "1TAIL", false);
}

// The two values of the X (grouping) variable.
void addGroupValues(DialogBuilder &b, const QString &label, const QString &second = QStringLiteral("&and"))
{
    // The two fields make up one VALUES( ) keyword, the second supplying the closing parenthesis,
    // so they must be added together and in this order. Both start empty.
    b.numEdit("Value1", label, "VALUES(", "");
    b.numEdit("Value2", second, ")", "");
}

DialogTable binomial()
{
    DialogBuilder b("TopBinomial", "opBinomial", "Binomial test options", 40, "BINOMIAL", VR::Any);
    b.group("GroupBox1", "Options:");
    // Item 2 has the word VALUE, on which the two value fields below depend through "@VALUE". The
    // update function tests the same position, so a reordered list needs both places changed.
    b.list("Cutoff", "Cutoff &point:", {"Mean", "Median", "Values"}, "MEAN,MEDIAN,VALUE", 0);
    b.numEdit("Proportion", "&Proportion:", "PROPORTION", "0.5").range(0, 1).positive();
    b.numEdit("Value1", "&Values:", "@VALUE,(", "").maxLength(7);
    b.numEdit("Value2", "&and", "@VALUE,)", "").maxLength(7);
    DialogTable t = b.take();
    t.update = [](OptionSet &s) {
        const bool values = s.item("Cutoff") == 2;
        s.setVisible("Value1", values);
        s.setVisible("Value2", values);
    };
    return t;
}

DialogTable chiSquare()
{
    DialogBuilder b("TopChisquare", "opChisquare", "One sample chi-square test options", 59, "CHI-SQUARE", VR::Any);
    b.group("GroupBox1", "Options:");
    // The accepted characters are digits, the space and the minus sign, so neither a decimal point
    // nor a comma can be part of these lists.
    b.combo("Values", "&Values:", "VALUES(").keys("0123456789 -", true);
    b.combo("Freq", "&Frequencies:", "FREQ(").keys("0123456789 -", true);
    DialogTable t = b.take();
    // The lists typed last stay at the top of each combo's history.
    t.beforeOk = [](OptionSet &s) {
        for (const char *name : {"Values", "Freq"}) {
            // The entry is taken by reference so that the extended history ends up in the option
            // set itself and not in a copy. kMaxComboHistory bounds the length of each list.
            SettingsEntry &combo = s.entry(name);
            AddToComboHistory(combo, combo.text(), kMaxComboHistory);
        }
    };
    return t;
}

DialogTable runs()
{
    DialogBuilder b("TopRuns", "opRuns", "Runs test options", 63, "RUNS TEST", VR::Any);
    b.group("GroupBox1", "Options:");
    b.list("Cutoff", "Cut&off point:", {"Mean", "Median", "Value"}, "MEAN,MEDIAN,VALUE", 0);
    b.numEdit("Value", "&Value:", "@VALUE,=", "");
    DialogTable t = b.take();
    // A single cutoff is enough here, so one field attached to VALUE with "=" replaces the
    // parenthesised pair of the binomial test. It shows only for item 2.
    t.update = [](OptionSet &s) { s.setVisible("Value", s.item("Cutoff") == 2); };
    return t;
}

DialogTable mcNemar()
{
    DialogBuilder b("TOpMcNemar", "OpMcNemar", "McNemar test options", 54, "McNEMAR", VR::Both);
    b.group("GroupBox1", "Options:");
    addTails(b, "&Two-tails", "&One-tail", "Direction:");
    addGroupValues(b, "&Values: ");
    DialogTable t = b.take();
    t.exclusivePairs = kTails;
    return t;
}

DialogTable mann()
{
    DialogBuilder b("TOpMann", "OpMann", "Mann-Whitney options", 53, "MANN-WHITNEY", VR::Both);
    b.group("GroupBox1", "Options:");
    addTails(b, "&Two-tails", "&One-tail", QString());
    addGroupValues(b, "&Values of X: ");
    DialogTable t = b.take();
    t.exclusivePairs = kTails;
    return t;
}

DialogTable wilcoxon()
{
    DialogBuilder b("TOpWilcox", "OpWilcox", "Wilcoxon test option", 69, "WILCOXON", VR::Both);
    b.group("GroupBox1", "Significance test:");
    addTails(b, "&Two-tails", "&One-tail", QString());
    DialogTable t = b.take();
    t.exclusivePairs = kTails;
    return t;
}

DialogTable sign()
{
    DialogBuilder b("TOpSign", "OpSign", "Sign test option", 65, "SIGN", VR::Both);
    b.group("GroupBox1", "Significance test:");
    addTails(b, "Two-tails", "One-tail", QString());
    DialogTable t = b.take();
    t.exclusivePairs = kTails;
    return t;
}

DialogTable ksOneSample()
{
    DialogBuilder b("TopKS1", "opKS1", "Kolmogorov-Smirnov one sample test", 49, "KOLMOGOROV-SMIRNOV(1 SAMPLE)",
                    VR::Any);
    b.group("GroupBox1", "Options:");
    b.list("TypeOfDistribution", "Type of &distribution:", {"Normal", "Uniform"}, "NORMAL,UNIFORM", 0).reset();
    b.numEdit("Value1", "&Mean:", "(", "");
    b.numEdit("Value2", "&Standard deviation:", ")", "").positive();
    DialogTable t = b.take();
    t.update = [](OptionSet &s) {
        // Mean and standard deviation describe a normal distribution, so both fields are hidden
        // when item 1, Uniform, is chosen.
        const bool normal = s.item("TypeOfDistribution") == 0;
        s.setVisible("Value1", normal);
        s.setVisible("Value2", normal);
    };
    return t;
}

DialogTable ksTwoSamples()
{
    DialogBuilder b("TOpKS2", "OpKS2", "Kolmogorov-Smirnov two samples test", 50, "KOLMOGOROV-SMIRNOV(2 SAMPLES)",
                    VR::Both);
    b.group("GroupBox1", "Options:");
    addGroupValues(b, "&Values of X:");
    return b.take();
}

DialogTable median()
{
    DialogBuilder b("TOpMedian", "OpMedian", "Median test options", 55, "MEDIAN", VR::Both);
    b.group("GroupBox1", "Options:");
    b.radio("Type_Extended", "&Extended", "EXTENDED", false);
    // The two-sample form has no keyword and is the starting choice; only EXTENDED can be named,
    // so no exclusive pair is needed.
    b.radio("Type_TwoSamples", "&Two-samples", "", true);
    addGroupValues(b, "&Values of X: ");
    return b.take();
}

DialogTable moses()
{
    DialogBuilder b("TOpMoses", "OpMoses", "Moses test of extreme reactions", 56, "MOSES TEST", VR::Both);
    b.group("GroupBox1", "Options:");
    addGroupValues(b, "&Values of X: ");
    // The number of outliers runs from 0 to 50 and starts at 5.
    b.spin("OutliersToRemove", "&Outliers to remove:", "OUTLIERS", 0, 50, 5);
    return b.take();
}

DialogTable kruskalWallis()
{
    DialogBuilder b("TOpKW", "OpKW", "Kruskal-Wallis options", 51, "KRUSKAL-WALLIS", VR::Both);
    b.group("GroupBox1", "Options:");
    addGroupValues(b, "&Values of X: ");
    return b.take();
}

DialogTable nparMatrix()
{
    DialogBuilder b("TopNpar", "opNpar", "Nonparametric matrix options", 58, "NPAR MATRIX", VR::Matrix);
    b.group("GroupBox1", "Options:");
    b.radio("Test_OneTail", "&One tail", "1TAIL", true);
    b.radio("Test_TwoTail", "&Two tails", "2TAIL", false);
    b.check("ProbabilityValue", "&Display probability value", "EXACT", true).hidden();
    // Nine measures match nine words by position: item 4, Somers'Dxy, has D-XDEP and item 8,
    // Pearson's r, has R.
    b.list("TypeNpar", "&Mesure:",
           {"Kendall's tau-a", "Kendall's tau-b", "Kendall-Stuart's tau-c", "Somers'D (symetric)",
            "Somers'Dxy (asymetric)", "Somers'Dyx (asymetric)", "Goodman-Kruskal's gamma", "Spearman's rho",
            "Pearson's r"},
           "TAU-A,TAU-B,TAU-C,D-SYM,D-XDEP,D-YDEP,GAMMA,RHO,R", 0);
    b.radio("Exclude_PairWise", "&Pairwise", "PAIRWISE", true);
    b.radio("Exclude_ListWise", "&Listwise", "LISTWISE", false);
    b.radio("TypeOfMatrix_XvsY", "&X vs Y", "", true);
    b.radio("TypeOfMatrix_Square", "&Square", "SQUARE", false);
    b.radio("Prob_Pvalue", "P &value && N", "PVALUE", false);
    b.radio("Prob_Level", "Sig. &level", "LEVEL", false);
    b.radio("Prob_None", "&None", "", true);
    DialogTable t = b.take();
    // kTails is not enough here, since the pairwise and listwise buttons also have a keyword each
    // and exclude one another.
    t.exclusivePairs = {{"1TAIL", "2TAIL"}, {"PAIRWISE", "LISTWISE"}};
    return t;
}

} // namespace

void AddNparDialogTables(std::vector<const DialogTable *> &tables)
{
    // The makers return tables by value, and this vector is their permanent home. Pointers are
    // taken only after it is complete, because push_back may move the elements while it grows. A
    // new test needs a function of the same signature in the list, and its place there sets its
    // place in the result.
    static const std::vector<DialogTable> npar = [] {
        std::vector<DialogTable> all;
        for (DialogTable (*make)() : {binomial, chiSquare, runs, mcNemar, mann, wilcoxon, sign, ksOneSample,
                                      ksTwoSamples, median, moses, kruskalWallis, nparMatrix})
            all.push_back(make());
        return all;
    }();
    for (const DialogTable &table : npar)
        tables.push_back(&table);
}
