/*
 * Catches a std::exception at event dispatch and routes its text to one process-wide reporter, or
 * to standard error while that reporter is empty.
 */
#include "app/application.h"

#include <cstdio>
#include <exception>

namespace {

TolvaraApplication::ErrorReporter &reporter()
{
    // Built on first use, so it exists whichever caller comes first, even before the application
    // object.
    static TolvaraApplication::ErrorReporter r;
    return r;
}

} // namespace

TolvaraApplication::TolvaraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TolvaraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    }
    return false;
}

void TolvaraApplication::setErrorReporter(ErrorReporter r)
{
    reporter() = std::move(r);
}

void TolvaraApplication::reportError(const QString &text)
{
    if (reporter()) {
        reporter()(text);
        return;
    }
    std::fprintf(stderr, "Tolvara: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
