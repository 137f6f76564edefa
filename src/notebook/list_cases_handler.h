#pragma once
// LIST: the case list of the chosen variables on one notebook page (see
// notebook/analysis_handlers.h for the protocol every handler follows).

// The dialog "List option" (opList: the number of cases, or all), one page
// titled text 129 "LISTING OF DATA"; recorded as LIST with its options.
void List2Click();
