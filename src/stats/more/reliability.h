#pragma once
// Reliability analysis (RELIABILITY) of a scale made of the chosen
// variables (the items, X list then Y list): item and scale statistics,
// the inter-item correlation and covariance matrices, item-total
// statistics with alpha if an item is deleted, the split half between the
// X list and the Y list, and Cronbach's alpha with the standardized item
// alpha.
//
// ComputeReliability reads the data table in one listwise pass. Every
// figure shares the pass's case count, so it keeps one running mean per
// scale variable (the items, the total T, the two half sums and each
// item's rest score T - item, all formed per case, so that a constant
// one has exactly zero deviations) and one cross-product sum per pair it
// reports. RunReliability computes the figures; PrintReliability writes
// the page, ending with the case-count line.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

inline constexpr int kMaxReliabilityItems = 90;

struct ReliabilityInput
{
    const OptionSet *options = nullptr;  // opReliability
    QStringList names;                   // the items: X list, then Y list
    std::vector<int> fields;
    int xCount = 0;                      // the items of the X list (part 1)
    int lineWidth = 90;
    // While the full-analysis resampler runs: each case unit counts its
    // replication count, and no progress is shown.
    bool resampling = false;
};

// The sums of the pass: n cases entered (weights and replications
// counted), the means and the sums of squared deviations and
// cross-products.
struct ReliabilitySums
{
    double n = 0;
    std::vector<double> itemMean;        // k
    std::vector<double> itemCross;       // k x k, symmetric: SCP(i, j)
    std::vector<double> restMean;        // k: T - item i
    std::vector<double> restSquares;     // k
    std::vector<double> itemRestCross;   // k: item i with its rest score
    double totalMean = 0, totalSquares = 0;
    double halfMean[2] = {0, 0}, halfSquares[2] = {0, 0}, halfCross = 0;
    std::int64_t processed = 0;          // case entries
    std::int64_t missing = 0;            // records left out (listwise)
    bool stopped = false;
};

ReliabilitySums ComputeReliability(const ReliabilityInput &input);

struct ReliabilityResult
{
    QStringList names;
    int xCount = 0;
    bool itemStat = false, itemCorr = false, varCovar = false, itemTotal = false, splitHalf = false,
         cronbach = false;
    int lineWidth = 90;
    bool tooManyItems = false;           // more than 90: nothing computed
    ReliabilitySums sums;
};

// Throws std::logic_error without options.
ReliabilityResult RunReliability(const ReliabilityInput &input);
void PrintReliability(const ReliabilityResult &result, QStringList &lines);
