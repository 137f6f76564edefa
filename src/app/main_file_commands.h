#pragma once
// Helpers of the File menu's project commands (app/main_file_commands.cpp).
#include <QString>
#include <QStringList>

class QDate;

// file with its extension replaced by `extension` (".kprj"), or added when
// it has none; an empty extension takes the old one away.
QString ChangeFileExt(const QString &file, const QString &extension);

// The backup archive proposed for a project or table: its path without
// extension, " (", the date as "<month name> <dd>, <yyyy>" in the default
// locale, ").zip".
QString BackupArchiveName(const QString &projectFile, const QDate &date);

// What a backup stores: a packed project's file alone; for a loose table,
// the table and those of its side files (.FPT .SUP .STR .SET .VLB .OPT .WPJ
// .NOTE, found without case) that exist.
QStringList BackupFiles(const QString &dataFile, bool packed);

// Writes the open project into target as a packed project of the given kind
// (its members copied, converted when the kind changes, and packed); the
// open project stays open and unchanged. False with the reason in error.
bool WriteProjectCopy(const QString &target, bool toLegacy, QString &error);
