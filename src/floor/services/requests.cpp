#include "services/requests.h"

#include "app/addresses.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "text/spaces.h"

namespace services {

QString headerBlock(const QStringList& lines, const QString& host, const QString& linkHost) {
    QStringList out;
    for (const QString& line : lines) {
        if (line == QLatin1String("{browser}")) {
            out.append(net::browserHeaders());
        } else if (line == QLatin1String("{browser-short-accept}")) {
            out.append(net::browserHeadersShortAccept());
        } else {
            QString l = line;
            l.replace(QLatin1String("{host}"), host);
            l.replace(QLatin1String("{linkHost}"), linkHost);
            out.append(l);
        }
    }
    return out.join(QStringLiteral("\r\n"));
}

QString requestUrl(const Definition& d, const QString& field,
                   const QList<std::pair<QString, QString>>& values, const QString& host) {
    const QString pattern = d.text(field);
    QString out = QStringLiteral("http://") + (host.isEmpty() ? d.host : host);
    out.reserve(out.size() + pattern.size() + 64);
    // One pass over the template: what a value brings in is never looked at
    // again.
    qsizetype at = 0;
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', at);
        if (open < 0) break;
        const qsizetype close = pattern.indexOf(u'}', open);
        if (close < 0) break;
        const QStringView name = QStringView(pattern).mid(open + 1, close - open - 1);
        const QString* value = nullptr;
        if (name == u"host") {
            value = &d.host;
        } else {
            for (const auto& [k, v] : values)
                if (name == k) {
                    value = &v;
                    break;
                }
        }
        out += QStringView(pattern).mid(at, (value ? open : close + 1) - at);
        if (value) out += *value;
        at = close + 1;
    }
    out += QStringView(pattern).mid(at);
    return out;
}

} // namespace services

namespace site {

using hosts::Role;

QString alexaInfoUrl(const QString& site) {
    return hosts::base(Role::AlexaInfo) + QStringLiteral("/siteinfo/") + site;
}

QVector<SiteRequest> siteRequests(const services::Definitions& definitions, const QString& site) {
    QVector<SiteRequest> r;
    r.reserve(SiteSlotCount);
    for (const SiteSlot& s : slotTable()) {
        const services::Definition* d = definitions.find(QString::fromLatin1(s.name));
        if (!d) continue;
        const QString url =
            services::requestUrl(*d, QStringLiteral("request"), {{QStringLiteral("site"), site}});
        r.append({s.slot, url, services::headerBlock(d->list(QStringLiteral("headers")), d->host),
                  s.detail == Detail::AlexaInfo ? alexaInfoUrl(site) : url});
    }
    return r;
}

QVector<SiteRequest> siteRequests(const QString& site) {
    return siteRequests(*services::Definitions::builtIn(), site);
}

QString normalizeAddress(const QString& text) {
    QString s = text::trimSpaces(addresses::withoutControls(text));
    if (s.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) s = s.mid(7);
    return s;
}

} // namespace site
