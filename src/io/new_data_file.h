#pragma once
// The writer of new data files that every importer shares: a data table
// named after the target (target + ".dbf", with its ".fpt" when it has
// memos), its structure file (".str") and, when any variable has labels,
// its value-label file (".vlb").
//
//     NewDataFileWriter w(ProjectWorkFolder + "NtrProj");
//     w.create(variables);             // the old file set goes first
//     for each case: w.beginRecord(); w.setNumber(0, x); ...; w.postRecord();
//     w.finish();                      // side files; the writer is done
//
// The table starts with the hidden key "R3C_N0" (text of 12), which every
// record gets from RandomRecordKey like a new case of the data editor;
// variable i is field i + 1. Text fields are of the type TextFieldType
// names; a character a VARCHAR field cannot hold is stored as "?", and
// finish() shows one warning with the count. Errors throw xbase::Error (or
// SideFileError from finish()) with the engine's text; a writer destroyed
// before finish() deletes everything it created, so a failed or stopped
// import leaves nothing under the target name.
#include "data/variable_info.h"
#include "platform/xbase/table.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>
#include <vector>

// RichText: a rich-text field ("T") holding an RTF document; Blob: a
// binary memo ("T") that holds plain text.
enum class NewFieldKind { Integer, Double, Date, DateTime, Text, Memo, RichText, Logical, Blob };

// One variable of a new data file.
struct NewVariable
{
    QString name;             // a valid field name (see io/variable_names.h)
    NewFieldKind kind = NewFieldKind::Double;
    int width = 1;            // Text: characters (1 to 254)
    int decimals = 0;         // Double: decimals shown (0 to 15)
    QString description;
    QString missing1, missing2, missing3;  // user-missing values, empty = none
    bool range2 = true;       // every value <= missing2 is missing
    bool range3 = true;       // every value >= missing3 is missing
    QStringList valueLabels;  // "value = 'label'" lines
    int alignment = -1;       // 0 left, 1 right, 2 centred; -1 the type's default
    int linkTo = -1;          // index of the variable whose labels it shows, -1 its own
};

class NewDataFileWriter
{
public:
    // targetBase: the target's path without extension.
    explicit NewDataFileWriter(const QString &targetBase);
    ~NewDataFileWriter();
    NewDataFileWriter(const NewDataFileWriter &) = delete;
    NewDataFileWriter &operator=(const NewDataFileWriter &) = delete;

    // Deletes the target's data file set (so that no companion of an
    // earlier import survives) and creates the table.
    void create(std::vector<NewVariable> variables);

    // Appends a record with its key; its fields are NULL until set.
    void beginRecord();
    void setNull(int variable);
    void setNumber(int variable, double value);
    void setDate(int variable, double dayNumber);  // a date-time keeps the fraction
    void setText(int variable, std::string_view utf8);
    void setLogical(int variable, bool value);
    void postRecord();

    // Closes the table and writes the side files.
    void finish();
    // Deletes what this writer created (also the work of a finish() that
    // failed half-way).
    void discard();

    QString tableFileName() const { return m_base + QStringLiteral(".dbf"); }
    const std::vector<NewVariable> &variables() const { return m_variables; }
    // Descriptions, missing values and labels may change until finish()
    // (names and kinds are in the table already).
    std::vector<NewVariable> &variables() { return m_variables; }
    std::uint32_t recordCount() const { return m_records; }
    // Characters stored as "?" so far.
    std::size_t replacedCharacters() const { return m_replaced; }

private:
    QString m_base;
    std::vector<NewVariable> m_variables;
    std::vector<bool> m_ansiText;  // per variable: a VARCHAR field
    xbase::Table m_table;
    bool m_created = false;
    bool m_finished = false;
    std::uint32_t m_records = 0;
    std::size_t m_replaced = 0;
};
