#pragma once
// The progress window of a long import: "Importing data" with the bar and
// Stop, shown again when the bar moves by a whole percent or 0.2 s passed
// (each showing processes pending events, so Stop is seen), hidden when the
// import ends. Also the one error message of a failed import.
#include <QString>

#include <chrono>

// "Cannot import <file>: <reason>", the file named without its folder: the
// one message of an import that failed.
QString ImportErrorText(const QString &sourceFile, const QString &reason);
void ShowImportError(const QString &sourceFile, const QString &reason);

// Thrown inside an importer when the user stopped it.
struct ImportStopped
{
};

class ImportProgress
{
public:
    // Clears StopRequested: a stop asked before the import began is not
    // meant for it.
    ImportProgress();
    ~ImportProgress();
    ImportProgress(const ImportProgress &) = delete;
    ImportProgress &operator=(const ImportProgress &) = delete;

    // Shows `percent` (0 to 100) when the last showing is old enough; false
    // once the user asked to stop.
    bool update(double percent);

private:
    std::chrono::steady_clock::time_point m_last{};
    int m_percent = -1;
    bool m_shown = false;
};
