#pragma once
// How texts, recent-file lists and fonts are kept in the settings file.
//
// Values are UTF-8 in the settings file. While a legacy project is open
// (LegacyAnsiMode) new texts are written in Windows-1252 instead, as the old
// program did; reading accepts both, whatever the mode: a value that is valid
// UTF-8 is read as UTF-8, anything else as Windows-1252, so a text saved
// while a legacy project was open never reads back garbled.
//
// The recent-file and font helpers work on MainIni and throw std::logic_error
// when the start-up state is not initialised.
#include <QString>
#include <QStringList>

class IniFile;
class QFont;

void IniWriteText(IniFile &ini, const QString &section, const QString &key, const QString &value);
// The stored text, or def when the key is missing.
QString IniReadText(const IniFile &ini, const QString &section, const QString &key, const QString &def = {});

// Raw settings bytes to text (UTF-8 when valid, else Windows-1252), and text
// to bytes in the current mode ("?" for what Windows-1252 cannot hold).
QString DecodeSettingsText(const QByteArray &bytes);
QByteArray EncodeSettingsText(const QString &text);

// Writes the lines, each ended by CR LF: Windows-1252 while LegacyAnsiMode is
// on, else UTF-8 with a byte-order mark. The old file is replaced only by a
// complete new one. Throws std::runtime_error naming the file when it fails.
void SaveListToFile(const QStringList &lines, const QString &fileName);

// Empties keys "1" to "10" of section and writes the non-empty files into
// keys "1", "2", ... in order; one file write.
void SaveMruList(const QString &section, const QStringList &files);
// Keys "1" to "10" in order: non-empty values that name an existing file and
// are not yet in the list.
void LoadMruList(const QString &section, QStringList &list);

// "Name,Size," followed by " Bold" and/or " Italic" ("Arial,10, Bold Italic").
void SaveFontSetting(const QString &section, const QString &key, const QFont &font);
// Reads such a value into IniFont: the name, the point size, and bold and
// italic from the words after the second comma (neither when absent). An
// empty or unreadable value gives IniFont the settings of defaultFont.
// Returns the resulting font name.
QString ReadFontSetting(const QString &section, const QString &key, const QFont &defaultFont);
