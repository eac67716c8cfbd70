// The root object of the chart plugin, libtarnick_chart.so (see
// site/chartlibrary.h).
#include "site/chartlibrary.h"
#include "site/trendchartwindow.h"

namespace {

class TrendChartLibrary : public QObject, public site::TrendChartPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TarnickTrendChartPluginIid)
    Q_INTERFACES(site::TrendChartPlugin)

public:
    site::TrendChart* create(QWidget* parent) override { return new TrendChartWindow(parent); }
};

} // namespace

#include "chartlibraryentry.moc"
