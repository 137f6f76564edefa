#pragma once
// The bridge to the outside item-analysis program: "QUORIX.DAT" written
// from the chosen items and the dialog's recorded options, the run in the
// per-user work folder, its listing "TOLVARA.{" appended to the page and
// the scale totals "SCORES.{" read back into the variable SCORE.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_map>
#include <vector>

// Line 1 of "QUORIX.DAT": a blank, each recorded option followed by a
// blank, then " V25".
QString QuorixOptionLine(const QStringList &recordedOptions);

// The lines of "QUORIX.DAT" after the first: the names and the answer keys
// of the items, tab-separated, then the cell texts of every record of the
// analysis table in its order (no weights, no missing test). A tab, CR or
// LF inside a text is written as a blank, so that the columns hold.
QStringList QuorixDataLines(const std::vector<int> &fields, bool *stopped = nullptr);

// "SCORES.{" read: per line a case's sequence number (1 for the table's
// first record), a tab and its score ("." or "," as decimal point). The
// first line of a number wins. A line without a tab, a number or a score
// makes error "SCORES.{, line <n>: <reason>" and leaves scores empty.
struct ItemScoreFile
{
    QString error;
    std::unordered_map<std::int64_t, double> scores;
};
ItemScoreFile ParseItemScores(const QByteArray &bytes);

// Fills SCORE (a double, "B", size 8, no decimals, added when the data
// file has none) from the file for every record in table order: the score
// of its sequence number, else missing. A file that fails the check is
// shown and changes nothing. The file is deleted afterwards unless
// "/XTEMP". Nothing happens without the file.
bool ReadItemScores(const QString &fileName);

// One run: the stale listing and scores of earlier runs deleted,
// "QUORIX.DAT" written, the program started with no arguments in
// UserWorkFolder; when it cannot start text 742 and nothing is read, else
// the listing is appended to pageLines without its first line and, after
// a run that ended by itself and with save, the scores are read.
void RunQuorix(const QString &program, const QStringList &recordedOptions, bool save, QStringList &pageLines);
