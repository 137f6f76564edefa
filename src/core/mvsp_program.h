#pragma once
// Where the outside multivariate program MVSP (MVSPW.EXE) is and the folder
// it works in. The program's path is kept in section "MODULES", key
// "MVSP"; only an absolute path to a runnable file counts, so a program of
// that name in a data or script folder is never started by accident.
#include <QString>

// MVSP reads its work folder from a field of 80 characters.
constexpr int kMvspFolderLimit = 80;

// The program file.
extern QString MvspProgramPath;
// The work folder (UserWorkFolder, ending in "/"), at most 80 characters.
extern QString MvspWorkFolder;

// The settings key's value, else the current path.
void ReloadMvspProgramPath();

// Where MVSP is looked for when the stored path names nothing: beside the
// program folder, <parent of ExeFolder>/MVSP/MVSPW.EXE.
QString DefaultMvspProgramPath();

// Whether MvspProgramPath names a runnable program, after trying the
// default location and then (text 1022 shown, the program's description
// in the status bar) the locate dialog. A program found there or chosen is
// written to the settings file. Sets the work folder too.
bool LocateMvspProgram();

// MvspWorkFolder := UserWorkFolder. Empty on success, else the refusal of
// a path longer than MVSP can read (MvspWorkFolder then unchanged).
QString SetMvspWorkFolder();
