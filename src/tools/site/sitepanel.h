#pragma once

#include "net/transferslot.h"
#include "site/history.h"
#include "ui/toolhost.h"

#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <array>

class ToolHost;
namespace site {
struct SlotAnswer;
}
class TextProgressBar;
class QFrame;
class QLabel;

// The first tab, "收录/排名/PR": the four rank boxes and the two result tables
// of a site query (Frame2). It issues the sixteen requests on Inet1(1) to
// Inet1(16) of its host, parses their answers as they complete, shows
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
    void onTransferFinished(const net::TransferResult& result);
    void showAnswer(const site::SlotAnswer& answer);
    void showChange(QLabel* label, const QString& value, const QString& key, bool lowerIsBetter);
    void pageRankStep();
    void runtimeMissing();
    QString slotTag(int slot) const;
    void open(const QString& address);
    // Marks an answer of this query in (bit 0 the PageRank, bit n site slot n);
    // the figures go to the file once the last one is in.
    void answerDone(int bit);
    // A site slot's transfer ended, either way.
    void transferEnded(int index);

    ToolHost* m_host;
    QString m_searchUrl;
    std::array<std::array<QLabel*, 4>, 7> m_cells{};
    std::array<TextProgressBar*, 4> m_bars{};
    // The change label under each rank bar, in bar order.
    std::array<QLabel*, 4> m_rankChanges{};
    QFrame* m_snapshotBox = nullptr;
    QPointer<QWidget> m_chart; // a site::TrendChart, from the chart plugin
    // The figures of a query go to config.ini together, not each on its own.
    site::HistoryBatch m_history;
    // Reads the answers, one at a time; waits for the one it reads when the
    // panel goes away.
    QThreadPool m_reader;
    quint32 m_awaiting = 0;
    quint32 m_transfers = 0; // slots whose transfer has not ended yet

    // Missing-runtime notices shown in this run; at most two are shown.
    int m_runtimeNotices = 0;
    // Bumped by every query, so answers collected for an earlier query are
    // dropped instead of shown.
    quint64 m_generation = 0;
};
