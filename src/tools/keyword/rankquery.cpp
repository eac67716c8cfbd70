/*
 * Runs a keyword rank query across the engines. start() resets the slots, the reader and the
 * generation, gives each engine its starting state, and sends each chosen engine's first page
 * through send(), which waits on the shared pacer. Each finished transfer comes back to
 * onTransferFinished, which ends the engine on a block or a missing answer and otherwise hands the
 * body to the reader. applyStep then either sends the next page or finishes the engine. finish()
 * emits finished() once every outcome is done, and unchosen engines count as done from the start.
 */
#include "keyword/rankquery.h"

#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/figures.h"
#include "services/pacing.h"

#include <QTimer>
#include <algorithm>

namespace keyword {

RankQuery::RankQuery(net::SlotGroup* transfers, QObject* parent)
    : QObject(parent), m_slots(transfers) {
    connect(m_slots, &net::SlotGroup::finished, this, &RankQuery::onTransferFinished);
}

// The value is stored so that start() can reapply it after recreating the slots; an index without
// a slot is skipped.
void RankQuery::setTimeoutMs(int ms) {
    m_timeoutMs = ms;
    for (int k = 1; k <= EngineCount; ++k)
        if (net::TransferSlot* slot = m_slots->at(k)) slot->setTimeoutMs(ms);
}

// k is clamped into 1..EngineCount, so k = 0 reads engine 1's state and k = 9 reads engine 7's.
const EngineState& RankQuery::state(int k) const {
    return m_states[size_t(qBound(1, k, EngineCount) - 1)];
}

namespace {

QString engineGroup(int k) {
    return services::engineOf(engine(k).service);
}

} // namespace

// A backed-off group ends the engine as paused without any request. Otherwise the pacer's turn is
// a wait in milliseconds, and 0 or less sends at once.
void RankQuery::send(int k, const Request& request) {
    services::Pacer& pacer = services::Pacer::instance();
    const QString group = engineGroup(k);
    if (const QDateTime until = pacer.pausedUntil(group); until.isValid()) {
        pause(k, until);
        return;
    }
    const qint64 turn = pacer.takeTurn(group);
    if (turn <= 0) {
        issue(k, request);
        return;
    }
    // The wait can outlive the query: the captured generation drops it after a new start(), and an
    // engine already done is skipped. The pause is read again because it may have been set while
    // this request waited.
    QTimer::singleShot(
        int(turn), Qt::PreciseTimer, this, [this, k, request, generation = m_generation] {
            if (generation != m_generation || m_outcomes[size_t(k - 1)].done) return;
            const QDateTime until = services::Pacer::instance().pausedUntil(engineGroup(k));
            if (until.isValid())
                pause(k, until);
            else
                issue(k, request);
        });
}

void RankQuery::issue(int k, const Request& request) {
    if (net::TransferSlot* slot = m_slots->at(k))
        slot->issue(request.url, request.method, QByteArray(), request.headers);
}

// Backs off the engine's pacer group, so that later sends in that group end as paused, then ends
// this engine as failed.
void RankQuery::block(int k) {
    services::Pacer::instance().block(engineGroup(k));
    Outcome& o = m_outcomes[size_t(k - 1)];
    o.blocked = true;
    o.kind = Step::Kind::Failed;
    o.status = BlockedText;
    finish(k);
}

void RankQuery::pause(int k, const QDateTime& until) {
    Outcome& o = m_outcomes[size_t(k - 1)];
    o.pausedUntil = until;
    o.kind = Step::Kind::Failed;
    o.status = site::pausedCaption(until);
    finish(k);
}

void RankQuery::start(const QString& address, const QString& keyword, const EngineTicks& engines,
                      const Validation& inputs) {
    // Fresh slots: nothing an earlier query asked for can report any more;
    // nor can a page of it still being read.
    m_slots->recreate();
    m_reader.reset();
    ++m_generation;
    setTimeoutMs(m_timeoutMs);
    m_keyword = keyword;
    m_siteKey = keyword::siteKey(address);
    // Looked up once a query; the reading work is handed them.
    m_definitions = services::Definitions::current();
    const EngineRules& rules = EngineRules::of(*m_definitions);
    // Every outcome is reset, unchosen ones too, so no earlier query's values remain in
    // outcomes().
    for (int k = 1; k <= EngineCount; ++k) {
        Outcome& o = m_outcomes[size_t(k - 1)];
        o = Outcome();
        o.chosen = engines[size_t(k - 1)];
        o.done = !o.chosen;
        m_states[size_t(k - 1)] = startState(rules, k, inputs);
    }
    // This runs as a separate loop because send() can finish an engine at once. If the loops were
    // merged, finish() would call isFinished() over outcomes not yet reset, which still hold the
    // last query's done flags.
    for (int k = 1; k <= EngineCount; ++k) {
        if (!m_outcomes[size_t(k - 1)].chosen) continue;
        const EngineState& s = m_states[size_t(k - 1)];
        m_outcomes[size_t(k - 1)].status = pendingText(s.currentPage);
        emit engineChanged(k);
        send(k, firstPageRequest(rules, k, m_keyword, s.currentPage, s.perPage));
    }
    // No engine chosen: done at once. (An engine that is backed off finishes
    // in send(), the last of them with finished().)
    if (std::none_of(engines.begin(), engines.end(), [](bool on) { return on; })) emit finished();
}

bool RankQuery::isFinished() const {
    for (const Outcome& o : m_outcomes)
        if (!o.done) return false;
    return true;
}

bool RankQuery::allAnswered() const {
    for (const Outcome& o : m_outcomes)
        if (o.unanswered || o.blocked || o.pausedUntil.isValid()) return false;
    return true;
}

void RankQuery::finish(int k) {
    m_outcomes[size_t(k - 1)].done = true;
    emit engineChanged(k);
    if (isFinished()) emit finished();
}

void RankQuery::onTransferFinished(const net::TransferResult& result) {
    const int k = result.index;
    // An index outside 1..EngineCount is ignored, and so is an answer for an engine already done.
    if (k < 1 || k > EngineCount) return;
    Outcome& o = m_outcomes[size_t(k - 1)];
    if (o.done) return;
    // A block is no result page, whatever its status: judged before anything
    // else reads it, the page's marks with the page.
    const services::BlockRule rule = services::blockRuleOf(engine(k).service);
    if (services::blockedTransfer(rule, result)) {
        block(k);
        return;
    }
    if (!result.answered() || (m_httpErrorsFail && !net::isSuccess(result.status))) {
        // No answer will come: say so instead of showing the page forever.
        o.unanswered = true;
        o.status = ConnectFailedText;
        finish(k);
        return;
    }
    // The worker changes only its own copy of the state, so Read carries the advanced copy back to
    // be stored.
    struct Read {
        Step step;
        EngineState state;
        bool blocked = false;
    };
    // The first function captures copies and the shared definitions, never members, so a page is
    // read by the rules the query started with. The second function checks done again because the
    // engine may have ended while its page was read.
    m_reader.read(
        [k, state = m_states[size_t(k - 1)], body = result.body(), keyword = m_keyword,
         siteKey = m_siteKey, marks = rule.marks, definitions = m_definitions]() mutable {
            const QString text = answerText(body);
            if (services::blockedPage(marks, text, {body}))
                return Read{Step(), std::move(state), true};
            Step step = readPage(EngineRules::of(*definitions), k, state, text, keyword, siteKey);
            return Read{std::move(step), std::move(state)};
        },
        [this, k](const Read& r) {
            if (r.blocked) {
                if (!m_outcomes[size_t(k - 1)].done) block(k);
                return;
            }
            m_states[size_t(k - 1)] = r.state;
            applyStep(k, r.step);
        });
}

// Found, NotFound and Failed end the engine, and only Found keeps a link. NextPage goes through
// send(), so every later page also waits for its pacing turn.
void RankQuery::applyStep(int k, const Step& step) {
    Outcome& o = m_outcomes[size_t(k - 1)];
    if (o.done) return;
    o.kind = step.kind;
    o.status = step.status;
    if (step.kind == Step::Kind::NextPage) {
        emit engineChanged(k);
        send(k, step.request);
        return;
    }
    if (step.kind == Step::Kind::Found) o.link = step.link;
    finish(k);
}

} // namespace keyword
