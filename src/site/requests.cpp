/*
 * Builds the addresses and header sets for a site query. siteRequests turns one site name into
 * sixteen requests, numbered 1 to 16 in the order they are added. Each request is made against the
 * base address that hosts gives for its role. alexaInfoUrl and googleReferer supply pieces used
 * there, and normalizeAddress trims a typed address and drops a leading scheme.
 */
#include "site/requests.h"

#include "net/hosts.h"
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

QVector<SiteRequest> siteRequests(const QString& site) {
    const QString browser = net::browserHeaders();
    const QString sogouHost = hosts::host(Role::Sogou);
    QVector<SiteRequest> r;
    // Every entry is built the same way: the role's base plus the path and query, the extra header
    // text (empty for none), and the address given a second time.
    auto add = [&](int slot, Role role, const QString& pathAndQuery, const QString& headers) {
        const QString url = hosts::base(role) + pathAndQuery;
        r.append({slot, url, headers, url});
    };

    // The toolbar data endpoint: the two fixed pieces of its query are joined
    // without "&", as the toolbar sends them.
    add(1, Role::AlexaData,
        QStringLiteral("/data/Wm7R/3+kZ825bH?cli=10&dat=snba&ver=7.0&cdt=alx_vw=20&wid=31472") +
            QStringLiteral("act=11111111111&ss=1024x768&bw=639&t=0&ttl=1907&vis=1&rq=23&url=") +
            site,
        QString());
    // Slot 1 fetches the data endpoint, but its tag is replaced by the readable site info page,
    // for example base + "/siteinfo/example.com".
    r.last().tag = alexaInfoUrl(site);
    add(2, Role::Sogou,
        QStringLiteral("/web?query=link%3A") + site + QStringLiteral("&_asf=") + sogouHost +
            QStringLiteral("ast=1263388880&w=01019900&p=40040100"),
        browser);
    add(3, Role::ChinaRank, QStringLiteral("/overview/Info.do?url=") + site, QString());
    add(4, Role::Baidu, QStringLiteral("/s?wd=site%3A") + site, QString());
    add(5, Role::Baidu, QStringLiteral("/s?cl=3&wd=domain:") + site, QString());
    // Only this request sends a Referer. The browser headers and the referer line are joined with
    // CRLF so that they stay separate header lines.
    add(6, Role::GoogleHk,
        QStringLiteral("/search?hl=zh-CN&source=hp&q=site%3A") + site +
            QStringLiteral("&meta=&aq=f&aqi=&aql=&oq=&gs_rfai="),
        browser + QStringLiteral("\r\n") + googleReferer());
    add(7, Role::GoogleHk,
        QStringLiteral("/search?hl=zh-CN&source=hp&q=link%3A") + site +
            QStringLiteral("&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq="),
        browser);
    add(8, Role::YahooCn, QStringLiteral("/search?p=") + site, browser);
    add(9, Role::YahooCn, QStringLiteral("/search?p=") + site + QStringLiteral("&bwm=i"), browser);
    add(10, Role::Sogou,
        QStringLiteral("/web?query=site%3A") + site + QStringLiteral("&_asf=") + sogouHost +
            QStringLiteral("&_ast=1263410508&w=01019900&p=40040100"),
        browser);
    add(11, Role::Soso, QStringLiteral("/q?pid=s.idx&w=site%3A") + site, browser);
    add(12, Role::Soso, QStringLiteral("/q?pid=s.idx&w=link%3A") + site, browser);
    add(13, Role::Youdao,
        QStringLiteral("/search?q=site%3A") + site + QStringLiteral("&ue=utf8&keyfrom=web.index"),
        browser);
    add(14, Role::Youdao, QStringLiteral("/search?ue=utf8&keyfrom=web.index&q=link:") + site,
        browser);
    add(15, Role::BingCn, QStringLiteral("/search?form=QBLH&filt=all&q=site:") + site, QString());
    add(16, Role::BingCn, QStringLiteral("/search?form=QBLH&filt=all&q=link:") + site, QString());
    return r;
}

} // namespace site

namespace site {

QString normalizeAddress(const QString& text) {
    QString s = text::trimSpaces(text);
    if (s.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) s = s.mid(7);
    return s;
}

} // namespace site
