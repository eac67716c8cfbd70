#pragma once

#include "site/history.h"
#include "site/sitequery.h"
#include "ui/toolhost.h"

#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <array>

class ToolHost;
class TextProgressBar;
class QFrame;
class QLabel;

// The first tab, "收录/排名/PR": the four rank boxes and the two result tables
// of a site query (Frame2). It runs the site query (site::SiteQuery) on
// Inet1(1) to Inet1(16) of its host and shows each figure with its change
// against the previous query as the query reports it.
class SitePanel : public QGroupBox, public ToolPanel {
    Q_OBJECT
public:
    SitePanel(ToolHost* host, QWidget* parent);
    ~SitePanel() override;

    // The site overview of a query: reset every cell, then run the query for
    // the host's address (its PageRank step waits before this returns).
    void runQuery() override;

    // The site of the current query (searchUrl), also the name of its
    // history section.
    QString searchUrl() const { return m_searchUrl; }
    void setSearchUrl(const QString& site) { m_searchUrl = site; }

    // Shows the trend chart for engine (0 百度 ... 6 必应) and the
    // site of the current query, when that site is in the chart's site list.
    void showChartFor(int engine);
    // The chart window, null until first used or after it was closed.
    QWidget* chartWindow() const;

    // Cells: engine 0..6 in column order, element 0 indexed pages, 1 backlinks,
    // 2 and 3 their change labels.
    QLabel* cell(int engine, int element) const;
    // The box of the Baidu count, which carries the snapshot balloon ("Picture7").
    QFrame* snapshotBox() const { return m_snapshotBox; }

    // Text written to a change label and its colour, as the history step
    // judged it.
    static void applyChange(QLabel* label, const site::Change& change);

signals:
    // Every answer of the query is shown (or failed); its figures go on file
    // right after.
    void queryFinished();

private:
    void buildUi();
    QFrame* buildRankBox(int index, int x);
    QFrame* buildTable(int table, int y);
    void showFigure(const site::SiteQuery::Result& result);
    // A figure whose request failed leaves its cell as it was; only the
    // PageRank bar tells its failure.
    void showFailure(const site::SiteQuery::Result& result);
    QString slotTag(int slot) const;
    void open(const QString& address);

    ToolHost* m_host;
    QString m_searchUrl;
    std::array<std::array<QLabel*, 4>, 7> m_cells{};
    std::array<TextProgressBar*, 4> m_bars{};
    // The change label under each rank bar, in bar order.
    std::array<QLabel*, 4> m_rankChanges{};
    QFrame* m_snapshotBox = nullptr;
    QPointer<QWidget> m_chart; // a site::TrendChart, from the chart plugin
    site::SiteQuery* m_query = nullptr;

    // Missing-runtime notices shown in this run; at most two are shown.
    int m_runtimeNotices = 0;
};
