#pragma once
// Editing the cases of the open data set: the one place that decides
// whether a write is allowed, what a typed text may store, what a new case
// starts with, and the table events that keep keys and the modified flag
// right whatever path wrote (grid, memo pane, clipboard, scripts, imports).
//
// Every write function of the data set asks requireRight itself, so a
// caller that forgot to check is still refused and nothing is written.
// The refusal is an AccessRightError; the grid and the panes turn it into
// a beep, menus, dialogs and scripts show its text (a script stops).
#include "data/structure_file.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace xbase {
class Table;
}

// A write the open file's access rights withhold. what() is the text
// shown: "Not allowed by the access rights of this file: " + the right.
class AccessRightError : public std::runtime_error
{
public:
    explicit AccessRightError(DataRight right);
    DataRight right() const { return m_right; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    DataRight m_right;
};

// A text a cell cannot take: what() is text 798 "Illegal value: " + the
// text. The cell keeps its value.
class IllegalCellValue : public std::runtime_error
{
public:
    explicit IllegalCellValue(const QString &text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The caption of a right as the security dialog shows it, without its
// accelerator and trailing blank ("Modify data", "Create new cases").
QString RightCaption(DataRight right);
// Throws AccessRightError unless hasRight(right).
void requireRight(DataRight right);

// The longest memo text the panes store (bytes of UTF-8).
inline constexpr qsizetype kMaxMemoBytes = 20000000;

// Puts the missing value into a field of the current record (in edit
// state): NULL, or where the field cannot hold NULL the code its readers
// take for missing (-214748364 in integers, -1.66e308 in doubles) or an
// empty value.
void StoreMissingValue(xbase::Table &table, int field);

// Empty when `text` may be stored into the field, else text 798 "Illegal
// value: " + text: a non-number in a numeric field ("." and "," both
// read as the decimal point), a non-whole number or one beyond 32 bits in
// an integer field, a text longer than its text field.
QString CellTextRefusal(const xbase::Table &table, int field, const QString &text);

// What the grid's Copy puts into the cell clipboard: the cell's edit
// text, with NULL, -1.66e308 and -214748364 as an empty text.
QString CellClipboardText(const xbase::Table &table, std::uint32_t recno, int field);

// Fills the table's events: a new case gets every double and integer
// cell missing (never 0); a post gives a case without a key (NULL or
// blank "R3C_N0") a new RandomRecordKey; every post and delete marks the
// data modified.
void InstallTableEvents(xbase::Table &table);
