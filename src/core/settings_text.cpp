/*
 * Converts settings texts to bytes and back, and builds the recent-file and font values on that
 * pair. Writing goes through EncodeSettingsText, whose encoding depends on LegacyAnsiMode at the
 * moment of the call; reading goes through DecodeSettingsText, which judges by the bytes alone.
 * The recent-file and font helpers reach the shared settings file and font through mainIni and
 * iniFont, so InitialiseStartupState must have run first.
 */
#include "core/settings_text.h"

#include "core/startup_state.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"

#include <QFileInfo>
#include <QFont>

#include <stdexcept>

namespace {

IniFile &mainIni()
{
    if (!MainIni)
        throw std::logic_error("the settings file is not open");
    return *MainIni;
}

QFont &iniFont()
{
    if (!IniFont)
        throw std::logic_error("the start-up state is not initialised");
    return *IniFont;
}

constexpr int kMruKeys = 10;

} // namespace

QString DecodeSettingsText(const QByteArray &bytes)
{
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    // A lone byte E9 is not valid UTF-8, so it falls to Windows-1252 and reads as "é". Plain ASCII
    // gives the same text either way.
    if (codepage::isValidUtf8(view))
        return QString::fromUtf8(bytes);
    return QString::fromStdString(codepage::decode(view, codepage::CodePage::Windows1252));
}

QByteArray EncodeSettingsText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!LegacyAnsiMode)
        return utf8;
    const codepage::Encoded encoded =
        codepage::encode(std::string_view(utf8.constData(), size_t(utf8.size())), codepage::CodePage::Windows1252);
    return QByteArray::fromStdString(encoded.bytes);
}

void IniWriteText(IniFile &ini, const QString &section, const QString &key, const QString &value)
{
    ini.writeBytes(section, key, EncodeSettingsText(value));
}

QString IniReadText(const IniFile &ini, const QString &section, const QString &key, const QString &def)
{
    if (!ini.valueExists(section, key))
        return def;
    return DecodeSettingsText(ini.readBytes(section, key));
}

void SaveListToFile(const QStringList &lines, const QString &fileName)
{
    QByteArray data;
    if (!LegacyAnsiMode)
        data = "\xEF\xBB\xBF";
    for (const QString &line : lines) {
        data += EncodeSettingsText(line);
        data += "\r\n";
    }
    QString error;
    if (!platform::SaveFileSafely(fileName, data, &error))
        throw std::runtime_error(
            QStringLiteral("Unable to write to %1: %2")
                .arg(fileName, error.mid(QStringLiteral("Cannot write %1: ").arg(fileName).size()))
                .toStdString());
}

void SaveMruList(const QString &section, const QStringList &files)
{
    IniFile &ini = mainIni();
    IniFile::Batch batch(ini);
    // All ten keys are emptied first; otherwise a shorter list would leave old names behind in the
    // higher keys.
    for (int k = 1; k <= kMruKeys; ++k)
        IniWriteText(ini, section, QString::number(k), QString());
    int k = 0;
    // The key number advances only for a non-empty name: "a", "", "b" goes to keys 1 and 2 without
    // a gap.
    for (const QString &file : files)
        if (!file.isEmpty())
            IniWriteText(ini, section, QString::number(++k), file);
    batch.commit();
}

void LoadMruList(const QString &section, QStringList &list)
{
    IniFile &ini = mainIni();
    list.clear();
    for (int k = 1; k <= kMruKeys; ++k) {
        const QString file = IniReadText(ini, section, QString::number(k));
        // A duplicate keeps its first place. Names that fail the tests are left out of the list
        // only; the stored keys are not changed.
        if (!file.isEmpty() && !list.contains(file) && QFileInfo::exists(file))
            list.push_back(file);
    }
}

void SaveFontSetting(const QString &section, const QString &key, const QFont &font)
{
    int points = font.pointSize();
    if (points <= 0)
        points = qRound(font.pointSizeF());
    // A font set in pixels reports no point size, so it is converted at 96 dots per inch: 16
    // pixels give 12 points.
    if (points <= 0 && font.pixelSize() > 0)
        points = qRound(font.pixelSize() * 72.0 / 96.0);
    QString value = font.family() + QLatin1Char(',') + QString::number(points) + QLatin1Char(',');
    if (font.bold())
        value += QLatin1String(" Bold");
    if (font.italic())
        value += QLatin1String(" Italic");
    IniWriteText(mainIni(), section, key, value);
}

QString ReadFontSetting(const QString &section, const QString &key, const QFont &defaultFont)
{
    QFont &font = iniFont();
    const QString value = IniReadText(mainIni(), section, key);
    const auto firstComma = value.indexOf(QLatin1Char(','));
    bool ok = false;
    int size = 0;
    QString name, rest;
    // A value that starts with a comma has no name and ends in the default font. For "Arial,10,
    // Bold Italic" the commas are at 5 and 8, the size text is "10" and the rest is " Bold
    // Italic".
    if (firstComma > 0) {
        name = value.left(firstComma);
        const auto secondComma = value.indexOf(QLatin1Char(','), firstComma + 1);
        const QString sizeText =
            secondComma < 0 ? value.mid(firstComma + 1) : value.mid(firstComma + 1, secondComma - firstComma - 1);
        size = sizeText.trimmed().toInt(&ok);
        if (secondComma >= 0)
            rest = value.mid(secondComma + 1);
    }
    if (name.trimmed().isEmpty() || !ok || size <= 0) {
        font = defaultFont;
        return font.family();
    }
    // Only these four properties are set; the other properties of the shared font stay as they
    // were.
    font.setFamily(name);
    font.setPointSize(size);
    font.setBold(rest.contains(QLatin1String("Bold")));
    font.setItalic(rest.contains(QLatin1String("Italic")));
    return font.family();
}
