#pragma once
// The script lines the recorder writes while this lives: recording is on
// (unless `on` is cleared) and every line is kept, as the script window
// would append it.
#include "core/shell_services.h"

#include <QStringList>

class RecordedLines
{
public:
    RecordedLines()
    {
        ShellHooks.recordingOn = [this] { return on; };
        ShellHooks.addScriptLine = [this](const QString &line) { m_lines += line.split(QLatin1Char('\n')); };
    }
    ~RecordedLines()
    {
        ShellHooks.recordingOn = nullptr;
        ShellHooks.addScriptLine = nullptr;
    }
    RecordedLines(const RecordedLines &) = delete;
    RecordedLines &operator=(const RecordedLines &) = delete;

    QStringList Lines() const { return m_lines; }
    void setLines(const QStringList &lines) { m_lines = lines; }

    bool on = true;

private:
    QStringList m_lines;
};
