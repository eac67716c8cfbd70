#pragma once

#include "site/history.h"

#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class CheckSum;
class MainWindow;
class PrograssBar;
class QFrame;
class QLabel;
class frmChart;

// The first tab, "收录/排名/PR": the four rank boxes and the two result tables
// of a site query (Frame2). It issues the sixteen requests on Inet1(1) to
// Inet1(16) of the main window, parses their answers as they complete, shows
// each figure with its change against the previous query and records it.
class SitePanel : public QGroupBox {
    Q_OBJECT
public:
    SitePanel(MainWindow* main, QWidget* parent);
    ~SitePanel() override;

    // The site overview of a query: reset every cell, cancel and issue the
    // sixteen requests for the main window's address, then the PageRank step.
    void runQuery();

    // The PageRank text of an address for display (the friend-link checks):
    // the first character of the answer, "0" when the service failed, or
    // "请安装.NET Framework 2.0" when the component cannot be used.
    QString ggPr(const QString& sUrl);

    // Shows the trend chart for engine index k (0 百度 ... 6 必应) and the
    // site of the current query, when that site is in the chart's site list.
    void showChartFor(int engine);
    // The chart window, null until first used or after it was closed.
    frmChart* chartWindow() const;

    // Cells: engine 0..6 in column order, element 0 indexed pages, 1 backlinks,
    // 2 and 3 their change labels.
    QLabel* cell(int engine, int element) const;
    // Rank bars Pb1..Pb4.
    PrograssBar* Pb(int i) const;
    QLabel* lblggLast() const { return m_lblggLast; }
    QLabel* lblSougouLast() const { return m_lblSougouLast; }
    QLabel* lblalexaLast() const { return m_lblalexaLast; }
    QLabel* lblchinaLast() const { return m_lblchinaLast; }
    QFrame* Picture7() const { return m_picture7; }

    // The PageRank component is made through this factory; one that returns
    // null or throws stands for a component that cannot be created.
    using ComponentFactory = std::function<std::unique_ptr<CheckSum>()>;
    void setComponentFactory(ComponentFactory factory);
    // How long the PageRank request may take before it counts as failed.
    void setPageRankTimeoutMs(int ms);
    // Missing-runtime notices shown in this run (at most two are shown).
    int runtimeNotices() const { return m_runtimeNotices; }

    // Opens an address in the browser; replaceable so that clicks can be
    // observed without starting a browser.
    std::function<void(const QString&)> openAddress;

    // Text written to a change label and its colour, as the history step
    // judged it.
    static void applyChange(QLabel* label, const site::Change& change);

signals:
    // The user agreed to download the runtime the PageRank component needs.
    // The main window connects the runtime download window here.
    void runtimeDownloadRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QFrame* buildRankBox(int index, int x);
    QFrame* buildTable(int table, int y);
    void onStateChanged(int index, int state);
    void parseSlot(int index, const QString& body);
    void parseCountSlot(int slot, const QString& body);
    void showChange(QLabel* label, const QString& value, const QString& key, bool lowerIsBetter);
    void pageRankStep();
    bool ensureComponent();
    void runtimeMissing();
    QString slotTag(int slot) const;
    void open(const QString& address);

    MainWindow* m_main;
    std::array<std::array<QLabel*, 4>, 7> m_cells{};
    std::array<PrograssBar*, 4> m_bars{};
    std::array<QLabel*, 20> m_label1{};
    QLabel* m_lblggLast = nullptr;
    QLabel* m_lblSougouLast = nullptr;
    QLabel* m_lblalexaLast = nullptr;
    QLabel* m_lblchinaLast = nullptr;
    QFrame* m_picture7 = nullptr;
    QPointer<frmChart> m_chart;

    ComponentFactory m_factory;
    std::unique_ptr<CheckSum> m_component;
    int m_pageRankTimeoutMs = 30000;
    int m_runtimeNotices = 0;
    // Bumped by every query, so answers collected for an earlier query are
    // dropped instead of shown.
    quint64 m_generation = 0;
};
