/*
 * Runs one keyword rank check on every chosen search engine at once. start resets each engine's
 * outcome and state and sends its first page request through a slot group. Each finished transfer
 * either asks for the next page or settles that engine. finished is emitted when every engine is
 * done.
 */
#include "cli/rankquery.h"

#include "net/transferslot.h"

namespace cli {

namespace {

// Slots are numbered like engines, from 1; when at returns null, no request is sent.
void send(net::SlotGroup* group, int k, const keyword::Request& request) {
    if (net::TransferSlot* slot = group->at(k))
        slot->issue(request.url, request.method, QByteArray(), request.headers);
}

} // namespace

RankQuery::RankQuery(QObject* parent)
    : QObject(parent),
      m_slots(new net::SlotGroup(QStringLiteral("inetKeyWord"), 1, keyword::EngineCount, this)) {
    connect(m_slots, &net::SlotGroup::finished, this, &RankQuery::onTransferFinished);
}

void RankQuery::start(const QString& address, const QString& keyword,
                      const keyword::EngineTicks& engines, const keyword::Validation& inputs) {
    m_slots->recreate();
    m_keyword = keyword;
    m_siteKey = keyword::siteKey(address);
    for (int k = 1; k <= keyword::EngineCount; ++k) {
        Outcome& o = m_outcomes[size_t(k - 1)];
        o = Outcome();
        o.chosen = engines[size_t(k - 1)];
        // Engines not chosen count as done from the start, so isFinished waits only for the chosen
        // ones.
        o.done = !o.chosen;
        m_states[size_t(k - 1)] = keyword::startState(k, inputs);
    }
    for (int k = 1; k <= keyword::EngineCount; ++k) {
        if (!m_outcomes[size_t(k - 1)].chosen) continue;
        const keyword::EngineState& s = m_states[size_t(k - 1)];
        m_outcomes[size_t(k - 1)].status = keyword::pendingText(s.currentPage);
        send(m_slots, k, keyword::firstPageRequest(k, m_keyword, s.currentPage, s.perPage));
    }
    // With no engine chosen nothing is sent, so finished is emitted here, straight from start.
    if (isFinished()) emit finished();
}

bool RankQuery::isFinished() const {
    for (const Outcome& o : m_outcomes)
        if (!o.done) return false;
    return true;
}

bool RankQuery::allAnswered() const {
    for (const Outcome& o : m_outcomes)
        if (o.unanswered) return false;
    return true;
}

void RankQuery::finish(int k) {
    m_outcomes[size_t(k - 1)].done = true;
    if (isFinished()) emit finished();
}

void RankQuery::onTransferFinished(const net::TransferResult& result) {
    const int k = result.index;
    // Indices outside 1..EngineCount and engines already settled are ignored, so an engine never
    // finishes twice.
    if (k < 1 || k > keyword::EngineCount) return;
    Outcome& o = m_outcomes[size_t(k - 1)];
    if (o.done) return;
    // An error page or a redirect that was not followed is no result page:
    // for a scheduled check it is a failed request.
    if (!result.answered() || !net::isSuccess(result.status)) {
        // This makes allAnswered false for the whole run.
        o.unanswered = true;
        o.status = keyword::ConnectFailedText;
        finish(k);
        return;
    }
    const QByteArray body = result.body();

    const keyword::Step step =
        keyword::readAnswer(k, m_states[size_t(k - 1)], body, m_keyword, m_siteKey);
    o.kind = step.kind;
    o.status = step.status;
    // More pages to read: the engine stays open until a later page settles it.
    if (step.kind == keyword::Step::Kind::NextPage) {
        send(m_slots, k, step.request);
        return;
    }
    if (step.kind == keyword::Step::Kind::Found) o.link = step.link;
    finish(k);
}

} // namespace cli
