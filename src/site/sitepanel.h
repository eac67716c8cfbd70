#pragma once

#include "site/history.h"
#include "ui/toolhost.h"

#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class ToolHost;
class TextProgressBar;
class QFrame;
class QLabel;
class TrendChartWindow;

// The first tab, "收录/排名/PR": the four rank boxes and the two result tables
// of a site query (Frame2). It issues the sixteen requests on Inet1(1) to
// Inet1(16) of the main window, parses their answers as they complete, shows
// each figure with its change against the previous query and records it.
class SitePanel : public QGroupBox, public ToolPanel {
    Q_OBJECT
public:
    SitePanel(ToolHost* host, QWidget* parent);
    ~SitePanel() override;

    // The site overview of a query: reset every cell, cancel and issue the
    // sixteen requests for the host's address, then the PageRank step.
    void runQuery() override;

    // The site of the current query (searchUrl), also the name of its
    // history section.
    QString searchUrl() const { return m_searchUrl; }
    void setSearchUrl(const QString& site) { m_searchUrl = site; }

    // Shows the trend chart for engine index k (0 百度 ... 6 必应) and the
    // site of the current query, when that site is in the chart's site list.
    void showChartFor(int engine);
    // The chart window, null until first used or after it was closed.
    TrendChartWindow* chartWindow() const;

    // Cells: engine 0..6 in column order, element 0 indexed pages, 1 backlinks,
    // 2 and 3 their change labels.
    QLabel* cell(int engine, int element) const;
    // Rank bars Pb1..Pb4.
    TextProgressBar* Pb(int i) const;
    QLabel* lblggLast() const { return m_lblggLast; }
    QLabel* lblSougouLast() const { return m_lblSougouLast; }
    QLabel* lblalexaLast() const { return m_lblalexaLast; }
    QLabel* lblchinaLast() const { return m_lblchinaLast; }
    QFrame* Picture7() const { return m_picture7; }

    // Missing-runtime notices shown in this run (at most two are shown).
    int runtimeNotices() const { return m_runtimeNotices; }

    // Opens an address in the browser; replaceable so that clicks can be
    // observed without starting a browser.
    std::function<void(const QString&)> openAddress;

    // Text written to a change label and its colour, as the history step
    // judged it.
    static void applyChange(QLabel* label, const site::Change& change);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QFrame* buildRankBox(int index, int x);
    QFrame* buildTable(int table, int y);
    void onStateChanged(int index, int state);
    void parseSlot(int index, const QString& body);
    void showChange(QLabel* label, const QString& value, const QString& key, bool lowerIsBetter);
    void pageRankStep();
    void runtimeMissing();
    QString slotTag(int slot) const;
    void open(const QString& address);

    ToolHost* m_host;
    QString m_searchUrl;
    std::array<std::array<QLabel*, 4>, 7> m_cells{};
    std::array<TextProgressBar*, 4> m_bars{};
    std::array<QLabel*, 20> m_label1{};
    QLabel* m_lblggLast = nullptr;
    QLabel* m_lblSougouLast = nullptr;
    QLabel* m_lblalexaLast = nullptr;
    QLabel* m_lblchinaLast = nullptr;
    QFrame* m_picture7 = nullptr;
    QPointer<TrendChartWindow> m_chart;

    int m_runtimeNotices = 0;
    // Bumped by every query, so answers collected for an earlier query are
    // dropped instead of shown.
    quint64 m_generation = 0;
};
