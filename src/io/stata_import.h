#pragma once
// Import of a Stata file (.dta, releases 113 to 115, 117 and 118) into a new
// data file: target + ".dbf" with its ".str" and, when any variable has
// labels, its ".vlb".
//
//  - Names: the Stata name with a to z in capitals, made a unique field name
//    (FixStataImportName). The description is the variable label, else the
//    Stata name when the field name is not simply that name in capitals.
//  - str# up to 254 bytes: text fields of that width; wider ones and strL:
//    rich-text fields holding the text.
//  - byte, int and long: integers; float and double: doubles. A missing
//    code of any kind leaves the cell empty.
//  - Daily formats (%td, %d) give dates, %tc and %tC date-times, every other
//    %t format a double holding the stored number (weeks, months ...).
//  - Value labels of the lists the file holds go to the ".vlb".
#include <QString>

// Imports the file. A file that is no Stata file of these releases, or a
// damaged one, shows one message; so does an error while the table is
// filled ("Cannot import FILE: REASON"); a stop in the progress window
// shows nothing. On failure nothing is left under the target name. True
// on success.
bool ConvertStataToDataFile(const QString &stataFile, const QString &targetName);
