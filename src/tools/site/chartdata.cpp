/*
 * Turns one engine's two stored histories into the rows of the trend chart. Both histories are
 * split at commas, and the shorter list is padded with empty texts so that each row has a site
 * figure and a link figure. Each text is then read as a number or left as a gap. The series names
 * put a fixed prefix before the engine caption.
 */
#include "site/chartdata.h"

#include <QLocale>

namespace site {

QStringList historyElements(const QString& history) {
    // "120,130" gives {"120","130"} and ",120" gives {"","120"}, but "120" gives {""}: a single
    // row with a gap.
    if (!history.contains(u',')) return QStringList{QString()};
    return history.split(u',');
}

std::optional<double> chartValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    // The C locale makes the decimal point a dot whatever the system locale is.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok) return std::nullopt;
    return v;
}

ChartData chartData(const QString& siteHistory, const QString& linkHistory) {
    ChartData d;
    d.siteTexts = historyElements(siteHistory);
    d.linkTexts = historyElements(linkHistory);
    // Example: site "1,2,3" and link "5" give link texts {""}, padded to {"","",""}, so there are
    // three rows and every link value is a gap.
    const qsizetype n = std::max(d.siteTexts.size(), d.linkTexts.size());
    while (d.siteTexts.size() < n)
        d.siteTexts.append(QString());
    while (d.linkTexts.size() < n)
        d.linkTexts.append(QString());
    for (qsizetype i = 0; i < n; ++i) {
        d.categories.append(QString::number(i + 1) + QStringLiteral("次"));
        d.siteValues.append(chartValue(d.siteTexts.at(i)));
        d.linkValues.append(chartValue(d.linkTexts.at(i)));
    }
    return d;
}

QString siteSeriesName(const QString& engineCaption) {
    return QStringLiteral("收录") + engineCaption;
}

QString linkSeriesName(const QString& engineCaption) {
    return QStringLiteral("反向") + engineCaption;
}

} // namespace site
