#pragma once
// Packed projects: saving a second project, extracting, emptying the work
// folders, converting between the UTF-8 and the legacy form, and turning a
// loose legacy table into a packed project. Saving the open project is
// DataSet::SaveNpkFile (data/data_set.h). The archive itself is
// data/project_archive.h.
//
// A ".kprj" project holds UTF-8 side files (with a byte-order mark) and
// NVARCHAR text fields; a legacy ".kpj" holds Windows-1252 side files and
// CHAR/VARCHAR text fields. The variable-set file is Windows-1252 in both.
#include <QByteArray>
#include <QString>

#include <cstddef>

// The password of other projects' archives: settings key [PREFERENCES]
// "ProjectArchivePassword", default "R7k463", as Windows-1252 bytes.
QByteArray ProjectArchivePassword();

// "Error extracting data from <archive> in <folder>", CR LF, the reason.
QString ExtractionErrorText(const QString &archive, const QString &folder, const QString &reason);

// Converts the members of a project folder to the legacy form (toLegacy) or
// to the UTF-8 form: re-encodes NtrProj.str, .vlb and .wpj, and turns the
// table's NVARCHAR fields into CHAR (texts passed through Windows-1252) or
// its CHAR and VARCHAR fields into NVARCHAR; "R3C_N0" keeps its type.
// Returns how many characters became "?" (a warning names each file).
// Throws std::exception on errors (the table's own text).
std::size_t ConvertProjectMembers(const QString &folder, bool toLegacy);

// Packs the eight members of a new project found in Location into
// SingleFileName (the extension, without case, ".kprj" makes a UTF-8
// project; any other gives a legacy ".kpj"), then deletes them from
// Location. membersLegacy says which form the members are in; they are
// converted when the target's form differs. An existing archive becomes its
// ".bak". The program's own text mode does not change. False (after showing
// the error) on failure; the members then stay.
bool SaveNewNpkFile(const QString &Location, const QString &SingleFileName, bool membersLegacy);

// Extracts the project members of another project's archive into Path
// (refused when Path still holds project files), reading encrypted members
// with ProjectArchivePassword(). False (after showing the error) on failure;
// Path is then unchanged.
bool ExtractNpk(const QString &Filename, const QString &Path);

// Empties ProjectWorkFolder (MainPath) or TempFolder of project files. Does
// nothing and returns false in a second running copy of the program. True
// when no NtrProj.dbf, .fpt or .sup remains.
bool DeleteNpkTemp(bool MainPath);

// Converts the loose table folder/baseName.dbf with its side files into the
// packed project `target` (built in TempFolder). Fields are copied by name
// with their types; the old missing codes -1.66e308 and -214748364 become
// NULL; picture blobs get "IMG=" in front. False (after showing the error)
// on failure. With `staged`, the new members are not removed but moved
// into a staging folder beside workFolder (see project::StageMembersFrom)
// once the archive was checked against them, and *staged names it; it
// stays empty when that could not be done (the archive is then to be
// extracted). Nothing of the conversion stays in TempFolder.
bool ConvertLegacyProject(const QString &folder, const QString &baseName, const QString &target,
                          const QString &workFolder = {}, QString *staged = nullptr);

// Converts a loose ".dbf" being opened into a ".kprj" beside it, asking
// before an existing one is replaced (No stops the open: false) and offering
// to remove the old files afterwards (only once the new archive was read
// back whole). On success `name` becomes the new project's name; with
// `staged`, its members may already be staged for workFolder as
// ConvertLegacyProject says.
bool AskConvertLegacyProject(QString &name, const QString &workFolder = {}, QString *staged = nullptr);
