/*
 * Turns the side files of a table into lists of lines and back. A read goes from ReadSideFileLines
 * through DecodeSideFileLines, which picks the decoding from the first bytes; a write goes from
 * WriteSideFile through EncodeSideFileLines to WriteSideFileBytes. A failed read is reported in
 * the returned state, while a failed write throws SideFileError. The path functions derive the
 * side file's name from the table's, and the last functions make a text fit on one line.
 */
#include "data/side_file_text.h"

#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/codepage.h"
#include "platform/safe_write.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace {

// decodeText skips exactly three bytes, the length of this mark.
const char kBom[] = "\xEF\xBB\xBF";

// UTF-8 after a byte-order mark; else as settings texts are read.
QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith(kBom))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return DecodeSettingsText(bytes);
}

} // namespace

SideTextEncoding ProjectSideTextEncoding()
{
    return LegacyAnsiMode ? SideTextEncoding::Ansi : SideTextEncoding::Utf8Bom;
}

SideFileError::SideFileError(const QString &fileName, const QString &message)
    : std::runtime_error(message.toStdString()), m_fileName(fileName)
{
}

QStringList DecodeSideFileLines(const QByteArray &bytes)
{
    const QString text = decodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // For the text a, CR LF, b, LF the loop yields a and b: after the second LF start equals n, so
    // no empty line follows.
    while (start < n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = n;
        qsizetype lineEnd = end;
        // A CR is dropped only in front of an LF; at the end of an unterminated last line it stays
        // in the text.
        if (end < n && lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        lines << text.mid(start, lineEnd - start);
        start = end + 1;
    }
    return lines;
}

SideFileLines ReadSideFileLines(const QString &path)
{
    SideFileLines result;
    QFile f(path);
    if (!QFileInfo::exists(path))
        return result;
    if (!f.open(QIODevice::ReadOnly)) {
        result.state = SideFileLines::State::Unreadable;
        result.error = f.errorString();
        return result;
    }
    const QByteArray bytes = f.readAll();
    // readAll may return part of the file on an error, so the error is checked before decoding and
    // lines stays empty.
    if (f.error() != QFileDevice::NoError) {
        result.state = SideFileLines::State::Unreadable;
        result.error = f.errorString();
        return result;
    }
    result.state = SideFileLines::State::Read;
    result.lines = DecodeSideFileLines(bytes);
    return result;
}

QByteArray EncodeSideFileLines(const QStringList &lines, SideTextEncoding encoding, std::size_t *unencodable)
{
    QByteArray data;
    std::size_t missing = 0;
    if (encoding == SideTextEncoding::Utf8Bom)
        data = kBom;
    for (const QString &line : lines) {
        if (encoding == SideTextEncoding::Utf8Bom) {
            data += line.toUtf8();
        } else {
            const codepage::Encoded encoded = codepage::encode(line.toStdString());
            missing += encoded.unencodable;
            data += QByteArray::fromStdString(encoded.bytes);
        }
        data += "\r\n";
    }
    if (unencodable)
        *unencodable = missing;
    return data;
}

void WriteSideFileBytes(const QString &path, const QByteArray &bytes)
{
    QString error;
    // The error text is expected to begin with "Cannot write", the path and a colon; that many
    // characters are cut off so that the path is not named twice. A change of that wording must be
    // repeated here.
    if (!platform::SaveFileSafely(path, bytes, &error))
        throw SideFileError(path, QStringLiteral("Unable to write to %1: %2")
                                      .arg(path, error.mid(QStringLiteral("Cannot write %1: ").arg(path).size())));
}

std::size_t WriteSideFile(const QString &path, const QStringList &lines, SideTextEncoding encoding)
{
    std::size_t unencodable = 0;
    WriteSideFileBytes(path, EncodeSideFileLines(lines, encoding, &unencodable));
    return unencodable;
}

QString WithExtension(const QString &path, const QString &extension)
{
    // Only the file name is searched, so a dot in a folder name does not count: data.v2.dbf with
    // .str gives data.v2.str, and a name without a dot just gains the extension.
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return info.dir().filePath((dot < 0 ? name : name.left(dot)) + extension);
}

QString SideFilePath(const QString &tableFile, const QString &extension)
{
    return FindFileNoCase(WithExtension(tableFile, QLatin1Char('.') + extension.toLower()));
}

QString DataSideFilePath(const QString &extension)
{
    if (DataFileName.isEmpty())
        throw SideFileError(QString(), QStringLiteral("No data file is open"));
    return SideFilePath(DataFileName, extension);
}

void WarnUnencodableCharacters(const QString &path, std::size_t count)
{
    if (count == 0)
        return;
    ShowErrorMessage(QStringLiteral("%1 character(s) of %2 cannot be stored in the Windows-1252 code page "
                                    "and were written as \"?\".")
                         .arg(count)
                         .arg(QFileInfo(path).fileName()));
}

QString OneLineText(const QString &text)
{
    QString result = text;
    // Characters are replaced one for one, so CR LF becomes two blanks.
    for (QChar &ch : result)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return result;
}

QString EncodeLongDescription(const QString &text)
{
    const QString mark(QChar(0x2020));
    QString result = text;
    // CR LF goes first so that the pair becomes one mark; replacing CR and LF singly first would
    // leave two.
    result.replace(QLatin1String("\r\n"), mark);
    result.replace(QLatin1Char('\r'), mark);
    result.replace(QLatin1Char('\n'), mark);
    result.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return result;
}
