#pragma once
// The application object. Its notify() is the application-wide error
// handler: a std::exception that escapes an event handler ends only that
// event, and its text is shown through the error reporter.
#include <QApplication>

#include <functional>

class TolvaraApplication : public QApplication
{
    Q_OBJECT
public:
    TolvaraApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    using ErrorReporter = std::function<void(const QString &text)>;
    // Where escaped errors go; by default standard error. The message-box
    // service installs its own. An empty function restores the default.
    static void setErrorReporter(ErrorReporter reporter);
    static void reportError(const QString &text);
};
