#pragma once
// Two pieces shared by the handlers of the frequency and crosstab families.
//
// Text categories: while a TextCategoryScope lives, text values are read as
// category numbers of a fresh StringCategoryList (analysis/analysis_data.h).
// A handler makes one per page, so that the page's categories start from
// an empty list, and lets it end after FinAnal.
//
// The multiple-response frame: the handlers of MRESPONSE FREQUENCY,
// CROSSTAB and INTERRATERS first show the multiple-response options
// (opMultResp: IsMultX, IsMultY), then the analysis' own dialog, then make
// their pages inside one run. Whatever happens after the first dialog, its
// options go first into the recorded command, the command is recorded and
// the run closed.
#include <QString>
#include <QStringList>

#include <functional>

class TextCategoryScope
{
public:
    TextCategoryScope();
    ~TextCategoryScope();
    TextCategoryScope(const TextCategoryScope &) = delete;
    TextCategoryScope &operator=(const TextCategoryScope &) = delete;

private:
    bool m_previousFlag;
    QStringList m_previousList;
};

// The groups chosen in the multiple-response dialog.
struct MultipleResponseGroups
{
    bool multX = false;  // the X list is one group
    bool multY = false;  // the Y list is one group
};

// Runs the frame of a multiple-response handler of analysis code
// `analysisType` (45, 46 or 47): the opMultResp dialog (set from the
// script's options in a script run); when it ended with OK or a script
// runs, the analysis' dialog (ApplyScriptOptions), which must pass the
// usual test (the options left over are checked there); then LoadChosenVariables, StartAnalysis and `pages`. At the
// end: opMultResp's options, then the analysis' options, recorded; the run
// closed; both option sets freed. Errors are shown as for every handler.
void RunMultipleResponseAnalysis(int analysisType, const std::function<void(const MultipleResponseGroups &)> &pages);

// Puts a line for every further member of a group (chooser list 1 = X,
// 2 = Y; positions first..last) right after the title line of the page
// being built: 31 blanks, the name and its description. Each is inserted
// at that one place, so the members end up in reverse order.
void InsertGroupMemberLines(int list, int first, int last);
