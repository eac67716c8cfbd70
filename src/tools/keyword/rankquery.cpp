#include "keyword/rankquery.h"

#include "net/transferslot.h"
#include "services/definitions.h"

namespace keyword {

RankQuery::RankQuery(net::SlotGroup* transfers, QObject* parent)
    : QObject(parent), m_slots(transfers) {
    connect(m_slots, &net::SlotGroup::finished, this, &RankQuery::onTransferFinished);
}

void RankQuery::setTimeoutMs(int ms) {
    m_timeoutMs = ms;
    for (int k = 1; k <= EngineCount; ++k)
        if (net::TransferSlot* slot = m_slots->at(k)) slot->setTimeoutMs(ms);
}

const EngineState& RankQuery::state(int k) const {
    return m_states[size_t(qBound(1, k, EngineCount) - 1)];
}

void RankQuery::send(int k, const Request& request) {
    if (net::TransferSlot* slot = m_slots->at(k))
        slot->issue(request.url, request.method, QByteArray(), request.headers);
}

void RankQuery::start(const QString& address, const QString& keyword, const EngineTicks& engines,
                      const Validation& inputs) {
    // Fresh slots: nothing an earlier query asked for can report any more;
    // nor can a page of it still being read.
    m_slots->recreate();
    m_reader.reset();
    setTimeoutMs(m_timeoutMs);
    m_keyword = keyword;
    m_siteKey = keyword::siteKey(address);
    // Looked up once a query; the reading work is handed them.
    m_definitions = services::Definitions::current();
    const EngineRules& rules = EngineRules::of(*m_definitions);
    for (int k = 1; k <= EngineCount; ++k) {
        Outcome& o = m_outcomes[size_t(k - 1)];
        o = Outcome();
        o.chosen = engines[size_t(k - 1)];
        o.done = !o.chosen;
        m_states[size_t(k - 1)] = startState(rules, k, inputs);
    }
    for (int k = 1; k <= EngineCount; ++k) {
        if (!m_outcomes[size_t(k - 1)].chosen) continue;
        const EngineState& s = m_states[size_t(k - 1)];
        m_outcomes[size_t(k - 1)].status = pendingText(s.currentPage);
        emit engineChanged(k);
        send(k, firstPageRequest(rules, k, m_keyword, s.currentPage, s.perPage));
    }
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
    emit engineChanged(k);
    if (isFinished()) emit finished();
}

void RankQuery::onTransferFinished(const net::TransferResult& result) {
    const int k = result.index;
    if (k < 1 || k > EngineCount) return;
    Outcome& o = m_outcomes[size_t(k - 1)];
    if (o.done) return;
    if (!result.answered() || (m_httpErrorsFail && !net::isSuccess(result.status))) {
        // No answer will come: say so instead of showing the page forever.
        o.unanswered = true;
        o.status = ConnectFailedText;
        finish(k);
        return;
    }
    struct Read {
        Step step;
        EngineState state;
    };
    m_reader.read(
        [k, state = m_states[size_t(k - 1)], body = result.body(), keyword = m_keyword,
         siteKey = m_siteKey, definitions = m_definitions]() mutable {
            Step step = readAnswer(EngineRules::of(*definitions), k, state, body, keyword, siteKey);
            return Read{std::move(step), std::move(state)};
        },
        [this, k](const Read& r) {
            m_states[size_t(k - 1)] = r.state;
            applyStep(k, r.step);
        });
}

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
