/*
 * Loads the chart plugin once and makes chart windows from it.
 */
#include "site/chartlibrary.h"

#include "app/librarylookup.h"

namespace site {

TrendChart* createTrendChart(QWidget* parent, QString* error) {
    // Both statics are set on the first call only, so a failed load is never retried and every
    // later call reports the same error.
    static QString loadError;
    static TrendChartPlugin* const plugin =
        programPlugin<TrendChartPlugin>(QStringLiteral("libtarnick_chart.so"), &loadError);
    if (!plugin) {
        if (error) *error = loadError;
        return nullptr;
    }
    return plugin->create(parent);
}

} // namespace site
