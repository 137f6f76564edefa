#pragma once
// The handlers of the contingency and agreement tables (see
// notebook/analysis_handlers.h for the protocol they follow). Text
// variables are welcome: their texts are the categories of each page.

// CROSSTAB (code 1): one page per X and Y variable.
void Contigency1Click();
// INTERRATERS (code 2): the agreement table of each X and Y variable.
void Interraters1Click();
// MRESPONSE CROSSTAB (code 46): one page per X group (or variable) and Y
// group (or variable), every X member paired with every Y member.
void MultContingency1Click();
// MRESPONSE INTERRATERS (code 47): the same as agreement tables.
void MultInterRaters1Click();
