#pragma once
// The model of the variable definitions form: the rows the user lists
// (name, kind, description, and for categorical variables their values or
// a link to another variable's labels), the checks a new name must pass,
// the field each row becomes, and the two ways the rows are used:
// the members of a new project, or new variables of the open data file.
#include "data/variable_info.h"

#include <QString>
#include <QStringList>

#include <vector>

// Set by the new-data chooser before it shows the form (a new file);
// cleared by Data > Add Variables... (new variables of the open file).
extern bool CreatingNewFile;

// The kinds of the form's drop-down list, by index. Each row keeps its
// kind as this code, never as the shown text, so a translated list still
// gives the right field.
enum class DefinitionKind { Nominal = 0, Numeric = 1, Date = 2, Boolean = 3, ShortString = 4, Document = 5, Image = 6 };

// The list's texts, by index.
QStringList DefinitionKindTexts();

inline constexpr int kMaxStringLength = 1000;
inline constexpr int kMaxDefinitionDecimals = 16;
// Data files hold at most this many variables.
inline constexpr int kMaxDataFileVariables = 2000;

struct VariableDefinition
{
    QString name;
    DefinitionKind kind = DefinitionKind::Numeric;
    bool isFloat = false;    // Numeric: floating point, else integer
    int decimals = 0;        // Numeric, floating: 0 to 16
    int length = 10;         // Short string: 1 to 1000
    QString description;
    QStringList values;      // Nominal/Ordinal: its own values, in order
    QString linkTo;          // Nominal/Ordinal: the variable whose labels it shares

    // The grid's column 1: "Nominal/Ordinal", "Integer", "Float (3)",
    // "String (20)", "Date", "Boolean", "Document", "Image".
    QString kindText() const;
    // The grid's column 3: "@" and the link, or the values joined by CR LF;
    // the decimals; the length; else empty.
    QString extraData() const;
};

// The field a row becomes: the type word for the field list, its length
// and decimals.
struct DefinitionField
{
    QString type;  // "L", "I", "D", "B", "T", "G", or TextFieldType
    int length = 0;
    int decimals = 0;
};
DefinitionField FieldOfDefinition(const VariableDefinition &row);

// Whether c may be typed at position (from 0) of a name: letters and "_"
// first, then also digits. Backspace, tab and enter are the editor's.
bool NameCharacterAllowed(QChar c, int position);

// The 61 words no variable may be called.
const QStringList &ReservedVariableWords();

// The message that refuses a name, or empty when it may be added: in the
// grid or (existingFields) a field of the open table: "Variable name
// already exists"; "Variable name contains illegal characters"; a reserved
// word: "<NAME> is a reserved word. Please use another name!".
QString CheckDefinitionName(const QString &name, const std::vector<VariableDefinition> &rows,
                            const QStringList &existingFields);

// The value editor's OK: every line trimmed, each distinct non-empty value
// once, in its first place.
QStringList CleanValueLines(const QStringList &lines);
// The labels of "value = 'label'" lines, as the value editor shows another
// variable's values: the text after " = " without its quotes (at most 255
// characters); labels beginning with "*" are left out.
QStringList LabelsOfLines(const QStringList &labelLines);
// Values numbered from 1: "1 = 'b'", "2 = 'a'".
QStringList NumberedLabelLines(const QStringList &values);

// Writes the members of a new data file into `folder` (which is emptied of
// project files first): the table "NtrProj.dbf" with the hidden key
// "R3C_N0" (C, 10) and one field per row, its ".str" with the rows'
// descriptions, decimals and picture and text marks, and its ".vlb" with
// their values and links. `legacy` gives VARCHAR text fields and
// Windows-1252 side files (and switches the program's text mode). The run
// window's counter (ShowCaseCount) shows each row as it is read. Returns
// the error ("Could not create table", CR LF, the reason; or 750 "Too many
// variables"), empty on success. VarInfoList is empty afterwards.
QString WriteNewFileMembers(const std::vector<VariableDefinition> &rows, const QString &folder, bool legacy);

// Adds the rows as new variables of the open data file in one restructure
// (new fields are empty in every case) with their details, and saves the
// dictionary and labels. The table is closed afterwards (the caller
// reopens it). Returns the error, empty on success. Throws
// RestructureError when the engine refuses.
QString AddDefinitionsToOpenFile(const std::vector<VariableDefinition> &rows);
