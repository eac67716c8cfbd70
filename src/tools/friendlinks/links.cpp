#include "friendlinks/links.h"

#include "net/hosts.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/figures.h"
#include "services/requests.h"
#include "text/pattern.h"
#include "text/replace.h"
#include "text/spaces.h"

#include <QSet>

namespace friendlinks {

namespace {

// The link pattern is the list's definition: the "." between the two runs
// takes any character, so odd hosts come out as the pattern cuts them.
const Pattern& linkPattern() {
    static const Pattern p(QStringLiteral("<a href=") + QStringLiteral("\"?") +
                           QStringLiteral("http://(\\w*.\\w*[-]?[.\\w*]+)"));
    return p;
}

// The overview asks the same two services about the site itself; one table
// keeps the addresses.
QString overviewUrl(int slot, const QString& host) {
    // As the program's definitions say, a user's engines.json included.
    for (const site::SiteRequest& r : site::siteRequests(*services::Definitions::current(), host))
        if (r.slot == slot) return r.url;
    return {};
}

// Slots of the overview whose requests the checks share.
constexpr int AlexaSlot = 1;
constexpr int BaiduSiteSlot = 4;

} // namespace

QString linkPageText(const QByteArray& body) {
    bool wasGbk = false;
    QString text = net::pageText(body, true, &wasGbk);
    if (wasGbk) return text::replaceText(text, QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

QString ownHost(const QString& addressText) {
    QString s = text::trimSpaces(addressText).toLower();
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (s.startsWith(scheme)) {
            s.remove(0, scheme.size());
            break;
        }
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    return slash < 0 ? s : s.left(slash);
}

QStringList extractLinks(const QString& pageText, const QString& addressText) {
    const QString own = ownHost(addressText);
    const QString registry = hosts::host(hosts::Role::IcpRegistry);
    const QString formerRegistry = hosts::host(hosts::Role::IcpRegistryFormer);
    // Hosts are looked at where they stand in the page; only a new one is copied.
    QSet<QStringView> seen{own, registry, formerRegistry};
    seen.reserve(1024);
    QStringList out;
    auto it = linkPattern().regex().globalMatch(pageText);
    while (it.hasNext()) {
        const QStringView h = it.next().capturedView(1);
        // One hash per link: a host already there leaves the set as it was.
        const qsizetype before = seen.size();
        seen.insert(h);
        if (seen.size() != before) out.append(h.toString());
    }
    return out;
}

QString baiduRequestUrl(const QString& host) {
    return overviewUrl(BaiduSiteSlot, host);
}

QString alexaRequestUrl(const QString& host) {
    return overviewUrl(AlexaSlot, host);
}

BaiduCells readBaidu(const QString& answerText, const QString& host) {
    QString t = answerText;
    t.remove(QLatin1Char(','));
    static const Pattern countPattern(QStringLiteral("找到相关[\\u4e00-\\u9fa5]+([0-9]+)"));
    const QStringList counts = countPattern.captures(t, 1);
    BaiduCells r;
    if (!counts.isEmpty())
        r.count = counts.last();
    else
        r.count = t.contains(QStringLiteral("抱歉，没有找到与")) ? Zero : site::NotAvailable;
    if (r.count == site::NotAvailable) {
        r.snapshot = site::NotAvailable;
        return r;
    }
    if (r.count == Zero) {
        r.snapshot = NoSnapshot;
        return r;
    }
    // The host is used as a pattern as it stands; one that is no valid
    // pattern fails the answer.
    const Pattern snapshot(host + QStringLiteral("/\\s*([0-9]+-[0-9]+-[0-9]+)"));
    if (!snapshot.isValid()) return {site::NotAvailable, site::NotAvailable, false};
    const QStringList dates = snapshot.captures(t, 1);
    r.snapshot = dates.isEmpty() ? NoSnapshot : dates.last();
    return r;
}

QString readAlexa(const QString& answerText) {
    QString t = answerText;
    t.remove(QLatin1Char('"'));
    static const Pattern rank(QStringLiteral(" text=([0-9]+)"));
    const QStringList ranks = rank.captures(t, 1);
    return ranks.isEmpty() ? site::NotAvailable : ranks.last();
}

bool mentionsSite(const QString& pageText, const QString& friendSite) {
    // The page is lower case; an address typed with capitals still names the
    // same site.
    return !friendSite.isEmpty() && pageText.contains(friendSite.toLower());
}

} // namespace friendlinks
