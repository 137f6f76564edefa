/*
 * Builds a web address from a stored site and a link suffix and hands it to the replaceable opener
 * or the desktop. An empty QUrl is the one sign of refusal throughout.
 */
#include "core/web_site.h"

#include "core/settings_text.h"
#include "core/startup_state.h"
#include "core/text_format.h"

#include <QDesktopServices>

std::function<bool(const QUrl &)> WebSiteOpener;

QUrl ComposeWebSiteAddress(const QString &site, const QString &infoLink)
{
    if (site.trimmed().isEmpty())
        return {};
    // The parts are joined as plain text, so a slash between them must come from one of them.
    const QUrl url(site.trimmed() + infoLink.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

QUrl WebSiteAddress()
{
    // MainIni is dereferenced below, so a missing one has to end here.
    if (!MainIni)
        return {};
    return ComposeWebSiteAddress(IniReadText(*MainIni, QStringLiteral("OPTIONS"), QStringLiteral("WebSite")),
                                 ReadInfoLink());
}

bool OpenWebSite()
{
    const QUrl url = WebSiteAddress();
    if (url.isEmpty())
        return false;
    return WebSiteOpener ? WebSiteOpener(url) : QDesktopServices::openUrl(url);
}

void PackageManagedUpdateSource::run(const WebUpdateEvents &events)
{
    if (events.status)
        events.status(QStringLiteral("This copy of Tolvara is updated through its installation package"), 2);
}
