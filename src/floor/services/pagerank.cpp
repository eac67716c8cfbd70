/*
 * Asks for a page's PageRank through a component made by a replaceable factory, following the
 * pacing of the "pagerank" service's engine group. ask checks for a pause, takes a turn and waits
 * for it, sends the request, and reports a block to the Pacer. ggPr turns that answer into a cell
 * caption.
 */
#include "services/pagerank.h"

#include "app/wait.h"
#include "services/checksum.h"
#include "services/figures.h"
#include "services/pacing.h"

namespace site {

PageRankClient::PageRankClient() : m_factory([] { return std::make_unique<PageRankChecksum>(); }) {}

PageRankClient::~PageRankClient() = default;

void PageRankClient::setFactory(Factory factory) {
    m_factory = std::move(factory);
    // Dropping the component makes the next ask build one from the new factory.
    m_component.reset();
}

void PageRankClient::setTimeoutMs(int ms) {
    m_timeoutMs = ms;
    if (m_component) m_component->setTimeoutMs(ms);
}

bool PageRankClient::ensureComponent() {
    if (m_component) return true;
    try {
        // A factory that throws or returns null leaves no component, so ask reports RuntimeMissing
        // and tries the factory again on each call.
        m_component = m_factory ? m_factory() : nullptr;
    } catch (...) {
        m_component.reset();
    }
    if (m_component) m_component->setTimeoutMs(m_timeoutMs);
    return m_component != nullptr;
}

PageRankClient::Answer PageRankClient::ask(const QString& url) {
    if (!ensureComponent()) return {Status::RuntimeMissing, QString()};
    services::Pacer& pacer = services::Pacer::instance();
    const QString engine = services::engineOf(QStringLiteral("pagerank"));
    if (const QDateTime until = pacer.pausedUntil(engine); until.isValid())
        return {Status::Paused, QString(), until};
    if (const qint64 turn = pacer.takeTurn(engine); turn > 0) {
        // The request waits for its turn as it waits for its answer: the
        // window repaints, no user input.
        wait::Wait w(QEventLoop::ExcludeUserInputEvents);
        w.run(int(turn));
        // The pause is checked again after the wait, since another request may have been blocked
        // meanwhile; the turn already taken is not given back.
        if (const QDateTime until = pacer.pausedUntil(engine); until.isValid())
            return {Status::Paused, QString(), until};
    }
    QString r;
    try {
        r = m_component->requestPageRank(url);
    } catch (...) {
        return {Status::RuntimeMissing, QString()};
    }
    // The block is checked before the result, so a blocked answer is never read as a figure.
    if (m_component->lastAnswerBlocked()) {
        pacer.block(engine);
        return {Status::Blocked, QString()};
    }
    if (r == PageRankFailed) return {Status::Failed, r};
    return {Status::Answered, r};
}

QString PageRankClient::ggPr(const QString& url) {
    const Answer a = ask(url);
    switch (a.status) {
    case Status::RuntimeMissing:
        return RuntimeMissing;
    case Status::Failed:
        // A failed request shows as "0".
        return QStringLiteral("0");
    case Status::Blocked:
        return Blocked;
    case Status::Paused:
        return pausedCaption(a.pausedUntil);
    case Status::Answered:
        break;
    }
    // Only the first character of the answer's text is kept.
    return a.text.left(1);
}

} // namespace site
