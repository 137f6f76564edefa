/*
 * Keeps newest-first path lists in the settings file, reading the stored list afresh on each call
 * instead of caching it.
 */
#include "core/file_history.h"

#include "core/settings_text.h"
#include "core/startup_state.h"

QStringList FileHistoryEntries(const QString &section)
{
    QStringList list;
    if (MainIni)
        LoadMruList(section, list);
    return list;
}

void AddToFileHistory(const QString &section, const QString &file)
{
    if (!MainIni || file.isEmpty())
        return;
    QStringList list = FileHistoryEntries(section);
    // Removing the path first lets a reopened file move to the top without growing the list.
    list.removeAll(file);
    list.prepend(file);
    while (list.size() > kFileHistorySize)
        list.removeLast();
    SaveMruList(section, list);
}

QString ResolveHistoryEntry(const QString &section, const QString &text)
{
    // Matches a case-sensitive substring, so the first entry in stored order wins.
    for (const QString &entry : FileHistoryEntries(section))
        if (entry.contains(text))
            return entry;
    return text;
}
