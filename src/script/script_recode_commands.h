#pragma once
// The script commands that recode the open data file and write an
// aggregated copy of it: the data editor's recoding operations without
// their dialogs. Every line those dialogs record replays through them. A
// refusal (rights, a bad rule list or name, the operation's own
// checks) stops the script before anything is written.

// RECODE X (1 = 2) (ELSE = SYSMIS);
void RecodeCommand();
// NUMRECODE S INTO C;
void NumRecodeCommand();
// DUMMY X /PREFIX="D" EFFECT LAST; (the variable ends at a blank or "/")
void DummyCommand();
// RANK X;
void RankCommand();
// AGGREGATE X Y /FILE="agg.kprj" /BREAK="G H" / SUM MEAN STDDEV COUNT MIN
// MAX FIRST LAST; the variables are the statement's list (the chooser).
void AggregateCommand();
