/*
 * Looks up the chart library's window factory on the first call only; a failed lookup is kept, and
 * every later call returns null with that same error.
 */
#include "site/chartlibrary.h"

#include "app/librarylookup.h"

namespace site {

QWidget* createTrendChartWindow(QWidget* parent, QString* error) {
    using Factory = QWidget* (*)(QWidget*);
    static QString loadError;
    static const auto factory = reinterpret_cast<Factory>(
        programLibraryEntry(QStringLiteral("libtarnick_chart.so"), TrendChartFactory, &loadError));
    if (!factory) {
        if (error) *error = loadError;
        return nullptr;
    }
    return factory(parent);
}

} // namespace site
