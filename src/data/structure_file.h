#pragma once
// The structure file (".str") of a data table: its access rights, the
// stored form of its password and one line of 18 TAB-separated columns per
// variable:
//   Name, Alignment, ReadOnly, DisplayWidth, Decimal, Missing1, Range2,
//   Missing2, Range3, Missing3, LinkToVar, QuantitativeOrder, KeyValue,
//   Description, Formula, (empty), (empty), LongDesc
// The first line holds seven "0"/"1" flags (ModifyData, CreateVar,
// DeleteVar, CreateRecord, DeleteRecord, ExportData, ModifyStructure)
// followed directly by the stored password form.
//
// Texts are written on one line: a TAB, CR or LF inside a one-line text
// becomes a blank, and the line breaks of LongDesc become "†".
#include "data/side_file_text.h"
#include "data/variable_info.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace xbase {
struct Field;
}

// The seven access rights of a data file and its password. The password is
// kept only in the stored form of ScramblePassword (a salted hash); a form
// this program did not make is kept as it is and matches no password.
struct AccessRights
{
    bool ModifyData = true;
    bool CreateVar = true;
    bool DeleteVar = true;
    bool CreateRecord = true;
    bool DeleteRecord = true;
    bool ExportData = true;
    bool ModifyStructure = true;
    QString Password;  // stored form, empty = no password

    // The seven flags as written in the permissions line, "1111111".
    QString flagsText() const;
    bool operator==(const AccessRights &) const = default;
};

// The rights and password of the open data file (the store behind the
// security dialog).
extern AccessRights DataAccessRights;

enum class DataRight { ModifyData, CreateVar, DeleteVar, CreateRecord, DeleteRecord, ExportData, ModifyStructure };

// Session flags of the open file, never written to the structure file and
// cleared when it closes: the "Open as read-only" choice, and the password
// as typed in this session (kept only so the security dialog can show it).
extern bool ReadOnlySession;
extern QString KnownFilePassword;

// Whether the open file grants a right. A read-only session refuses every
// right that changes the file (all but ExportData), whatever else holds.
// Otherwise FullAccess (the file's password was given), or the right's box;
// the boxes of CreateVar, DeleteVar, CreateRecord, DeleteRecord and
// ModifyStructure count only while ModifyData is checked. Menus and the
// operations themselves ask the same question.
bool hasRight(DataRight right);

// ---- The file format, on explicit data ------------------------------------

// Reads the lines of a structure file into records already made with their
// defaults (names matched exactly; lines of other names skipped) and into
// the rights (reset first: every right on, no password). A LinkToVar that
// names no variable of the list becomes -1.
void ApplyStructureLines(QStringList lines, VariableInfoList &list, AccessRights &rights);

// The lines of a structure file.
QStringList StructureFileLines(const VariableInfoList &list, const AccessRights &rights);

// ---- The open data file ------------------------------------------------------

// Rebuilds VarInfoList from the table's fields (each with the defaults of a
// new variable, decimals 2) and the structure file of DataFileName, and loads
// DataAccessRights from it; a password clears FullAccess. A missing structure
// file is written at once; a file that cannot be read leaves the defaults
// (and is not overwritten) with one warning.
void ReadStructure(const std::vector<xbase::Field> &fields);

// Writes the structure file from VarInfoList and DataAccessRights: the data
// file's, or with Filename the file named like it with ".str". UTF-8 with a
// byte-order mark, or Windows-1252 in LegacyAnsiMode (then a warning names
// the file when characters had to be replaced). Sets DataModified. Throws
// SideFileError when the file cannot be written.
void SaveStructure(const QString &Filename = {});

// ---- The structure editor's fields ----------------------------------------------

// What the structure editor shows of one variable (its controls, without
// widgets): the editor window copies these to and from its controls.
struct NvarEditorFields
{
    QString Missing1, Missing2, Missing3;
    QString KeyValue;
    QString Description;
    QString Formula;
    QString LongDescription;
    bool MisLess2 = true;     // else MisEqual2 is checked
    bool MisMore3 = true;     // else MisEqual3 is checked
    int DisplayWidth = 0;
    bool RecomputeEnabled = false;
    QString EditedName;       // the variable being edited
    QString Caption;          // text 631 "Variable definition: " + the name
    int NbDec = 0;
    int NbDecMax = 0;         // the table field's own decimals
    bool DecimalsVisible = false;  // NbDec and its label: float, currency, BCD only
    bool VarReadOnly = false;
    int Alignment = 0;        // 0 VarLeft, 1 VarRight, 2 VarCenter
    QStringList ValueLabels;  // the editor's label lines
};

// Fills the editor fields from record Index of VarInfoList (a display width
// of 0 becomes 12 in the record first). fieldDecimals is the table field's
// own number of decimals.
void GetNvarStructure(int Index, NvarEditorFields &editor, int fieldDecimals);
// The reverse for record Index. Its own labels are emptied; the editor's
// labels go to its own list, or, for a linked variable, to the list of the
// variable it links to (emptied first). The caller then refreshes the
// grid's display of the variable.
void SaveNvarStructure(int Index, const NvarEditorFields &editor);
