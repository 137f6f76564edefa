#pragma once
// The start-up state every part of the program shares: its folders, the one
// settings-file object, the font read from the settings and the text mode of
// the open project.
//
// main() calls InitialiseStartupState() first and FinaliseStartupState() last
// (no static constructors). Both folders it needs from outside are
// parameters, so tests can point them at temporary folders; the user's own
// folders come from HOME and the XDG variables (see platform/folders.h).
//
// Folder variables end with "/".
#include <QString>
#include <QStringList>

class IniFile;
class QFont;

extern QString ExeFolder;             // folder of the executable
extern QString WindowsFolder;         // system settings folder ("/etc/"): installers' INS files
extern QString AppDataFolder;         // roaming application data, no trailing "/"; empty when unknown
extern QString CommonAppMakerFolder;  // common application data + "Kernwick/"
extern QString SharedMakerFolder;     // parent of common documents + "Kernwick/"
extern QString PlacemarksFolder;      // SharedMakerFolder + "Placemarks/"
extern QString ScratchText;           // at start the old placemarks folder; later a scratch text
extern QString UserWorkFolder;        // hand-off files of external programs, script and import work files
extern QString TempFolder;            // UserWorkFolder + "TolvaraTmp/": a second project being built
extern QString ProjectWorkFolder;     // UserWorkFolder + "Tolvara/": members of the open packed project
extern QString IniFolder;             // holds TOLVA32.INI and MENU.DEF
extern QString IniFileName;           // IniFolder + "TOLVA32.INI"
extern bool IniCopiedAtStart;         // the settings file came from the program folder at this start
extern QString AdsDateFormat;         // the locale's short date format in table-engine letters
extern bool LegacyAnsiMode;           // a legacy project is open: texts are Windows-1252
extern IniFile *MainIni;              // the settings file
extern QFont *IniFont;                // filled by ReadFontSetting

extern QString DataFileName;          // the data table that is open; empty when none
extern QString CaseLabelVar;
extern QStringList AnalysisVarNames;
extern QStringList ScriptOptions;

// The per-user data folder chosen at start, with a trailing "/".
QString UserDataFolder();

// Sets up everything above. programFolder is the executable's folder and
// windowsFolder the system folder where an installed default TOLVA32.INI may
// live ("/etc/" for the real program). Calling it again first finalises.
// No folder error stops it: what cannot be created stays missing, and the
// settings file then reads as empty.
void InitialiseStartupState(const QString &programFolder, const QString &windowsFolder);

// Frees the settings object and the font, removes the two project work folders
// when they are empty (and a private temporary user folder when it is empty
// too), and clears the texts.
void FinaliseStartupState();

bool IsStartupStateInitialised();

// Copies every file of source into target (overwriting), deletes each copied
// source file and then the source folder. Any error ends it quietly.
void MoveFolderFiles(const QString &source, const QString &target);
