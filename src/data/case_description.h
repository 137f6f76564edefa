#pragma once
// The description of a case: a template such as "Case #{CASENUM}" in which
// "{CASENUM}" stands for the record number and "{NAME}" for the value of
// the field NAME. The project keeps the template in key "Description" of
// section "OPTIONS" of its ".wpj".
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace xbase {
class Table;
}

// The markers the form offers: "CASENUM", then the fields of the table that
// are neither memo nor blob, in field order, without the key "R3C_N0".
QStringList CaseDescriptorNames(const xbase::Table &table);

// The fields of the table whose marker occurs in the template, in field
// order (the key field included: a marker typed by hand is honoured).
QStringList TemplateFieldNames(const QString &templ, const xbase::Table &table);

// The text of a field's cell, as the description shows it.
using CaseValueText = std::function<QString(const QString &fieldName)>;

// Expands the template in one pass, left to right: "{CASENUM}" becomes the
// record number, "{NAME}" for a name in `fields` the value text, any other
// brace text stays. Inserted texts are never read as markers again, so a
// cell holding "{AGE}" shows as it is. Markers match exactly (case too).
QString ExpandCaseDescription(const QString &templ, std::uint32_t recno, const QStringList &fields,
                              const CaseValueText &value);

// The description of the table's current record, with the value texts of
// `value` (the raw cell text when it is empty).
QString GetDesc(const QString &templ, const xbase::Table &table, const CaseValueText &value = {});

// A template as the form keeps it: CR and LF of a pasted text become blanks.
QString CleanCaseTemplate(QString templ);

// Writes the template as key "Description" of section "OPTIONS" into the
// ".wpj" of the table `tableName` (the mark and letter case of an existing
// file are kept). Throws IniError when the file cannot be written.
void WriteCaseTemplate(const QString &tableName, const QString &templ);
