// Option dialogs of the five analyses carried out by the outside program
// MVSP: cluster, correspondence, principal coordinates, principal
// components and diversity.
#include "analysis/chooser_model.h"
#include "analysis/option_set.h"
#include "analysis/option_table.h"
#include "core/mvsp_program.h"

namespace {

using VR = VarRequirement;

// Six items match the six words of kTransformationWords by position. The words begin with a comma,
// so item 0, No transformation, has an empty word, and item 4, Square Root, has SQRT.
const QStringList kTransformations = {"No transformation", "Log base 10",  "Log base e",
                                      "Log base 2",        "Square Root", "Centered log ratio"};
const QString kTransformationWords = QStringLiteral(",LOG10,LOGE,LOG2,SQRT,RATIO");

// Nineteen items run parallel to the nineteen words of kCoefficientWords. The principal
// coordinates table also picks entries by index (0 to 9, and 13), so inserting or moving an item
// here changes that dialog too.
const QStringList kCoefficients = {"Euclidean distance",
                                   "Squared Euclidean distance",
                                   "Standardized Euclidean distance",
                                   "Cosine theta distance",
                                   "Manhattan metric distance",
                                   "Canberra metric distance",
                                   "Chord distance",
                                   "Chi-square distance",
                                   "Average distance",
                                   "Mean character difference",
                                   "Pearson's correlation",
                                   "Spearman's correlation",
                                   "Percent similarity",
                                   "Gower general similarity",
                                   "Sorensens coefficient",
                                   "Jaccards coefficient",
                                   "Simple matching coefficient",
                                   "Yule coefficient",
                                   "Nei and Leis coefficient"};
const QString kCoefficientWords = QStringLiteral(
    "EUCLID,SEUCLID,STEUCLID,COSINE,MANHAT,CANBER,CHORD,CHISQR,AVERAGE,MEAN,PEARSON,SPEARMAN,PERCENT,GOWER,"
    "SORENSEN,JACCARD,MATCH,YULE,NEI");

// Item 3, Enter value, has the word VALUE, and the number field added by eigenControls hangs on
// that word.
const QStringList kMinEigen = {"All", "Kaiser's rule", "Jolliffe's rule", "Enter value"};
const QString kMinEigenWords = QStringLiteral("ALL,KAISER,JOLLIFFE,VALUE");

// Position of Minimum variance in the ClusterMethod list, counted from 0: UPAIR 0, UCENTER 1,
// WPAIR 2, WCENTER 3, MINVAR 4. It must follow any reordering of that list.
constexpr int kMinimumVarianceItem = 4;

// Every MVSP dialog needs more than one variable, looks for the program on
// OK and offers the case labels.
void commonRules(DialogTable &t)
{
    // The rules are set on a DialogTable, so each table calls this after take(). The variable
    // check goes with VR::Rule, which all five tables pass; it ignores the options and looks only
    // at the count, so 1 variable fails and 2 pass. The result of the program search is returned
    // as the answer of accepted.
    t.labelsButton = true;
    t.variablesMet = [](const OptionSet &) { return NbVarXY() > 1; };
    t.accepted = [](OptionSet &) { return LocateMvspProgram(); };
}

void resolution(DialogBuilder &b)
{
    // Text is the choice without a keyword, so only HIRES can be named. The rows land wherever the
    // caller has got to in its layout, which is why the call sits among the other builder calls.
    b.radio("Resolution_Text", "Te&xt", "", true).label("Plot resolution:");
    b.radio("Resolution_Graphic", "&Graphic", "HIRES", false);
}

// The minimum-eigenvalue rule, its value and the accuracy of the eigen
// analysis.
void eigenControls(DialogBuilder &b, int minEigenItem)
{
    // The caller picks the starting rule: 0 gives ALL, as in the correspondence table, and 3 gives
    // VALUE, as in the coordinates and components tables. With 3 the value field below, which
    // depends on VALUE and starts at 1, applies from the outset.
    b.list("MINEIGEN", "Minimum &eigenvalue:", kMinEigen, kMinEigenWords, minEigenItem);
    b.numEdit("MinValue", "&Value:", "@VALUE,=", "1");
    b.numEdit("Accuracy", "&Accuracy:", "ACCURACY", "0").positive();
}

// Minimum variance clusters on Euclidean distances only; randomising the
// input order means nothing for a constrained clustering.
void clusterRules(OptionSet &s)
{
    // Take coefficient item 5, Canberra: choosing method 4 sets it back to item 0, Euclidean, and
    // then disables the list. Going back to another method enables the list again but leaves it at
    // item 0, because the earlier choice is not kept. The test for a nonzero item means that
    // running the rules again writes nothing new.
    const bool minimumVariance = s.item(QStringLiteral("ClusterMethod")) == kMinimumVarianceItem;
    if (minimumVariance && s.item(QStringLiteral("Coefficient")) != 0)
        s.setItem(QStringLiteral("Coefficient"), 0);
    s.setEnabled(QStringLiteral("Coefficient"), !minimumVariance);
    s.setEnabled(QStringLiteral("Randomize"), !s.checked(QStringLiteral("ConstrainCluster")));
}

void correspondenceRules(OptionSet &s)
{
    // Only the reciprocal averaging button is read; the Jacobi button is taken to be its opposite.
    // Exactly one of the two groups is visible at a time, and hiding a group does not change the
    // values in it.
    const bool reciprocal = s.checked(QStringLiteral("Algorithm_RA"));
    s.setVisible(QStringLiteral("ReciprocalGroup"), reciprocal);
    s.setVisible(QStringLiteral("JacobiGroup"), !reciprocal);
}

const DialogTable &clusterTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpCluster", "OpCluster", "Cluster Analysis Options", 248, "CLUSTER ANALYSIS", VR::Rule);
        b.check("TransposeData", "&Transpose data", "TRANSPOSE", false);
        b.check("ConstrainCluster", "C&onstrain clustering", "CONSTRAIN", false);
        b.list("Transformation", "T&ransformation:", kTransformations, kTransformationWords, 0);
        b.list("Coefficient", "&Coefficient:", kCoefficients, kCoefficientWords, 0);
        b.list("ClusterMethod", "Clustering &method:",
               {"Unweighted pair group", "Unweighted centroid", "Weighted pair group", "Weighted centroid",
                "Minimum variance", "Nearest neighbor", "Farthest neighbor"},
               "UPAIR,UCENTER,WPAIR,WCENTER,MINVAR,NEAR,FAR", 0);
        b.check("Randomize", "R&andomize input order", "RANDOMIZE", false);
        b.check("OutputTree", "Output tree &description", "TREEDESC", true);
        b.check("OutputOrder", "Output tree &order", "TREEORDER", true);
        b.check("Dendogram", "&Plot dendrogram", "PLOT", true);
        resolution(b);
        DialogTable t = b.take();
        commonRules(t);
        // The rules belong to this dialog alone, so they are set next to the common ones, which
        // leave update untouched.
        t.update = clusterRules;
        return t;
    }();
    return table;
}

const DialogTable &correspondenceTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpCorresp", "OpCorresp", "Correspondence Analysis Options", 246, "CORRESPONDENCE",
                        VR::Rule);
        b.check("TransposeData", "&Transpose data", "TRANSPOSE", false);
        b.list("Transformation", "T&ransformation:", kTransformations, kTransformationWords, 0);
        b.radio("Algorithm_RA", "Reciprocal averaging", "", true).label("Algorithm:");
        b.radio("Algorithm_CJ", "Cyclic Jacobi", "JACOBY", false);
        // The group names are what correspondenceRules shows and hides, so a row belongs to an
        // algorithm by being added after the matching group call. Detrending and downweighting go
        // with reciprocal averaging, the eigenvalue rows and the weighting with Jacobi.
        b.group("ReciprocalGroup", "Reciprocal averaging");
        b.check("Detrend2", "&Detrend", "DETREND", false);
        b.spin("NbSegment", "Num. &Segments:", "NBSEG", 14, 50, 26);
        b.spin("Cycles", "Detrend rescaling cycles:", "CYCLES", 0, 20, 4);
        b.check("Downweight", "Do&wnweight rare species", "DOWNWEIGHT", false);
        b.group("JacobiGroup", "Cyclic Jacobi");
        eigenControls(b, 0);
        b.list("Weigthing", "Wei&ghting:",
               {"No weighting", "Adjust to percentage", "Weight rare species", "Weight common species"},
               ",ADJFREQ,RARE,COMMON", 0);
        // Closes the Jacobi group so that the plot rows that follow, which serve both algorithms,
        // do not disappear with it.
        b.endGroup();
        b.check("Scattergram", "&Plot scattergram", "PLOT", true);
        resolution(b);
        DialogTable t = b.take();
        commonRules(t);
        t.update = correspondenceRules;
        return t;
    }();
    return table;
}

const DialogTable &coordinatesTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpPCO", "OpPCO", "Principal Coordinate Analysis Options", 247, "PRINCIPAL COORDINATE",
                        VR::Rule);
        b.check("TransposeData", "&Transpose data", "TRANSPOSE", false);
        b.list("Transformation", "T&ransformation:", kTransformations, kTransformationWords, 0);
        // Takes the first ten coefficients, items 0 to 9, and then item 13, Gower, giving eleven
        // items for the eleven words below. Gower is thus item 10 here but 13 in the cluster
        // dialog, so an index from one dialog does not carry over to the other.
        QStringList coefficients = kCoefficients.mid(0, 10);
        coefficients << kCoefficients.at(13);
        b.list("Coefficient", "&Coefficient:", coefficients,
               QStringLiteral("EUCLID,SEUCLID,STEUCLID,COSINE,MANHAT,CANBER,CHORD,CHISQR,AVERAGE,MEAN,GOWER"), 0);
        b.check("CoordinatePlot", "&Plot coordinates", "PLOT", false);
        eigenControls(b, 3);
        resolution(b);
        DialogTable t = b.take();
        commonRules(t);
        return t;
    }();
    return table;
}

const DialogTable &componentsTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpPCA", "OpPCA", "Principal Component Analysis", 250, "PRINCIPAL COMPONENT", VR::Rule);
        b.check("TransposeData", "&Transpose data", "TRANSPOSE", false);
        b.check("CenterData", "&Center data", "CENTER", true);
        b.check("StandardizeData", "&Standardize data", "STANDARDIZE", true);
        b.list("Transformation", "T&ransformation:", kTransformations, kTransformationWords, 0);
        eigenControls(b, 3);
        b.check("AxisPlot", "&Plot axes", "PLOT", false);
        resolution(b);
        DialogTable t = b.take();
        commonRules(t);
        return t;
    }();
    return table;
}

const DialogTable &diversityTable()
{
    static const DialogTable table = [] {
        DialogBuilder b("TOpDiversity", "OpDiversity", "Diversity Index Options:", 249, "DIVERSITY", VR::Rule);
        b.check("TransposeData", "&Transpose data", "TRANSPOSE", false);
        // The row name is the same as in the other four tables but the list is its own: item 0 is
        // LOG10 here, while in kTransformations item 0 is no transformation and LOG10 is item 1.
        b.list("Transformation", "&Log base:", {"Log base 10", "Log base e", "Log base 2"}, "LOG10,LOGE,LOG2", 0);
        b.list("Coefficient", "&Diversity index:", {"Simpson", "Shannon", "Brillouin"}, "SIMPSON,SHANNON,BRILLOUIN",
               0);
        DialogTable t = b.take();
        commonRules(t);
        return t;
    }();
    return table;
}

} // namespace

// The tables are built on demand and stay alive as function-local statics, so the vector holds
// plain pointers that nobody has to delete. They are appended in an order of their own, not that
// of the definitions above.
void AddMvspDialogTables(std::vector<const DialogTable *> &tables)
{
    tables.push_back(&componentsTable());
    tables.push_back(&coordinatesTable());
    tables.push_back(&correspondenceTable());
    tables.push_back(&clusterTable());
    tables.push_back(&diversityTable());
}
