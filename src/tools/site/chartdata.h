#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The rows of the trend chart, built from two stored histories.
namespace site {

struct ChartData {
    QStringList categories; // "1次", "2次", ...
    QStringList siteTexts;  // indexed-page figure per row as stored ("" = missing)
    QStringList linkTexts;  // backlink figure per row as stored ("" = missing)
    // The same as numbers; a missing or non-numeric figure is a gap.
    QVector<std::optional<double>> siteValues;
    QVector<std::optional<double>> linkValues;
};

// One element per "," separated piece; a history without "," gives a single
// empty element (so does the empty history).
QStringList historyElements(const QString& history);

ChartData chartData(const QString& siteHistory, const QString& linkHistory);

// A stored figure as a chart value; empty or non-numeric texts are gaps.
std::optional<double> chartValue(const QString& text);

// Series names: "收录" / "反向" followed by the engine caption.
QString siteSeriesName(const QString& engineCaption);
QString linkSeriesName(const QString& engineCaption);

} // namespace site
