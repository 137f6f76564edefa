#pragma once
// Partial correlation: the model under the interactive window. One pass
// over the data gathers the cross-products of every chosen variable (X
// names, then Y names) over the listwise-complete cases and turns them into
// the zero-order correlations; nothing is read again. The user then moves X
// variables into the set of controls and back; each change recomputes the
// partial correlations of the remaining X variables with each Y variable
// from the zero-order matrix, by recursive partialling. The grid and the
// page are drawn from the current state and the display options.
//
// A correlation that has no finite value (a variable without variance, a
// control that correlates +-1 with another variable, too few cases for the
// controls) prints blank.
#include "core/vmatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class OptionSet;

// More chosen variables than this are refused before any pass.
inline constexpr int kPartialMaxVariables = 500;

// The display options (controls of the window's option set).
struct PartialDisplay
{
    bool probability = false;   // Probability
    bool twoTails = false;      // Prob_2tails
    bool confidence = false;    // Confidence
    int width = 95;             // Width, percent
    bool emptyLine = true;      // ValidN
    int precision = 4;          // Precision
};
PartialDisplay PartialDisplayOf(const OptionSet &options);

// One item of the window's pop-up menu.
struct PartialMenuItem
{
    enum Kind { ControlFor, Separator, Restore } kind = ControlFor;
    QString caption;
    QString name;  // the variable the item acts on
};

class PartialCorrelationModel
{
public:
    // xNames then yNames make the K chosen variables.
    PartialCorrelationModel(const QStringList &xNames, const QStringList &yNames);

    // The data pass over the analysis table: fields in the order of the
    // names; a record enters when every chosen variable is valid, as often
    // as its weight. False when the user stopped it (nothing is kept).
    bool readTable(const std::vector<int> &fields, int weightField, const QString &weightName);
    // The same from given sums (tests, or a caller with its own pass):
    // the K x K cross-products about the means (1-based) and N.
    void setCrossProducts(const vmatrix &cssp, std::int64_t n);

    const QStringList &names() const { return m_names; }
    const QStringList &rowVars() const { return m_rows; }
    const QStringList &colVars() const { return m_cols; }
    const QStringList &controls() const { return m_controls; }
    std::int64_t caseCount() const { return m_n; }

    // The entry of the partial matrix for two names; NaN when undefined.
    double partial(const QString &x, const QString &y) const;
    double zeroOrder(const QString &x, const QString &y) const;

    // Moves a row variable into the controls (appended) or a control back
    // to the rows (as the last row); false, changing nothing, for a name
    // not in that list.
    bool controlFor(const QString &name);
    bool restore(const QString &name);

    // "Control for NAME" per row variable while there are at least two,
    // then (after a separator when those items exist) "Restore NAME" per
    // control.
    std::vector<PartialMenuItem> menuItems() const;
    // A blank and the controls joined by " + "; empty without controls.
    QString controlText() const;

    // Grid rows per X variable, and the grid: row 0 the heads, column 0
    // the X names.
    static int blockRows(const PartialDisplay &d);
    std::vector<QStringList> grid(const PartialDisplay &d) const;
    // The page's lines (after its heading).
    QStringList pageLines(const PartialDisplay &d) const;
    // The CONTROL option's text: the controls between double quotes.
    QString controlOption() const;

private:
    int indexOf(const QString &name) const { return int(m_names.indexOf(name)) + 1; }
    void computeZeroOrder(const vmatrix &cssp);
    void computePartial();

    QStringList m_names, m_rows, m_cols, m_controls;
    vmatrix m_zero, m_partial;
    std::int64_t m_n = 0;
};
