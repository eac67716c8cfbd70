/*
 * Checks the hosts one row at a time. Each row goes through the Baidu, PageRank, Alexa and
 * back-link steps in that order; afterStep picks the next step and nextRow the next row. Each
 * network step waits for its slot's finished signal, so the chain moves on from
 * onTransferFinished; paused engines and paced turns move it on from timers instead. m_row and
 * m_stepColumn identify the one outstanding request. m_generation, bumped by start and stop, lets
 * timers and the synchronous PageRank call notice that their check was replaced. Every finding
 * leaves as a cellChanged signal and nothing is stored.
 */
#include "friendlinks/linkchecker.h"

#include "friendlinks/links.h"
#include "net/transferslot.h"
#include "services/figures.h"
#include "services/pacing.h"
#include "services/pagerank.h"

#include <QPointer>
#include <QTimer>

namespace friendlinks {

namespace {

// Step numbers double as column numbers, except for the Baidu step, which writes columns 2 and 3.
constexpr int StepBaidu = 1;
constexpr int StepPageRank = 4;
constexpr int StepAlexa = 5;
constexpr int StepBackLink = 6;

// The service a step asks, in the definitions; none for the home page.
QString stepService(int step) {
    if (step == StepBaidu) return QStringLiteral("baidu-site");
    if (step == StepAlexa) return QStringLiteral("alexa-rank");
    // PageRank is asked synchronously and the home page goes out through issue, so neither step
    // passes through ask.
    return {};
}

} // namespace

LinkChecker::LinkChecker(PageRankLookup pageRank, QObject* parent)
    : QObject(parent), m_pageRank(std::move(pageRank)) {
    // Slot 0 is there from the start and never carries a link.
    auto* zero = new net::TransferSlot(0, this);
    zero->setObjectName(QStringLiteral("Inet30(0)"));
    m_slots.append(zero);
}

LinkChecker::~LinkChecker() = default;

void LinkChecker::start(const QStringList& hosts, const QString& friendSite) {
    stop();
    // An empty list only ends the running check, and finished is not emitted.
    if (hosts.isEmpty()) return;
    m_hosts = hosts;
    m_friendSite = friendSite;
    m_runtimeMissing = false;
    resetLinkSlots();
    // The index is the row, hence hosts.size() + 1 entries; the new entries stay null until issue
    // creates them.
    m_slots.resize(hosts.size() + 1);
    startRow(1);
}

void LinkChecker::stop() {
    ++m_generation;
    // Only the current row has a request out, and slot 0 is skipped. Once m_row is 0, late answers
    // fail the row test in onTransferFinished.
    if (net::TransferSlot* slot = linkSlot(m_row); slot && m_row > 0) slot->cancel();
    m_row = 0;
}

void LinkChecker::resetLinkSlots() {
    for (qsizetype i = 1; i < m_slots.size(); ++i) {
        net::TransferSlot* slot = m_slots[i];
        if (!slot) continue;
        // The slot may be inside its own completion handler further up the
        // stack: silence it now and delete it once that has returned.
        disconnect(slot, nullptr, this, nullptr);
        slot->cancel();
        slot->deleteLater();
    }
    // Slot 0 is kept.
    m_slots.resize(1);
}

void LinkChecker::startRow(int row) {
    m_row = row;
    m_stepColumn = StepBaidu;
    setCell(row, 2, site::Pending);
    setCell(row, 3, site::Pending);
    ask(row, StepBaidu, baiduRequestUrl(hostOf(row)));
}

void LinkChecker::issue(int row, const QString& url) {
    // Outside rows 1 to the last row, nothing is sent.
    if (row < 1 || row >= m_slots.size()) return;
    net::TransferSlot*& slot = m_slots[row];
    if (!slot) {
        slot = new net::TransferSlot(row, this);
        slot->setObjectName(QStringLiteral("Inet30(%1)").arg(row));
        // The slot's index is its row, which onTransferFinished reads back from result.index.
        connect(slot, &net::TransferSlot::finished, this, &LinkChecker::onTransferFinished);
    }
    slot->issue(url);
}

void LinkChecker::ask(int row, int step, const QString& url) {
    services::Pacer& pacer = services::Pacer::instance();
    const QString engine = services::engineOf(stepService(step));
    const quint64 generation = m_generation;
    // The engine is paused: the step's cells show the pause, and the row moves on to its next step
    // without sending anything.
    if (const QDateTime until = pacer.pausedUntil(engine); until.isValid()) {
        setStepCells(row, step, site::pausedCaption(until), Tone::Grey);
        // From the event loop: a long list of rows whose engines are all
        // backed off must not pile up on the stack.
        QTimer::singleShot(0, this, [this, row, step, generation] {
            if (generation == m_generation && row == m_row) afterStep(row, step);
        });
        return;
    }
    const qint64 turn = pacer.takeTurn(engine);
    // A turn of zero or less means the engine may be asked now; otherwise the timer sends the
    // request after turn milliseconds.
    if (turn <= 0) {
        issue(row, url);
        return;
    }
    QTimer::singleShot(int(turn), Qt::PreciseTimer, this, [this, row, step, url, generation] {
        // A restart or stop in the meantime changes the generation or m_row, and the request is
        // dropped.
        if (generation != m_generation || row != m_row) return;
        // Backed off while it waited: asked again, it reads the pause.
        if (services::Pacer::instance()
                .pausedUntil(services::engineOf(stepService(step)))
                .isValid())
            ask(row, step, url);
        else
            issue(row, url);
    });
}

void LinkChecker::onTransferFinished(const net::TransferResult& result) {
    const int row = result.index;
    // Answers from an earlier row, from a stopped check or from slot 0 are ignored.
    if (row != m_row || row < 1) return;
    const int step = m_stepColumn;
    const services::BlockRule rule = services::blockRuleOf(stepService(step));
    const QByteArray body = result.answered() ? result.body() : QByteArray();
    const QString text = result.answered() ? net::pageText(body, false) : QString();
    // A block is no answer, whatever its status or page.
    if (services::blockedTransfer(rule, result) ||
        services::blockedPage(rule.marks, text, {body})) {
        services::Pacer::instance().block(services::engineOf(stepService(step)));
        setStepCells(row, step, site::Blocked, Tone::Grey);
        afterStep(row, step);
        return;
    }
    // No whole answer came: the step's cells read unreachable in grey and the row goes on, as it
    // does after a block.
    if (!result.answered()) {
        markUnreachable(row, step);
        afterStep(row, step);
        return;
    }
    handleAnswer(row, text);
}

void LinkChecker::handleAnswer(int row, const QString& text) {
    const int step = m_stepColumn;
    switch (step) {
    case StepBaidu: {
        const BaiduCells cells = readBaidu(text, hostOf(row));
        setCell(row, 2, cells.count);
        setCell(row, 3, cells.snapshot);
        break;
    }
    case StepAlexa:
        setCell(row, 5, readAlexa(text));
        break;
    case StepBackLink:
        if (mentionsSite(text, m_friendSite))
            setCell(row, 6, LinksBack);
        else
            setCell(row, 6, NoLinkBack, Tone::Red);
        break;
    default:
        // Only the three request steps end here; any other step column moves nothing on.
        return;
    }
    afterStep(row, step);
}

void LinkChecker::afterStep(int row, int step) {
    switch (step) {
    // Baidu leads to PageRank, which goes on to Alexa by itself and so has no case here; Alexa
    // leads to the home page, and the home page to the next row.
    case StepBaidu:
        pageRankStep(row);
        return;
    case StepAlexa:
        homePageStep(row);
        return;
    case StepBackLink:
        nextRow(row);
        return;
    default:
        return;
    }
}

void LinkChecker::pageRankStep(int row) {
    m_stepColumn = StepPageRank;
    setCell(row, 4, site::Pending);
    const quint64 generation = m_generation;
    // The call below lets events run, during which this checker can be deleted or restarted; both
    // cases are checked before anything is written.
    QPointer<LinkChecker> self(this);
    // The one synchronous step: the window repaints but takes no input until
    // the service answers or the wait times out.
    const QString rank = m_pageRank ? m_pageRank(hostOf(row)) : site::NotAvailable;
    if (!self || generation != m_generation) return;
    // Remembered for finished, so the component can be offered once the last row is done.
    if (rank == site::RuntimeMissing) m_runtimeMissing = true;
    setCell(row, 4, rank);
    alexaStep(row);
}

void LinkChecker::alexaStep(int row) {
    m_stepColumn = StepAlexa;
    setCell(row, 5, site::Pending);
    ask(row, StepAlexa, alexaRequestUrl(hostOf(row)));
}

void LinkChecker::homePageStep(int row) {
    m_stepColumn = StepBackLink;
    setCell(row, 6, site::Pending);
    // The host itself is the address. This request gets no turn from the pacer, and its answer is
    // searched for m_friendSite.
    issue(row, hostOf(row));
}

void LinkChecker::nextRow(int row) {
    // Rows run from 1 to m_hosts.size(). After the last row, m_row goes back to 0, so isRunning is
    // already false when finished is emitted.
    if (row < m_hosts.size()) {
        startRow(row + 1);
        return;
    }
    m_row = 0;
    emit finished(m_runtimeMissing);
}

void LinkChecker::markUnreachable(int row, int step) {
    setStepCells(row, step, Unreachable, Tone::Grey);
}

void LinkChecker::setStepCells(int row, int step, const QString& text, Tone tone) {
    // For example, a paused Alexa step writes column 5, and a blocked Baidu step writes columns 2
    // and 3.
    setCell(row, step == StepBaidu ? 2 : step, text, tone);
    if (step == StepBaidu) setCell(row, 3, text, tone);
}

void LinkChecker::setCell(int row, int column, const QString& text, Tone tone) {
    emit cellChanged(row, column, text, tone);
}

} // namespace friendlinks
