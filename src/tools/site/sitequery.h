#pragma once

#include "net/answerreader.h"
#include "services/pagerank.h"
#include "services/requests.h"
#include "site/history.h"
#include "site/parsers.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace net {
class SlotGroup;
struct TransferResult;
} // namespace net

// The site query: which figure each answer gives, how the answers are read,
// and the query itself, which issues the sixteen requests and the PageRank
// request, records every figure and reports it. The site panel and the
// command line are its views.
namespace site {

// The eighteen figures of a site query, in the order the history keys are
// listed: the four ranks, then indexed pages and backlinks per engine. Built
// from the slot table; only the PageRank, which no site slot asks for, is
// added here.
struct FigureInfo {
    QString key;        // history key
    QString name;       // Chinese caption: "Alexa世界排名", "百度收录数量"
    bool lowerIsBetter; // a smaller figure is the better one (ranks)
    int rankBox;        // 0..3 for the rank bars Pb1..Pb4, -1 for a count cell
    int engine;         // engine column of a count cell, -1 for a rank
    int element;        // 0 indexed pages, 1 backlinks, -1 for a rank
    int slot;           // site slot whose answer gives it; 0 for the PageRank
};

const QVector<FigureInfo>& figureTable();
// The figure of a history key; null for any other key.
const FigureInfo* figureInfo(const QString& key);

// What a slot table entry marked "first chunk" reads of its body.
constexpr qsizetype FirstChunkBytes = 16 * 1024;

// The bytes of a site slot's answer that its definition reads: the whole
// body, or only its first chunk; in the pieces they came in.
QList<QByteArray> slotBytes(const SiteRules& rules, int slot, const net::TransferResult& result);
// Those bytes decoded as the definition says.
QString decodeSlotBytes(const SiteRules& rules, int slot, const QList<QByteArray>& bytes);
// The same by the built-in definitions.
QList<QByteArray> slotBytes(int slot, const net::TransferResult& result);
QString decodeSlotBytes(int slot, const QList<QByteArray>& bytes);

// One figure as an answer gives it.
struct SlotFigure {
    const FigureInfo* info = nullptr;
    Outcome outcome = Outcome::NotFound;
    QString shown = NotAvailable; // the cell's or bar's caption ("4/100", "120", "0", "NA")
    QString recorded;             // what the history stores ("4"); empty for NotFound
    std::optional<int> barValue;  // fill of a rank bar, when the answer gave one
};

// The figures of the answer of slot 1 to 16, read as its slot table entry
// says: the rank first, then the count (slot 2 gives both). For the Baidu
// site search with a count found, *snapshot receives the snapshot of
// searchUrl's own entry.
QVector<SlotFigure> slotFigures(const SiteRules& rules, int slot, QString body,
                                const QString& searchUrl, Snapshot* snapshot = nullptr);
QVector<SlotFigure> slotFigures(int slot, QString body, const QString& searchUrl,
                                Snapshot* snapshot = nullptr);

// What an answer gives: its figures and, for the Baidu site search, the
// snapshot. Plain work on its arguments, so it may run on any thread.
// A page that holds one of blockMarks is a block: blocked, no figures read.
struct SlotAnswer {
    QVector<SlotFigure> figures;
    Snapshot snapshot;
    bool blocked = false;
};
SlotAnswer readSlotAnswer(const SiteRules& rules, int slot, const QList<QByteArray>& bytes,
                          const QString& searchUrl, const QStringList& blockMarks = {});
SlotAnswer readSlotAnswer(int slot, const QList<QByteArray>& bytes, const QString& searchUrl,
                          const QStringList& blockMarks = {});

// The address the PageRank is asked for: searchUrl with "http://" in front
// unless it starts with it (any case).
QString pageRankAddress(const QString& searchUrl);

// What the PageRank bar shows for an answer. recorded is set only when the
// figure goes into the history (the service answered).
struct PageRankShown {
    QString caption;
    std::optional<int> barValue;
    bool record = false;
};
PageRankShown pageRankShown(const PageRankClient::Answer& answer);

// Runs one site query on slots 1 to 16 of a slot group and a PageRank client,
// recording every figure in the history at configPath. Each figure is
// reported as soon as it is known, a request that failed for each figure it
// would have given; finished() follows once every request has answered or
// failed. Answers are read off the caller's thread (net::AnswerReader), one
// at a time while transfers still run; an answer of an earlier query is never
// reported.
class SiteQuery : public QObject {
    Q_OBJECT
public:
    // Why a figure's request failed.
    enum class Failure {
        None,
        NoAnswer,       // the transfer ended without an answer, or could not be issued
        HttpError,      // answered with an HTTP status other than 2xx (setHttpErrorsFail)
        ServiceFailed,  // the PageRank service gave no usable answer
        RuntimeMissing, // the PageRank component cannot be used
        Blocked,        // the engine answered with a block (services::isBlocked)
        Paused,         // the engine is backed off after a block: nothing was sent
    };

    struct Result {
        const FigureInfo* info = nullptr;
        bool settled = false; // its answer was read, or its request failed
        Failure failure = Failure::None;
        Outcome outcome = Outcome::NotFound;
        // The cell's or bar's caption. Left at Pending when a site request
        // failed; for a failed PageRank what its bar shows ("0" when the
        // service failed, RuntimeMissing); Blocked, or the pause caption
        // ("暂停至 14:05"), for a block.
        QString shown = Pending;
        QDateTime pausedUntil;       // Paused: when the engine may be asked again
        std::optional<int> barValue; // fill of a rank bar, when there is one
        // The change label's text: the judged change, "NA" when nothing was
        // found, empty when nothing is known or recorded.
        QString changeText;
        Change change; // state OutOfRange when nothing was recorded

        bool failed() const { return failure != Failure::None; }
    };

    // transfers and pageRank are the caller's and outlive the query.
    SiteQuery(net::SlotGroup* transfers, PageRankClient* pageRank, const QString& configPath,
              QObject* parent = nullptr);
    ~SiteQuery() override;

    // Cancels whatever runs on the slots, issues the sixteen requests for the
    // address (normalised as the address box's text is), puts the last
    // query's figures on file, then asks the PageRank and waits for it
    // (wait::Wait: the answers that arrive meanwhile are read and reported).
    // Each request goes in its engine's turn (services::Pacer): with an
    // interval set, the later requests to one engine, the PageRank among
    // them, go out that much apart; a request to an engine that is backed off
    // is not sent and its figures fail Paused. An answer that is a block
    // fails its figures Blocked and backs its engine off.
    void start(const QString& address);
    bool isFinished() const { return m_awaiting == 0; }
    // When on, an answer with an HTTP status other than 2xx (an error page,
    // a redirect that was not followed) counts as a failed request, as the
    // command line wants; off, as in the window, such a page is read like
    // any other.
    void setHttpErrorsFail(bool on) { m_httpErrorsFail = on; }
    // True when every request of the query answered.
    bool allAnswered() const;
    // The figures judged so far go on file now rather than when the query
    // ends (or half a second after the first): for whoever reads the file
    // next, the trend chart or a caller that checks the figures were written.
    void flushHistory();

    QString searchUrl() const { return m_searchUrl; }
    // In figureTable() order.
    const QVector<Result>& results() const { return m_results; }
    // The Baidu snapshot, when one was found.
    const Snapshot& snapshot() const { return m_snapshot; }

signals:
    // The requests for searchUrl are out and the last query's figures on
    // file; the PageRank is asked next.
    void requestsSent(const QString& searchUrl);
    // A figure is known: its answer was read, or the PageRank answered.
    void figureReady(const site::SiteQuery::Result& result);
    // The request that gives the figure failed; result.failure tells how.
    void figureFailed(const site::SiteQuery::Result& result);
    // The Baidu site search found the site's own entry with its snapshot.
    void snapshotFound(const site::Snapshot& snapshot);
    // Every request has answered or failed; the figures go on file right
    // after, once control is back in the event loop.
    void finished();

private:
    void onTransferFinished(const net::TransferResult& result);
    // Issues the request of a slot now, or fails it.
    void send(const SiteRequest& request);
    void blockSlot(int slot);
    void pauseSlot(int slot, const QDateTime& until);
    void showAnswer(int slot, const SlotAnswer& answer);
    void settle(const SlotFigure& figure);
    void failSlot(int slot, Failure why);
    void fail(Result& result, Failure why);
    // Marks an answer of this query in (bit 0 the PageRank, bit n site slot
    // n); finished() once the last one is in.
    void answerDone(int bit);
    void pageRankStep();
    Result& resultFor(const FigureInfo* info);

    net::SlotGroup* m_slots;
    PageRankClient* m_pageRank;
    // The definitions of the running query, taken when it starts.
    std::shared_ptr<const services::Definitions> m_definitions;
    QString m_configPath;
    QString m_searchUrl;
    QVector<Result> m_results;
    Snapshot m_snapshot;
    quint32 m_awaiting = 0;  // answers not in yet
    quint32 m_transfers = 0; // site slots whose transfer has not ended yet
    bool m_failures = false;
    bool m_httpErrorsFail = false;
    // Bumped by every query: a PageRank answer that comes back after a newer
    // query started is dropped.
    quint64 m_generation = 0;
    // Figures are judged as they arrive and written together: when the query
    // ends, when another starts, half a second after the first one waits, and
    // when the query goes away.
    HistoryBatch m_history;
    // Reads the answers; waits for the one it reads when the query goes away.
    net::AnswerReader m_reader;
};

} // namespace site
