#pragma once
// The script commands that edit the variables of the open data file:
// VARDEF, VLABELS, DELETE and RENAME. The interpreter has put the named
// variables into the chooser. Each checks every name and value, and the
// access right, before it changes anything; any failure stops the run.
#include <QString>
#include <QStringList>

// VARDEF names / [LABEL "text"] [WIDTH=w] [DECIMAL=d] [MISSING=x]
// [MISSING2=x] [MISSING3=x] [KEY=word or "text"];
void VardefCommand();
// VLABELS names / then one "value = 'label'" per line; '' removes a label.
void VlabelsCommand();
// DELETE names;
void DeleteCommand();
// RENAME old1 old2 / new1 new2;
void RenameCommand();

// The next word of `words` (taken off the front) as a new name: -99 when
// there is none or it is "/", its index when it names a variable, -1 when
// it is a valid new name; an invalid name shows text 808 and gives -99.
int TakeRenameTarget(QStringList &words, QString &name);
