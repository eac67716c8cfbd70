#pragma once

#include "services/slottable.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace services {
class Definitions;
struct Definition;

// The header block of a request: a definition's header lines joined by CR LF,
// "{browser}" and "{browser-short-accept}" standing for the program's own
// browser lines (net::browserHeaders()), "{host}" and "{linkHost}" in a line
// for the hosts given; empty for no lines.
QString headerBlock(const QStringList& lines, const QString& host,
                    const QString& linkHost = QString());

// "http://" + the definition's host (or the host given) + its template field
// with every "{name}" of values replaced, "{host}" by the definition's host;
// a value is put in as it stands and nothing in it is replaced.
QString requestUrl(const Definition& d, const QString& field,
                   const QList<std::pair<QString, QString>>& values,
                   const QString& host = QString());
} // namespace services

// The sixteen requests of a site query.
namespace site {

struct SiteRequest {
    int slot;        // 1 to 16
    QString url;     // full address, the site inserted as it stands
    QString headers; // extra header lines joined by CR LF; empty for none
    QString tag;     // detail address a click on the result opens
};

// The requests for site (searchUrl), in slot order 1 to 16, as the
// definitions make them; without them, as the built-in file does.
QVector<SiteRequest> siteRequests(const services::Definitions& definitions, const QString& site);
QVector<SiteRequest> siteRequests(const QString& site);

// The Alexa site-information page of a site (the tag of slot 1).
QString alexaInfoUrl(const QString& site);

// The site address of a query (searchUrl): the address text without control
// characters (addresses::withoutControls), trimmed of blanks, its first seven
// characters dropped when it begins with "http" in any case.
QString normalizeAddress(const QString& text);

} // namespace site
