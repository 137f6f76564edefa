/*
 * Turns a template into the text that describes one case. GetDesc finds the table fields the
 * template names through TemplateFieldNames, then hands them with the record number to
 * ExpandCaseDescription, which asks a callback for each value. CleanCaseTemplate flattens pasted
 * line breaks and WriteCaseTemplate stores the template in the side file of the table. With a
 * closed table GetDesc returns the template unexpanded.
 */
#include "data/case_description.h"

#include "core/settings_text.h"
#include "data/side_file_text.h"
#include "data/variable_info.h"
#include "platform/ini_file.h"
#include "platform/xbase/table.h"

QStringList CaseDescriptorNames(const xbase::Table &table)
{
    QStringList names{QStringLiteral("CASENUM")};
    if (!table.isOpen())
        return names;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const xbase::Field &f = table.field(i);
        if (f.kind == xbase::FieldKind::Memo || f.kind == xbase::FieldKind::Blob)
            continue;
        const QString name = QString::fromStdString(f.name);
        if (!IsKeyFieldName(name))
            names << name;
    }
    return names;
}

QStringList TemplateFieldNames(const QString &templ, const xbase::Table &table)
{
    QStringList names;
    if (!table.isOpen())
        return names;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const QString name = QString::fromStdString(table.field(i).name);
        // The name is searched together with both braces, so "{AGE2}" in the template does not
        // bring in a field AGE.
        if (templ.contains(QLatin1Char('{') + name + QLatin1Char('}')))
            names << name;
    }
    return names;
}

QString ExpandCaseDescription(const QString &templ, std::uint32_t recno, const QStringList &fields,
                              const CaseValueText &value)
{
    QString out;
    qsizetype pos = 0;
    while (pos < templ.size()) {
        const qsizetype open = templ.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        out += QStringView(templ).mid(pos, open - pos);
        const qsizetype close = templ.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            // A brace that is never closed: the text before it is already in out, so pos stays on
            // the brace and the copy after the loop adds the rest. "A {B" thus comes out
            // unchanged.
            pos = open;
            break;
        }
        const QString name = templ.mid(open + 1, close - open - 1);
        if (name == QLatin1String("CASENUM")) {
            out += QString::number(recno);
            pos = close + 1;
        } else if (fields.contains(name)) {
            out += value ? value(name) : QString();
            pos = close + 1;
        } else {
            // Not a marker: keep the brace and look again after it, so
            // "{{AGE}" still finds "{AGE}".
            out += QLatin1Char('{');
            pos = open + 1;
        }
    }
    out += QStringView(templ).mid(pos);
    return out;
}

QString GetDesc(const QString &templ, const xbase::Table &table, const CaseValueText &value)
{
    if (!table.isOpen())
        return templ;
    // Without a current record the number is 0, and "{CASENUM}" shows as 0.
    const std::uint32_t recno = table.eof() || table.bof() ? 0 : table.recno();
    const CaseValueText raw = [&table](const QString &name) {
        const int field = table.fieldIndex(name.toStdString());
        return field < 0 ? QString() : QString::fromStdString(table.getText(field));
    };
    return ExpandCaseDescription(templ, recno, TemplateFieldNames(templ, table), value ? value : raw);
}

QString CleanCaseTemplate(QString templ)
{
    // The pair must go first: replaced one by one, CR LF would leave two blanks instead of one.
    templ.replace(QLatin1String("\r\n"), QLatin1String(" "));
    templ.replace(QLatin1Char('\r'), QLatin1Char(' '));
    templ.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return templ;
}

void WriteCaseTemplate(const QString &tableName, const QString &templ)
{
    IniFile ini(SideFilePath(tableName, QStringLiteral("wpj")));
    IniWriteText(ini, QStringLiteral("OPTIONS"), QStringLiteral("Description"), templ);
}
