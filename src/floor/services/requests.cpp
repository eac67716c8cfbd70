#include "services/requests.h"

#include "app/addresses.h"
#include "net/transferslot.h"
#include "text/spaces.h"

namespace site {

using hosts::Role;

QString alexaInfoUrl(const QString& site) {
    return hosts::base(Role::AlexaInfo) + QStringLiteral("/siteinfo/") + site;
}

QString googleReferer() {
    return QStringLiteral("Referer: ") + hosts::base(Role::GoogleHk);
}

namespace {

QString requestUrl(const SiteSlot& s, const QString& site) {
    QString pathAndQuery = QString::fromLatin1(s.request);
    pathAndQuery.replace(QLatin1String("{host}"), hosts::host(s.service));
    // The site goes in last and as it stands: nothing in it is replaced.
    const qsizetype at = pathAndQuery.indexOf(QLatin1String("{site}"));
    if (at >= 0) pathAndQuery.replace(at, 6, site);
    return hosts::base(s.service) + pathAndQuery;
}

QString headerBlock(Headers headers) {
    switch (headers) {
    case Headers::None:
        return QString();
    case Headers::Browser:
        return net::browserHeaders();
    case Headers::BrowserAndGoogleHome:
        return net::browserHeaders() + QStringLiteral("\r\n") + googleReferer();
    }
    return QString();
}

} // namespace

QVector<SiteRequest> siteRequests(const QString& site) {
    QVector<SiteRequest> r;
    r.reserve(SiteSlotCount);
    for (const SiteSlot& s : slotTable()) {
        const QString url = requestUrl(s, site);
        r.append({s.slot, url, headerBlock(s.headers),
                  s.detail == Detail::AlexaInfo ? alexaInfoUrl(site) : url});
    }
    return r;
}

QString normalizeAddress(const QString& text) {
    QString s = text::trimSpaces(addresses::withoutControls(text));
    if (s.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) s = s.mid(7);
    return s;
}

} // namespace site
