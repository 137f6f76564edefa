/*
 * Turns a text file of scores per case into variables of the open data file. Parsing works on
 * bytes in memory and yields either an error or complete lists of names, record numbers and
 * values. Only then is the table closed, restructured on disk and reopened, and the values are
 * written record by record. The order of the names ties the two halves together: it fixes both the
 * field list and the place of each value in one flat array.
 */
#include "data/factor_scores.h"

#include "core/file_helpers.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/restructure.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The comma is let through on purpose: wordValue then refuses "1,5", where dropping the comma
// would silently read 15.
bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.' || c == 'E' || c == 'e' || c == '+';
}

// Expects a name already in upper case, since a lower-case letter fails the test. Names have 1 to
// 10 characters, start with a letter and may not be a key field's name.
bool validScoreName(const QString &name)
{
    if (name.isEmpty() || name.size() > 10 || name[0] < QLatin1Char('A') || name[0] > QLatin1Char('Z'))
        return false;
    for (QChar c : name)
        if (!(c.isDigit() || c == QLatin1Char('_') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return !IsKeyFieldName(name);
}

// The lines of a byte text, any of CR LF, LF and CR ending one.
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_text(text) {}
    bool next(std::string_view &line)
    {
        if (m_pos >= m_text.size())
            return false;
        std::size_t end = m_pos;
        while (end < m_text.size() && m_text[end] != '\r' && m_text[end] != '\n')
            ++end;
        line = m_text.substr(m_pos, end - m_pos);
        // Steps over the CR of a CR LF pair, so that the pair ends one line and does not add an
        // empty one that would shift the line numbers.
        if (end < m_text.size() && m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n')
            ++end;
        // May pass the end of the text when the last line has no terminator; the >= test at the
        // top covers that. A terminator at the very end starts no further line.
        m_pos = end + 1;
        ++m_number;
        return true;
    }
    // Number of the line last returned, from 1; it stays there once next() has failed, so an error
    // at the end of the file names the last line.
    qsizetype number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    qsizetype m_number = 0;
};

// The next blank-separated word of a line from pos, empty at its end.
std::string_view nextWord(std::string_view line, std::size_t &pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos]))
        ++pos;
    return line.substr(start, pos - start);
}

// A word as a number: only the characters a number is written with count
// (a program's stray "*" or quote is no part of it); "." is the decimal point.
bool wordValue(std::string_view word, double &value)
{
    // "1.5*" becomes "1.5" and is accepted. "nan" keeps no character at all and is refused as
    // empty.
    std::string digits;
    digits.reserve(word.size());
    for (char c : word)
        if (isNumberChar(c))
            digits += c;
    if (digits.empty() || digits.find(',') != std::string::npos)
        return false;
    const char *first = digits.data();
    // from_chars takes a leading minus but no plus, so the plus is skipped by hand.
    if (*first == '+')
        ++first;
    const char *last = digits.data() + digits.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole word must be used up: "1-2" stops at the minus and is refused. A value outside the
    // range of a double fails through ec.
    return ec == std::errc() && end == last;
}

QString wordText(std::string_view word)
{
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).left(30);
}

} // namespace

FactorScoreFile ParseFactorScores(const QByteArray &bytes, const QString &fileName, std::uint32_t recordCount,
                                  const VariableInfoList &variables)
{
    FactorScoreFile file;
    // Empties the lists before returning, so a caller never gets part of a file together with an
    // error.
    const auto fail = [&file, &fileName](qsizetype line, const QString &reason) {
        file.error = QStringLiteral("%1, line %2: %3").arg(fileName).arg(line).arg(reason);
        file.names.clear();
        file.records.clear();
        file.values.clear();
        return file;
    };
    LineReader lines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::string_view line;
    if (!lines.next(line))
        return fail(1, QStringLiteral("the number of scores is missing"));
    // line 1: the part after the first blank is the count
    const QString header = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())).trimmed();
    // Only a space separates the word from the count. "SCORES 3" gives 3; without a space ok stays
    // false and the file is refused.
    const qsizetype blank = header.indexOf(QLatin1Char(' '));
    bool ok = false;
    const int n = blank < 0 ? 0 : header.mid(blank + 1).trimmed().toInt(&ok);
    if (!ok || n < 1)
        return fail(1, QStringLiteral("\"%1\" does not give a number of scores from 1 on").arg(header.left(30)));

    if (!lines.next(line))
        return fail(2, QStringLiteral("the names of the scores are missing"));
    std::size_t pos = 0;
    int added = 0;
    std::set<QString> seen;
    // Exactly n names are taken; further words on this line are not looked at.
    for (int k = 0; k < n; ++k) {
        const std::string_view word = nextWord(line, pos);
        if (word.empty())
            return fail(2, QStringLiteral("%1 names expected, %2 found").arg(n).arg(k));
        const QString name = QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())).toUpper();
        if (!validScoreName(name))
            return fail(2, QStringLiteral("\"%1\" is not a valid variable name").arg(name.left(30)));
        // Compared after upper-casing, so "Fac1" and "FAC1" count as the same name.
        if (!seen.insert(name).second)
            return fail(2, QStringLiteral("\"%1\" appears more than once").arg(name));
        // A name that already exists will be replaced and takes no extra place. With 3 names of
        // which 1 exists, added ends at 2.
        if (VariableIndexNoCase(variables, name) < 0)
            ++added;
        file.names << name;
    }
    if (variables.count() + added > kMaxVariables)
        return fail(2, GetIntlString(625));

    const std::size_t width = static_cast<std::size_t>(n);
    while (lines.next(line)) {
        pos = 0;
        std::string_view word = nextWord(line, pos);
        if (word.empty())
            continue;  // a blank line holds no case
        const qsizetype number = lines.number();
        double recno = 0;
        // The range tests must come before the cast, because converting a double that does not fit
        // the integer type is undefined. The last test refuses fractions: 2.5 casts to 2 and
        // differs.
        if (!wordValue(word, recno) || recno < 1 || recno > recordCount || recno != static_cast<std::uint32_t>(recno))
            return fail(number, QStringLiteral("\"%1\" is not a record number from 1 to %2")
                                    .arg(wordText(word))
                                    .arg(recordCount));
        file.records.push_back(static_cast<std::uint32_t>(recno));
        // The numbers of a case may go on over the next lines.
        for (std::size_t k = 0; k < width; ++k) {
            word = nextWord(line, pos);
            // Blank lines inside a case are passed over as well, and pos restarts with each line.
            // With n = 3, "7 0.1 0.2" followed by "0.3" is one case for record 7.
            while (word.empty()) {
                if (!lines.next(line))
                    return fail(lines.number(), QStringLiteral("%1 numbers expected after record %2, %3 found")
                                                     .arg(n)
                                                     .arg(file.records.back())
                                                     .arg(k));
                pos = 0;
                word = nextWord(line, pos);
            }
            double value = 0;
            if (!wordValue(word, value))
                return fail(lines.number(), QStringLiteral("\"%1\" is not a number").arg(wordText(word)));
            file.values.push_back(value);
        }
    }
    return file;
}

// A file that cannot be opened returns false without a message; the later failures show one.
bool GetFactorScore(const QString &Filename)
{
    QFile in(Filename);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    SetProgressTask(GetIntlString(620));

    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        ShowErrorMessage(GetIntlString(6));
        return false;
    }
    const FactorScoreFile file =
        ParseFactorScores(bytes, QFileInfo(Filename).fileName(), data.Table1.physicalCount(), VarInfoList);
    if (!file.error.isEmpty()) {
        ShowErrorMessage(file.error);
        return false;
    }

    const ScopedBusyIndicator busy;
    // The earlier value is put back at the end, so a bulk update already running around this call
    // stays active.
    const bool bulk = BulkUpdateActive;
    BulkUpdateActive = true;
    StopRequested = false;
    bool stored = false;
    try {
        QStringList existing, items;
        for (const QString &name : file.names) {
            if (VariableIndexNoCase(VarInfoList, name) >= 0)
                existing << name;
            items << name + QStringLiteral("\tB\t8\t2");
        }
        // The restructuring steps work on the file by its name, so the table and its indexes are
        // closed first. Old variables are dropped before the new ones are added, or the names
        // would clash.
        CloseTableIndexes(data.Table1);
        data.Table1.close();
        if (!existing.isEmpty())
            DeleteVariableFields(DataFileName, existing);
        AddVariableFields(DataFileName, items);
        // Thrown rather than returned, so that the shared error handling and the reset of
        // BulkUpdateActive still run.
        if (!data.ReOpenDataFile())
            throw std::runtime_error(GetIntlString(6).toStdString());

        xbase::Table &table = data.Table1;
        std::vector<int> fields;
        // Looked up only after reopening, because the restructuring changes field positions.
        // fields[k] belongs to the k-th name and so to the k-th value of each case.
        for (const QString &name : file.names)
            fields.push_back(table.fieldIndex(name.toStdString()));
        const std::size_t n = fields.size();
        auto lastShown = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < file.records.size(); ++i) {
            table.goToRecno(file.records[i]);
            table.edit();
            // Values lie case after case: with n = 3, the second case (i = 1) starts at index 3
            // and its last value is at 5. A record listed twice is filled twice, and the later
            // line wins.
            for (std::size_t k = 0; k < n; ++k)
                StoreNumber(table, fields[k], file.values[i * n + k]);
            table.post();
            // Reads the clock only once in 1024 cases, and refreshes the count no more often than
            // every half second.
            if ((i & 1023) == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastShown >= std::chrono::milliseconds(500)) {
                    lastShown = now;
                    ShowCaseCount(static_cast<std::int64_t>(i + 1));
                }
            }
        }
        table.first();
        MarkDataModified();
        stored = true;
    } catch (const std::exception &e) {
        // A failure during the restructuring can leave the table closed, so it is reopened before
        // the error is shown.
        if (!data.isOpen() && !DataFileName.isEmpty())
            data.ReOpenDataFile();
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    BulkUpdateActive = bulk;
    return stored;
}
