#pragma once
// Where the program keeps its files on Linux.
//
// The program was designed around the shell folders of its original platform;
// each of them has a fixed Linux counterpart here:
//   roaming application data  $XDG_CONFIG_HOME, else ~/.config
//   local application data    $XDG_DATA_HOME, else ~/.local/share
//   common application data   first entry of $XDG_DATA_DIRS, else /usr/local/share
//   common documents          "Documents" beside the common application data
//   personal documents        ~/Documents (the XDG user folder when set)
//   desktop                   ~/Desktop (the XDG user folder when set)
//   system folder             /etc/
//   temporary folder          a private 0700 folder made with mkdtemp
//
// A variable that is unset, empty or not an absolute path counts as missing,
// and so does HOME: no path is ever built relative to the current folder or to
// "/". Paths use "/"; the functions that return a "path" give it without a
// trailing "/", the ones that return a "folder" with one.
#include <QString>

enum class ShellFolder {
    AppData,          // roaming application data
    LocalAppData,     // local application data
    CommonAppData,    // common application data
    CommonDocuments,  // common documents
    Personal,         // the user's documents
    Desktop,          // the user's desktop
};

// Path of a shell folder without a trailing "/", empty when it cannot be told.
QString GetShellFolderPath(ShellFolder folder);

QString GetAppDataPath();
QString GetLocalAppDataPath();
QString GetCommonAppDataPath();
QString GetPersonalFolderPath();
QString GetDesktopPath();
// The common documents path up to, not including, its last "/": the parent
// folder under which the shared maker folder lives.
QString GetCommonDocumentsPath();

// The system folder, "/etc/".
QString GetWindowsFolder();

// Makes a new private (0700) folder under $TMPDIR, else /tmp, and returns it
// with a trailing "/"; empty when even that fails. Never a fixed name: another
// user could plant links at a predictable path.
QString MakePrivateTempFolder();

// Creates a folder and its missing parents. The last component gets the given
// permission bits (octal, as for mkdir) when it is created here.
bool CreateFolderPath(const QString &path, unsigned mode = 0777);

// Picks the per-user data folder: the first of local application data, common
// application data and common documents that exists, plus "Kernwick/". The
// local application-data folder is created (0700) first when missing. The
// folder is kept when it can be created and a test file can be created in it;
// otherwise a private temporary folder is used. Returns the folder with a
// trailing "/". *usedFallback tells whether the temporary folder was taken.
QString ChooseUserDataFolder(bool *usedFallback = nullptr);
