#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace site {

// The trend chart window ("收录变化趋势表") as the program sees it. The window
// and Qt Charts live in the plugin libtarnick_chart.so, loaded the first time
// the chart opens, so that start-up does not pay for them.
class TrendChart {
public:
    virtual ~TrendChart() = default;
    // The window itself.
    virtual QWidget* widget() = 0;
    // Selects engine (0 百度 ... 6 必应) and, when the site list holds an
    // address that normalises to siteKey, that site, and draws its chart; a
    // site outside the list changes only the engine.
    virtual void showFor(const QString& siteKey, int engine) = 0;
};

// The chart plugin's root object: makes chart windows.
class TrendChartPlugin {
public:
    virtual ~TrendChartPlugin() = default;
    // A new chart window owned by parent.
    virtual TrendChart* create(QWidget* parent) = 0;
};

// A new trend chart window owned by parent, from the chart plugin, loaded here
// on first use; null, with error set, when the plugin cannot be loaded.
TrendChart* createTrendChart(QWidget* parent, QString* error);

} // namespace site

#define TarnickTrendChartIid "org.tarnick.TrendChart/1"
#define TarnickTrendChartPluginIid "org.tarnick.TrendChartPlugin/1"
Q_DECLARE_INTERFACE(site::TrendChart, TarnickTrendChartIid)
Q_DECLARE_INTERFACE(site::TrendChartPlugin, TarnickTrendChartPluginIid)
