#pragma once

#include <QString>

class QWidget;

namespace site {

// The name the chart library exports its window factory under:
// QWidget* (*)(QWidget* parent).
inline constexpr char TrendChartFactory[] = "tarnick_create_trend_chart";

// A new trend chart window ("收录变化趋势表", a TrendChartWindow) owned by
// parent. The chart and Qt Charts live in libtarnick_chart.so, loaded here on
// first use so that start-up does not pay for them; null, with error set,
// when that library cannot be loaded.
QWidget* createTrendChartWindow(QWidget* parent, QString* error);

} // namespace site
