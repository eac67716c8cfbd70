#pragma once

#include "site/chartdata.h"
#include "site/chartlibrary.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QChart;
class QChartView;

// "收录变化趋势表": the stored indexed-page and backlink histories of one site
// on one search engine, drawn as two series over the past queries. It lives in
// its own library with Qt Charts, which the program loads the first time the
// chart is opened, and reaches through site::TrendChart (site/chartlibrary.h).
class TrendChartWindow : public QWidget, public site::TrendChart {
    Q_OBJECT
    Q_INTERFACES(site::TrendChart)
public:
    explicit TrendChartWindow(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void showFor(const QString& siteKey, int engine) override;

    // Fills the engine list and the site list (the frequent addresses).
    void load();
    // What "显示" does: draws the chart for the selected engine and site.
    void showSelected();
    // Reads the two histories of a site (as its queries record it: the
    // address normalised) and draws them.
    void showChart(const QString& site, const QString& siteKey, const QString& linkKey);

    QComboBox* engineBox() const { return m_engineBox; }
    QComboBox* siteBox() const { return m_siteBox; }
    QPushButton* showButton() const { return m_showButton; }

    // "导出CSV...": writes the selected site's whole history to a file the
    // user chooses through the dialog seam.
    void onExportClicked();
    QChartView* chartView() const { return m_view; }
    QChart* chart() const;
    // The rows last drawn.
    const site::ChartData& data() const { return m_data; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChart();

    QLabel* m_engineCaption;
    QComboBox* m_engineBox;
    QLabel* m_siteCaption;
    QComboBox* m_siteBox;
    QPushButton* m_showButton;
    QPushButton* m_exportButton;
    QChartView* m_view;
    site::ChartData m_data;
};
