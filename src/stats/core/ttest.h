#pragma once
// The t-test: the means of one X/Y pair compared in the paired design (X
// and Y measured on the same cases) or in the independent design (the Y
// values of two groups of cases, the groups being two values of X).
//
// RunTTest writes one result page for the pair whose cases the pair reader
// has put into CaseData (column 1 X, column 2 Y; CaseCount rows), reading
// its options from the t-test option set (opTtest) by control name, and may
// add the mean and error-bar chart and the dual histogram to the chart
// book. The caller has written the page heading and closes the page.
//
// VarSummary rows after TTestStatistic (columns as in analysis/case_matrix.h,
// column 4 turned into the variance):
//   row 1  paired: the differences X - Y; independent: every case of both groups
//   row 2  paired: X;                     independent: the first group
//   row 3  paired: Y;                     independent: the second group
#include <QString>

#include <cstdint>

// Left by TTestStatistic in the independent design: the pooled-variance t
// (signed, first group minus second) and the Welch-Satterthwaite degrees of
// freedom.
extern double PooledT;
extern double WelchDf;

// The t statistic of CaseData rows 1..CaseCount. Mode 1 is the independent
// design with the groups X = firstGroup and X = secondGroup (cases of other
// X values are ignored); any other mode the paired design, which returns t
// negative when the mean of Y exceeds the mean of X. The independent design
// returns |t| of the separate-variance test and sets PooledT and WelchDf.
// SystemMissingValue when a group is empty, a group or a paired variable
// has no variance, or every difference X - Y is the same (the paired t is
// then infinite or undefined). VarSummary is created when missing.
double TTestStatistic(std::uint8_t mode, double firstGroup, double secondGroup);
// The same with the group values as typed ("." or "," as the point); a
// text that is no number matches no case.
double TTestStatistic(std::uint8_t mode, const QString &firstGroup, const QString &secondGroup);

// The result page of the current pair (CurrentXIndex, CurrentYIndex) and its
// chart pages; ends with the case-count line. In the independent design the
// cases whose X is neither group value are dropped first, counted neither as
// valid nor as missing. Throws AnalysisError "Illegal value: ..." for a
// group value that is no number, before anything is written. Throws
// std::logic_error when the t-test option set does not exist.
void RunTTest();

// Levene's test of the two groups of the independent design after
// TTestStatistic: F of the absolute deviations from the group means;
// SystemMissingValue when those deviations do not vary within the groups.
double LeveneF(double firstGroup, double secondGroup);
