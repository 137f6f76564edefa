#pragma once
// The data editor's Import and Export commands, GUI-free: which converter a
// file name calls, decided from the name alone before anything is closed,
// asked or written.
#include <QString>
#include <QStringList>

enum class ImportKind {
    TripleS,        // .sss, .xml
    DelimitedText,  // .csv, .tab, .dat, .tsv, .txt
    Access,         // .mdb, .db
    Workbook,       // .xls, .xlsx
    Spss,           // .sav
    Stata,          // .dta
    NotSupported,   // kinds of the old program that no converter here reads
    Unknown,
};

// By the name's last extension, without regard to case (a folder named
// "exports.xml" does not make "exports.xml/data.csv" Triple-S).
ImportKind ImportKindOf(const QString &fileName);

// The message of a kind that is refused: "Cannot import <file>: this kind
// of file is not supported", or "Unknow file extension"; empty for a kind
// with a converter.
QString ImportRefusal(const QString &fileName, ImportKind kind);

enum class ExportKind { Project, LegacyProject, XBase, Workbook, DelimitedComma, DelimitedTab, Xml, TripleS, Spss, Unknown };

// The export dialog's filter, in order (index 0 is filter 1).
QStringList ExportFilterNames();

// The name the export writes: a name without extension takes the
// extension of the chosen filter (1 to 9), any other stays as chosen.
QString ExportFileName(const QString &fileName, int filterIndex);

// By the extension, without regard to case.
ExportKind ExportKindOf(const QString &fileName);
