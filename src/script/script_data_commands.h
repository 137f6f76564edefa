#pragma once
// The script commands that filter, sort and transform the open data file.
// They are the dialogs' operations without the dialogs: every recorded
// line of the filter, sort and transformation dialogs replays through them.

// FILTER "condition"; FILTER ; or FILTER ""; removes the filter. A
// condition the engine does not take as a logical expression stops the
// script with text 682 "Invalid filtering condition".
void FilterCommand();
// SORT key; SORT key (D); for a descending order; SORT ; switches the sort
// off. A key the engine refuses, or of date type, stops the script with
// text 687 "Invalid sorting expression".
void SortCommand();
// COMPUTE T = formula; and COMPUTE T [=] IF condition THEN a [ELSE b];
// into a numeric target (created when new; a text target stops the script
// with text 696 "Cannot compute into a string variable").
void ComputeCommand();
// XCOMPUTE T = text; and its conditional form, into any target (a new one
// is a text variable of StringVarLength characters).
void XComputeCommand();
