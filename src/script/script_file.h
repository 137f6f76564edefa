#pragma once
// Script files.
//
// A script (.SCR) is text. It is written in UTF-8 with a byte-order mark,
// every line ended by CR LF, through a temporary file renamed into place;
// the file it replaces is kept as "<name>.BAK" (the whole name with ".BAK"
// added, so a script never takes the backup of a notebook of the same
// name). Reading accepts what this program and older ones wrote: a
// byte-order mark or valid UTF-8 is UTF-8, anything else Windows-1252; LF
// or CR LF ends a line.
//
// A protected script (.SCZ) is a ZIP archive holding one entry
// "SCRIPT.SCR" (the .SCR bytes), encrypted with the program's script
// password (section "PREFERENCES", key "ScriptArchivePassword"). New ones
// use AES-256; old ones with traditional encryption are read. The entry is
// read and written in memory only: the clear text never touches the disk.
// This hides a script from casual reading; it is not a secret, since every
// copy of the program holds the same password.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The name of the entry of a protected script.
inline constexpr char kProtectedScriptEntry[] = "SCRIPT.SCR";

// The extension is ".scz" in any letter case.
bool IsProtectedScriptName(const QString &fileName);
// The backup name of a script file.
QString ScriptBackupName(const QString &fileName);

// Text to file bytes and back.
QByteArray EncodeScriptLines(const QStringList &lines);
QStringList DecodeScriptLines(const QByteArray &bytes);

// Reads a script, plain or protected by its extension. False with the
// reason in error (for a protected script: wrong password, damaged archive
// or no "SCRIPT.SCR"); lines are then empty.
bool ReadScriptFile(const QString &fileName, QStringList &lines, QString *error);
// Writes a script, plain or protected by its extension. False with the
// reason in error; the old file is then left as it was.
bool WriteScriptFile(const QString &fileName, const QStringList &lines, QString *error);

// The password of protected scripts, as the archive's bytes.
QByteArray ScriptArchivePassword();
