#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace net {
class TransferSlot;
struct TransferResult;
} // namespace net

namespace friendlinks {

// The checks of the linked hosts, one row after the other: Baidu's count and
// snapshot (request), PageRank (asked synchronously), Alexa rank (request)
// and the back link (the host's home page). Row i's requests go out on its
// own slot Inet30(i), made when the row's turn comes (a page may list
// thousands of hosts); only one request of the whole check is outstanding at
// a time. The Baidu and Alexa requests go in their engine's turn
// (services::Pacer); a block reads "被拦截" and backs the engine off, and while
// an engine is backed off its cells read "暂停至 HH:MM" and nothing is sent.
// Rows and columns are numbered as the list shows them: rows from 1, the
// host in column 1, the findings in columns 2 to 6.
class LinkChecker : public QObject {
    Q_OBJECT
public:
    enum class Tone { Normal, Grey, Red };
    using PageRankLookup = std::function<QString(const QString& host)>;

    explicit LinkChecker(PageRankLookup pageRank, QObject* parent = nullptr);
    ~LinkChecker() override;

    // Drops any running check and the slots of the earlier rows, and starts
    // with row 1. friendSite is the address whose back links are looked for.
    void start(const QStringList& hosts, const QString& friendSite);
    // Drops the running check, if any: its slots are cancelled and no cell
    // changes any more.
    void stop();

    bool isRunning() const { return m_row > 0; }
    // The column of the step in progress: 1 (Baidu), 4, 5 or 6.
    int stepColumn() const { return m_stepColumn; }
    int row() const { return m_row; }
    // Inet30(i), null while row i's turn has not come; Inet30(0) always
    // exists and never carries a link.
    net::TransferSlot* linkSlot(int i) const { return m_slots.value(i); }
    // Discards every slot from 1 up.
    void resetLinkSlots();

signals:
    void cellChanged(int row, int column, const QString& text, Tone tone);
    // The last row is done; runtimeMissing when some row's PageRank could
    // not be asked for want of the component.
    void finished(bool runtimeMissing);

private:
    void startRow(int row);
    void onTransferFinished(const net::TransferResult& result);
    void handleAnswer(int row, const QString& text);
    void afterStep(int row, int step);
    void pageRankStep(int row);
    void alexaStep(int row);
    void homePageStep(int row);
    void nextRow(int row);
    void markUnreachable(int row, int step);
    // Sets the cells of a step: column 2 and 3 for the Baidu step.
    void setStepCells(int row, int step, const QString& text, Tone tone);
    // Asks the service of a step in its engine's turn; a step whose engine is
    // backed off reads the pause and the row goes on.
    void ask(int row, int step, const QString& url);
    void setCell(int row, int column, const QString& text, Tone tone = Tone::Normal);
    void issue(int row, const QString& url);
    QString hostOf(int row) const { return m_hosts.value(row - 1); }

    PageRankLookup m_pageRank;
    // Index = row.
    QVector<net::TransferSlot*> m_slots;
    QStringList m_hosts;
    QString m_friendSite;
    int m_row = 0;
    int m_stepColumn = 0;
    bool m_runtimeMissing = false;
    // Bumped by every start and stop, so a step that let the event loop run
    // notices that its check was replaced.
    quint64 m_generation = 0;
};

} // namespace friendlinks
