#pragma once

#include "site/chartdata.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QChart;
class QChartView;

// "收录变化趋势表": the stored indexed-page and backlink histories of one site
// on one search engine, drawn as two series over the past queries.
class frmChart : public QWidget {
    Q_OBJECT
public:
    explicit frmChart(QWidget* parent = nullptr);

    // Fills the engine list and the site list (the frequent addresses).
    void Form_Load();
    // "显示": draws the chart for the selected engine and site.
    void Command1_Click();
    // Does exactly what the button does.
    void BeginshowChart() { Command1_Click(); }
    // Reads the two histories of section site and draws them.
    void showChart(const QString& site, const QString& siteKey, const QString& linkKey);

    QComboBox* Combo1() const { return m_combo1; }
    QComboBox* Combo2() const { return m_combo2; }
    QPushButton* Command1() const { return m_command1; }
    QChartView* MSChart1() const { return m_view; }
    QChart* chart() const;
    // The rows last drawn.
    const site::ChartData& data() const { return m_data; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChart();

    QLabel* m_label1;
    QComboBox* m_combo1;
    QLabel* m_label2;
    QComboBox* m_combo2;
    QPushButton* m_command1;
    QChartView* m_view;
    site::ChartData m_data;
};
