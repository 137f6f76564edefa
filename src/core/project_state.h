#pragma once
// State of the open project that the data editor, the side database, the
// main window and the import and export paths share. DataFileName and
// LegacyAnsiMode live with the start-up state (core/startup_state.h).
#include <QString>

// The file the user opened or saved: a packed project (".kprj", legacy
// ".kpj") or a loose table. Empty when no data file is open.
extern QString ProjectFileName;
// Lower-case extension of the packed project: ".kprj" or ".kpj".
extern QString ProjectFileExt;
// The type word of new text fields: "NVARCHAR", or "VARCHAR" while a legacy
// project is open.
extern QString TextFieldType;
// The open data file has changes not yet saved.
extern bool DataModified;
// The file's password was given: every access right is granted.
extern bool FullAccess;
// This copy of the program found another one running (set by the main
// window's single-instance guard); it then leaves the work folders alone.
extern bool SecondInstance;

// Switches the text mode of the open project: LegacyAnsiMode, TextFieldType
// and ProjectFileExt together.
void SetProjectTextMode(bool legacy);

// Back to "no file open" (UTF-8 mode, no changes, no full access).
void ResetProjectState();
