#pragma once
// The four file histories of the main window ("DATA FILES", "NOTEBOOK
// FILES", "SCRIPT FILES", "CHART FILES"): at most ten full paths, newest
// first, kept in the settings file (keys "1" to "10") and written at once
// whenever a file joins, so the file is the one store every window shares.
#include <QString>
#include <QStringList>

inline constexpr int kFileHistorySize = 10;

inline const QString kDataFilesHistory = QStringLiteral("DATA FILES");
inline const QString kNotebookFilesHistory = QStringLiteral("NOTEBOOK FILES");
inline const QString kScriptFilesHistory = QStringLiteral("SCRIPT FILES");
inline const QString kChartFilesHistory = QStringLiteral("CHART FILES");

// The stored entries (existing files only, each once).
QStringList FileHistoryEntries(const QString &section);
// Puts file first (once) and writes the section. Nothing without a settings
// file.
void AddToFileHistory(const QString &section, const QString &file);
// The stored path a history item stands for: the first entry that contains
// the item's text, else the text itself.
QString ResolveHistoryEntry(const QString &section, const QString &text);
