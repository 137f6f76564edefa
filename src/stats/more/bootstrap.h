#pragma once
// Bootstrap and random resampling: the sampling distribution of one
// statistic estimated from many resamples of the page's cases.
//
//   mode 1  one variable: values of column 1 drawn with replacement, one of
//           seven estimators (codes 1..7)
//   mode 2  two variables: whole (x, y) rows drawn, one of 31 statistics
//           (codes 11..41)
//   mode 3  random resampling: x and y drawn independently (the two members
//           of a paired statistic's row swapped at random), which gives the
//           statistic's distribution under no relation
//
// RunBootstrap works on the run's CaseData/CaseCount (column 1 the value or
// X, column 2 Y), because the statistics it resamples are the shared
// functions of the analyses, which read CaseData. It appends its report to
// PageLines, returns the chart page and the sorted estimates, and writes
// BOOT1.CSV when asked.
//
// The confidence rows and the histogram page are separate functions on a
// vector of estimates, so that other samplings of a statistic (values
// extracted from pages) print the same way.
#include "chartbook/graph_page.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class OptionSet;

// ---- The statistics ----------------------------------------------------------------------

// Which cases a statistic keeps before resampling: all, those of the two
// group codes, or those whose code lies in the range.
enum class BootFilter { All, TwoGroups, Range };

struct BootstrapCode
{
    int code = 0;
    const char *keyword = "";  // the combo item's script keyword
    const char *item = "";     // the combo item's text
    BootFilter filter = BootFilter::All;
    bool hasPValue = false;    // takes part in the power estimate
    // Decimals of the report: kUnchangedDecimals, kSecondDecimals or a number.
    int decimals = 0;
    bool biasCorrected = false;
    bool paired = false;       // mode 3 swaps the two values of a row at random
};
inline constexpr int kUnchangedDecimals = -1;
inline constexpr int kSecondDecimals = -2;

// The 38 statistics in the order of the dialog's two combos (codes 1..7,
// then 11..41).
const std::vector<BootstrapCode> &BootstrapCodes();
// The row of a code; null for 0, 8 to 10 and unknown codes.
const BootstrapCode *FindBootstrapCode(int code);
// The code of a combo item: mode 1 Estimator1 item + 1, else Estimator2 item + 11.
int BootstrapCodeOfItem(int mode, int item);

// The statistic of a code on CaseData rows 1..CaseCount; SystemMissingValue
// when it cannot be computed. group1 and group2 are the two group codes, or
// the range. Leaves the side results of the function it calls (VarSummary,
// GroupsFound, TieCorrection, the concordance counters).
double BootstrapStatistic(int code, double group1, double group2);
// The p-value of an estimate for the power estimate (0 for codes without
// one), right after BootstrapStatistic.
double BootstrapPValue(int code, double estimate, std::int64_t resampleSize);

// ---- Draws and seeds ---------------------------------------------------------------------

// Where the resampling loops take their row indexes from (0..n - 1): the
// program's generator by default; tests install a listed sequence.
using ResampleIndexSource = std::function<std::uint32_t(std::uint32_t n)>;
void SetResampleIndexSource(ResampleIndexSource source);  // empty: RandomBelow
std::uint32_t DrawResampleIndex(std::uint32_t n);

// A seed as typed: an unsigned or signed 32-bit integer, a negative one
// taken modulo 2^32; nothing for an empty text or any other text.
std::optional<std::uint32_t> ParseSeedText(const QString &text);

// ---- The report pieces shared with other samplings ---------------------------------------

// The widths of the confidence rows: 90, 95 and 99 with `width` in its
// place (each once).
std::vector<double> ConfidenceRowWidths(double width);
// The value at fraction p of the sorted estimates e[1..N]: with k =
// Trunc(N p), e[k] + (e[k+1] - e[k]) (N p - k); SystemMissingValue when k <= 0
// or k >= N (no e[k+1]).
double EstimateAtFraction(const std::vector<double> &sorted, double p);
// "[" low "," high "]" in columns of 10, or 20 blanks when an end is missing.
QString PercentileIntervalText(const std::vector<double> &sorted, double pl, double pu, int decimals);
// The bias-corrected fractions (pl, pu) for width w and p0 (the share of
// estimates below the observed one, 0 < p0 < 1).
std::pair<double, double> BiasCorrectedFractions(double width, double p0);
// The heading and rows of the confidence intervals. With p0 given (bias
// correction asked for) the heading carries the bias-corrected title and
// every row its bias-corrected interval, unless p0 is 0 or 1.
QStringList ConfidenceIntervalLines(const std::vector<double> &sorted, double width, int decimals,
                                    std::optional<double> p0);
// The histogram page of the sorted estimates (kind 2), titled "Sampling
// distribution of the " + description.
GraphPage SamplingHistogramPage(const std::vector<double> &sorted, int bars, bool normalCurve,
                                const QString &description);

// ---- The run ------------------------------------------------------------------------------

struct BootstrapInput
{
    OptionSet *options = nullptr;  // opBootstrap (Seed is emptied when it is no integer)
    int mode = 1;
    QString xName, yName;          // mode 1: xName the variable
    QString xCaption;              // mode 1: its description, or its name
    std::uint8_t xDecimals = 0, yDecimals = 0;
    // Where BOOT1.CSV goes when SaveBoot is checked.
    QString csvFolder;
};

struct BootstrapResult
{
    enum class Outcome {
        Completed,
        InvalidEstimator,  // the observed statistic cannot be computed
        Cancelled,
        NoValidResample,   // too many resamples in a row gave no statistic
    };
    Outcome outcome = Outcome::Completed;
    int code = 0;
    std::uint32_t seed = 0;
    std::int64_t observedCount = 0, resampleSize = 0;
    double observed = 0;
    std::vector<double> estimates;  // sorted ascending
    std::vector<double> pValues;    // in the order of estimates; missing without the power estimate
    std::vector<GraphPage> charts;
    QString csvPath;                // the file written, empty for none
    QString csvError;               // why it could not be written
};

// After this many resamples in a row without a statistic the run gives up.
inline constexpr int kMaxFailedResamples = 10000;

BootstrapResult RunBootstrap(const BootstrapInput &input);

// BOOT1.CSV: "NUM,ESTIMATOR,PROB", then one line per estimate, numbers with
// "." and no grouping, CR LF; written through a temporary file. Gives the
// error text, empty on success.
QString WriteBootstrapSamples(const QString &path, const std::vector<double> &estimates,
                              const std::vector<double> &pValues);
