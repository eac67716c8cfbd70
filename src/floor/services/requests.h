#pragma once

#include "services/slottable.h"

#include <QString>
#include <QVector>

// The sixteen requests of a site query.
namespace site {

struct SiteRequest {
    int slot;        // 1 to 16
    QString url;     // full address, the site inserted as it stands
    QString headers; // extra header lines joined by CR LF; empty for none
    QString tag;     // detail address a click on the result opens
};

// The requests for site (searchUrl), in slot order 1 to 16.
QVector<SiteRequest> siteRequests(const QString& site);

// The Alexa site-information page of a site (the tag of slot 1).
QString alexaInfoUrl(const QString& site);

// The Referer line of the Google site search.
QString googleReferer();

// The site address of a query (searchUrl): the address text without control
// characters (addresses::withoutControls), trimmed of blanks, its first seven
// characters dropped when it begins with "http" in any case.
QString normalizeAddress(const QString& text);

} // namespace site
