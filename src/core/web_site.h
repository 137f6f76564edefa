#pragma once
// The maker's web site that the Help menu and the About box open, and the
// source the web-update dialog asks for a newer program.
#include <QString>
#include <QUrl>

#include <functional>

// The site in [OPTIONS] "WebSite" followed by the first line of "info.lnk"
// (ReadInfoLink). Empty when no site is set or the result is no http or
// https address: the link opens nothing else (no file, no script).
QUrl WebSiteAddress();
// The same from given parts.
QUrl ComposeWebSiteAddress(const QString &site, const QString &infoLink);
// Opens WebSiteAddress() in the desktop's browser through WebSiteOpener;
// false when there is no address.
bool OpenWebSite();
// Unset: QDesktopServices::openUrl (tests replace it).
extern std::function<bool(const QUrl &)> WebSiteOpener;

// What an update source reports to the web-update dialog.
struct WebUpdateEvents
{
    // A file's progress: its name, size and position.
    std::function<void(const QString &file, qint64 size, qint64 position)> fileProgress;
    // A status text and its kind: 2 the update stopped, 3 finished, 4 no
    // newer version.
    std::function<void(const QString &text, int kind)> status;
    // Asked before going on: true stops the update.
    std::function<bool()> cancelRequested;
    // The update ended with the new version in place.
    std::function<void()> success;
};

// Where an update could come from.
class WebUpdateSource
{
public:
    virtual ~WebUpdateSource() = default;
    virtual void run(const WebUpdateEvents &events) = 0;
};

// The program's own source: a Linux installation is updated through its
// package manager, so nothing is downloaded or installed; it reports kind 2
// with "This copy of Tolvara is updated through its installation package".
class PackageManagedUpdateSource : public WebUpdateSource
{
public:
    void run(const WebUpdateEvents &events) override;
};
