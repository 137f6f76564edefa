#pragma once
// Texts of the filter and the sort order: the checks their dialogs and
// script commands make, the lines that record them, the sort key of a
// column title, and how the texts follow a renamed variable.
//
// Texts are xBase expressions of the table engine. Their literals ('...',
// "..." and [...]) are never searched for names: a variable AGE is named
// by "AGE > 3", not by "NAME = 'AGE'" nor by "WAGE > 3".
#include <QString>

namespace xbase {
class Table;
struct Field;
}

// A filter the engine takes: empty, or a logical expression.
bool IsValidFilterExpression(const xbase::Table &table, const QString &text);
// A sort key the engine takes: empty, or a logical, numeric or text
// expression (dates and the other types are refused).
bool IsValidSortExpression(const xbase::Table &table, const QString &text);

// The text as a recorded line holds it: every "..." literal becomes '...',
// or [...] when it holds an apostrophe, and a '...' literal holding a
// double quote becomes [...], so that the line's own double quotes never
// meet one inside. A literal that fits no other form stays as it is.
QString RecordedExpressionText(const QString &text);
// FILTER "<text>"; after Apply, FILTER ; after Ignore.
QString FilterRecordedLine(const QString &text);
QString FilterIgnoredLine();
// SORT <text>; with " (D)" before the ";" for a descending order, and
// SORT ; after Ignore (or for an empty key).
QString SortRecordedLine(const QString &text, bool ascending);
QString SortIgnoredLine();

// Whether the text names the identifier outside its literals (whole
// identifiers of letters, digits and "_", without regard to case).
bool ExpressionNamesIdentifier(const QString &text, const QString &name);
// The text with every such occurrence of oldName replaced by newName.
QString ReplaceIdentifier(const QString &text, const QString &oldName, const QString &newName);

// The sort key of a column title: the field name; for text fields
// LOWERW(NAME), or LOWERW(SUBSTR(NAME,1,40)) when a value takes more than
// 240 bytes. Empty for memo and binary fields, which cannot be sorted.
QString ColumnSortKey(const xbase::Field &field);
// The key of the corner button: the record order.
inline QString RecordOrderKey()
{
    return QStringLiteral("RECNO()");
}
