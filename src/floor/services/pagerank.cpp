#include "services/pagerank.h"

#include "services/checksum.h"

namespace site {

PageRankClient::PageRankClient() : m_factory([] { return std::make_unique<PageRankChecksum>(); }) {}

PageRankClient::~PageRankClient() = default;

void PageRankClient::setFactory(Factory factory) {
    m_factory = std::move(factory);
    m_component.reset();
}

void PageRankClient::setTimeoutMs(int ms) {
    m_timeoutMs = ms;
    if (m_component) m_component->setTimeoutMs(ms);
}

bool PageRankClient::ensureComponent() {
    if (m_component) return true;
    try {
        m_component = m_factory ? m_factory() : nullptr;
    } catch (...) {
        m_component.reset();
    }
    if (m_component) m_component->setTimeoutMs(m_timeoutMs);
    return m_component != nullptr;
}

PageRankClient::Answer PageRankClient::ask(const QString& url) {
    if (!ensureComponent()) return {Status::RuntimeMissing, QString()};
    QString r;
    try {
        r = m_component->requestPageRank(url);
    } catch (...) {
        return {Status::RuntimeMissing, QString()};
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
        return QStringLiteral("0");
    case Status::Answered:
        break;
    }
    return a.text.left(1);
}

} // namespace site
