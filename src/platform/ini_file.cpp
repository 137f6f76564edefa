/*
 * Keeps an INI file in memory as raw lines and parses them afresh for each lookup, so text it does
 * not understand survives a rewrite. Public reads and writes start with refresh(), which reloads
 * when the file's stamp differs from the remembered one. Edits change m_lines and end in
 * changed(), which has flush() write the whole file, or leaves that to endBatch() while a batch is
 * open. After a failed write the object either drops its lines or goes on in memory only,
 * depending on whether a warning callback is set.
 */
#include "platform/ini_file.h"
#include "platform/safe_write.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

char asciiLower(char c)
{
    // Bytes outside A to Z pass unchanged, so UTF-8 sequences compare exactly and the locale plays
    // no part.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// "[name]" (blanks allowed around and inside the brackets).
bool parseSection(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = trimBlanks(line);
    if (!t.startsWith('['))
        return false;
    // The first "]" ends the name and what follows is ignored: "[ Main ] x" gives "Main".
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return false;
    *name = trimBlanks(t.mid(1, close - 1));
    return true;
}

// "key=value"; comment lines and lines without a key are not key lines.
bool parseKey(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    const QByteArray k = trimBlanks(line.left(eq));
    if (k.isEmpty() || k.startsWith(';') || k.startsWith('#') || k.startsWith('['))
        return false;
    *key = k;
    *value = line.mid(eq + 1);
    return true;
}

QByteArray unquote(const QByteArray &raw)
{
    // Blanks go before the quotes are looked at, so quoting is how a value keeps its outer blanks.
    // A lone quote character is shorter than two bytes and stays.
    QByteArray v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool parseInteger(const QByteArray &text, int *out)
{
    bool ok = false;
    qlonglong v = 0;
    // Hexadecimal goes through an unsigned 32-bit parse, so eight full digits fit. Decimal uses
    // the signed parse, which rejects 2147483648.
    if (text.startsWith('$'))
        v = qlonglong(text.mid(1).toUInt(&ok, 16));
    else if (text.startsWith("0x") || text.startsWith("0X"))
        v = qlonglong(text.mid(2).toUInt(&ok, 16));
    else
        v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    *out = int(quint32(v));  // "$FFFFFFFF" reads as -1, as the old profile readers did
    return true;
}

} // namespace

IniError::IniError(const QString &fileName, const QString &message)
    : std::runtime_error(message.toStdString()), m_fileName(fileName)
{
}

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) {}

IniFile::Stamp IniFile::stampOf(const QString &fileName)
{
    Stamp s;
    struct stat st;
    // A file that cannot be examined yields the default stamp. Two such stamps are equal, so a
    // file that stays missing is not loaded again and again.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    // A file replaced by a rename normally has another inode, which shows the change even when
    // size and modification time agree.
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

void IniFile::refresh() const
{
    // Inside a batch, or once the file could not be written, the unwritten
    // changes are the truth.
    if (m_loaded && (m_batchDepth > 0 || m_memoryOnly))
        return;
    if (!m_loaded || !(stampOf(m_fileName) == m_stamp))
        load();
}

void IniFile::load() const
{
    m_lines.clear();
    m_bom = false;
    m_unreadable = false;
    // Set even when the file turns out missing or unreadable: the empty result then stands until
    // the stamp changes.
    m_loaded = true;
    // Taken before the contents are read. If the file changes during the read, the next refresh()
    // finds a different stamp and loads again; a stamp taken afterwards would hide that change.
    m_stamp = stampOf(m_fileName);
    if (!m_stamp.exists)
        return;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    if (data.startsWith(kBom)) {
        m_bom = true;
        data.remove(0, kBom.size());
    }
    if (data.isEmpty())
        return;
    const bool endsWithNewline = data.endsWith('\n');
    const QList<QByteArray> lines = data.split('\n');
    m_lines.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Splitting "a\nb\n" gives "a", "b" and an empty piece. The last is no line, and keeping
        // it would add a blank line with every rewrite.
        if (endsWithNewline && i == lines.size() - 1)
            break;
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.push_back(line);
    }
}

int IniFile::findSection(const QString &section) const
{
    const QByteArray wanted = section.toUtf8();
    QByteArray name;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (parseSection(m_lines[i], &name) && sameName(name, wanted))
            return int(i);
    return -1;
}

// Any header ends the section, even one that repeats its name, so keys under a duplicate header
// are not found.
int IniFile::sectionEnd(int header) const
{
    QByteArray name;
    for (size_t i = size_t(header) + 1; i < m_lines.size(); ++i)
        if (parseSection(m_lines[i], &name))
            return int(i);
    return int(m_lines.size());
}

IniFile::KeyLine IniFile::findKey(int header, const QString &key) const
{
    const QByteArray wanted = trimBlanks(key.toUtf8());
    const int end = sectionEnd(header);
    QByteArray k, v;
    for (int i = header + 1; i < end; ++i)
        if (parseKey(m_lines[size_t(i)], &k, &v) && sameName(k, wanted))
            return {i, v};
    return {};
}

QByteArray IniFile::readBytes(const QString &section, const QString &key, const QByteArray &def) const
{
    refresh();
    const int header = findSection(section);
    if (header < 0)
        return def;
    const KeyLine found = findKey(header, key);
    return found.line < 0 ? def : unquote(found.value);
}

void IniFile::writeBytes(const QString &section, const QString &key, const QByteArray &value)
{
    refresh();
    // A line break inside a value would cut the file's line structure.
    QByteArray clean = value;
    // Each break becomes one space, so a CR LF pair turns into two.
    clean.replace('\r', ' ').replace('\n', ' ');
    const QByteArray line = trimBlanks(key.toUtf8()) + '=' + clean;

    const int header = findSection(section);
    if (header < 0) {
        m_lines.push_back('[' + section.toUtf8() + ']');
        m_lines.push_back(line);
    } else if (const KeyLine found = findKey(header, key); found.line >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and blanks around the
        // old "=" are lost.
        m_lines[size_t(found.line)] = line;
    } else {
        // After the section's last non-blank line, so blank separators stay
        // in front of the next section.
        int at = sectionEnd(header);
        // With the header at 0, a key at 1, a blank at 2 and the next header at 3, the position
        // moves from 3 to 2. The bound keeps it below the header when the section holds nothing
        // but blanks.
        while (at > header + 1 && trimBlanks(m_lines[size_t(at - 1)]).isEmpty())
            --at;
        m_lines.insert(m_lines.begin() + at, line);
    }
    changed();
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    int v = def;
    // A missing key reads as empty bytes, which do not parse, so it gives def just like malformed
    // text.
    return parseInteger(readBytes(section, key), &v) ? v : def;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeBytes(section, key, QByteArray::number(value));
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeBytes(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(const QString &section) const
{
    refresh();
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    refresh();
    const int header = findSection(section);
    return header >= 0 && findKey(header, key).line >= 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    refresh();
    QStringList keys;
    const int header = findSection(section);
    if (header < 0)
        return keys;
    QList<QByteArray> seen;
    QByteArray k, v;
    for (int i = header + 1, end = sectionEnd(header); i < end; ++i) {
        if (!parseKey(m_lines[size_t(i)], &k, &v))
            continue;
        // Names already listed are compared without case, so "Key" and "KEY" give one entry. The
        // scan is linear in the keys seen.
        if (std::none_of(seen.begin(), seen.end(), [&](const QByteArray &s) { return sameName(s, k); })) {
            seen.push_back(k);
            keys.push_back(QString::fromUtf8(k));
        }
    }
    return keys;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList names;
    QList<QByteArray> seen;
    QByteArray name;
    for (const QByteArray &line : m_lines) {
        if (!parseSection(line, &name))
            continue;
        if (std::none_of(seen.begin(), seen.end(), [&](const QByteArray &s) { return sameName(s, name); })) {
            seen.push_back(name);
            names.push_back(QString::fromUtf8(name));
        }
    }
    return names;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    refresh();
    const int header = findSection(section);
    if (header < 0)
        return;
    const KeyLine found = findKey(header, key);
    if (found.line < 0)
        return;
    m_lines.erase(m_lines.begin() + found.line);
    changed();
}

void IniFile::eraseSection(const QString &section)
{
    refresh();
    const int header = findSection(section);
    if (header < 0)
        return;
    // Comments and blank lines up to the next header belong to the section and go with it.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
    changed();
}

void IniFile::changed()
{
    m_dirty = true;
    if (m_batchDepth == 0)
        flush();
}

void IniFile::flush()
{
    // Cleared before the attempt, so a failed write is not repeated by a later endBatch() without
    // a new change.
    m_dirty = false;
    if (m_memoryOnly)
        return;
    auto fail = [this](const QString &reason) {
        const QString message = QStringLiteral("Unable to write to %1: %2").arg(m_fileName, reason);
        // The flag is set before the callback runs, so a write made inside it stays in memory and
        // cannot call it again.
        if (m_onWriteFailure) {
            // The session goes on with what it wrote; the caller warns once.
            m_memoryOnly = true;
            m_onWriteFailure(message);
            return;
        }
        // The next refresh() then loads from disk, even inside a batch.
        m_loaded = false;  // forget what did not reach the disk
        throw IniError(m_fileName, message);
    };
    // m_lines is empty after a failed read, so writing now would replace the real contents with
    // just the new change.
    if (m_unreadable)
        return fail(QStringLiteral("the file cannot be read, so it is left as it is"));

    const QByteArray path = QFile::encodeName(m_fileName);
    const bool existed = QFile::exists(m_fileName);
    // Renaming over a file needs write permission on its folder, not on the file, so a read-only
    // file would be replaced without this test.
    if (existed && ::access(path.constData(), W_OK) != 0)
        return fail(QStringLiteral("the file is read-only"));

    QByteArray data;
    if (m_bom)
        data += kBom;
    for (const QByteArray &line : m_lines) {
        data += line;
        data += "\r\n";
    }
    QString error;
    // The reason is cut out by the length of the prefix, because fail() puts its own text and the
    // file name in front.
    if (!platform::SaveFileSafely(m_fileName, data, &error))
        return fail(error.mid(QStringLiteral("Cannot write %1: ").arg(m_fileName).size()));
    // Remembers the stamp of the file just written, so the next refresh() does not read our own
    // write back.
    m_stamp = stampOf(m_fileName);
}

void IniFile::endBatch(bool reportErrors)
{
    if (m_batchDepth > 0)
        --m_batchDepth;
    // Only the outermost batch writes, and one without changes leaves the file untouched.
    if (m_batchDepth > 0 || !m_dirty)
        return;
    if (reportErrors) {
        flush();
        return;
    }
    try {
        flush();
    } catch (const IniError &) {
        // The operation is already failing with its own error.
    }
}

IniFile::Batch::Batch(IniFile &ini) : m_ini(&ini)
{
    // Must come before the depth is raised: inside a batch refresh() skips the disk once lines are
    // loaded, so the edits would start from stale ones.
    ini.refresh();
    ++ini.m_batchDepth;
}

IniFile::Batch::~Batch()
{
    if (m_ini)
        m_ini->endBatch(false);
}

void IniFile::Batch::commit()
{
    IniFile *ini = m_ini;
    // Cleared before endBatch(), which may throw. The destructor then finds null and does not
    // lower the depth twice; a second commit() does nothing for the same reason.
    m_ini = nullptr;
    if (ini)
        ini->endBatch(true);
}
