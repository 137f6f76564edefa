#pragma once
// Scores an outside analysis program saved for each case (factor scores,
// cluster memberships) read back as variables of the open data file.
//
// The file: line 1 a word, a blank and the number n of scores; line 2 the
// n variable names separated by blanks; then per case its record number
// and n numbers, separated by blanks, tabs or line ends (what follows the
// n-th number on its line is skipped).
//
// The whole file is read and checked before the data file is touched, so
// that a file a program left half-written or garbled changes nothing:
// variables of the same names are replaced only once every line is known
// to be sound.
#include "data/variable_info.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct FactorScoreFile
{
    QString error;                    // "<file>, line <n>: <reason>"; empty when sound
    QStringList names;                // upper-cased, in file order
    std::vector<std::uint32_t> records;  // record number of each case line
    std::vector<double> values;       // names.size() values per case line
};

// Reads and checks the file's bytes: n from 1 on, the variable limit (the
// variables of the file that already exist are replaced, not added), valid
// and distinct names, record numbers from 1 to recordCount and n numbers
// per case. fileName names the file in the messages.
FactorScoreFile ParseFactorScores(const QByteArray &bytes, const QString &fileName, std::uint32_t recordCount,
                                  const VariableInfoList &variables);

// Reads the file into the open data file: the variables of its names
// dropped in one restructure, added again as doubles ("B", size 8, 2
// decimals) at the end in another, then every listed case filled; cases
// not listed stay empty. Nothing happens when the file does not exist. A
// file that fails the checks is shown as an error and changes nothing.
// True when the scores were stored.
bool GetFactorScore(const QString &Filename);
