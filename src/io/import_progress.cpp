/*
 * Shows an import's progress and passes on the user's wish to stop through the shared
 * StopRequested flag. The constructor clears the flag, update() refreshes the window when due and
 * reports the flag, and the destructor hides a window that was shown.
 */
#include "io/import_progress.h"

#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shared_flags.h"

#include <QFileInfo>

namespace {

constexpr std::chrono::milliseconds kInterval(200);

} // namespace

QString ImportErrorText(const QString &sourceFile, const QString &reason)
{
    return QStringLiteral("Cannot import ") + QFileInfo(sourceFile).fileName() + QStringLiteral(": ") + reason;
}

void ShowImportError(const QString &sourceFile, const QString &reason)
{
    ShowErrorMessage(ImportErrorText(sourceFile, reason));
}

ImportProgress::ImportProgress()
{
    StopRequested = false;
}

ImportProgress::~ImportProgress()
{
    if (m_shown)
        ShowProgress(QString(), false, 0);
}

bool ImportProgress::update(double percent)
{
    const auto now = std::chrono::steady_clock::now();
    const int whole = static_cast<int>(percent);
    // The first call always shows. After 41.2, a 41.9 within 200 ms is held back, while 42.0 shows
    // at once.
    if (!m_shown || whole != m_percent || now - m_last >= kInterval) {
        m_last = now;
        m_percent = whole;
        m_shown = true;
        ShowProgress(GetIntlString(908), true, percent);
    }
    // Read after the showing, whose event processing may just have set the flag.
    return !StopRequested;
}
