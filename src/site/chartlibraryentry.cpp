// The entry point of libtarnick_chart.so (see site/chartlibrary.h).
#include "site/trendchartwindow.h"

extern "C" Q_DECL_EXPORT QWidget* tarnick_create_trend_chart(QWidget* parent) {
    return new TrendChartWindow(parent);
}
