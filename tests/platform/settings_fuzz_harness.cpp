/*
 * Stores the input as a file, because IniFile works on a path, then reads it through and adds and
 * deletes a key.
 */
#include "settings_fuzz_harness.h"

#include "platform/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

void RunSettingsFuzzInput(const std::uint8_t *data, std::size_t size)
{
    // Made once and kept for later inputs; each run overwrites the same file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TOLVA32.INI"));
    {
        // The inner block closes the file, which flushes it before IniFile opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        IniFile ini(path);
        for (const QString &section : ini.readSections())
            for (const QString &key : ini.readSection(section)) {
                ini.readBytes(section, key);
                ini.readInteger(section, key, 0);
            }
        ini.writeBytes(QStringLiteral("FUZZ"), QStringLiteral("Key"), QByteArray("value"));
        ini.deleteKey(QStringLiteral("FUZZ"), QStringLiteral("Key"));
    } catch (const IniError &) {
    }
}
