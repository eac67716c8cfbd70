#include "friendlinks/friendlinksquery.h"

#include "friendlinks/links.h"
#include "net/transferslot.h"
#include "services/requests.h"

namespace friendlinks {

FriendLinksQuery::FriendLinksQuery(net::SlotGroup* transfers, LinkChecker::PageRankLookup pageRank,
                                   QObject* parent)
    : QObject(parent), m_slots(transfers), m_checker(new LinkChecker(std::move(pageRank), this)) {
    connect(m_checker, &LinkChecker::cellChanged, this, &FriendLinksQuery::cellChanged);
    connect(m_checker, &LinkChecker::finished, this, &FriendLinksQuery::finished);
    if (m_slots)
        connect(m_slots, &net::SlotGroup::finished, this, &FriendLinksQuery::onTransferFinished);
}

void FriendLinksQuery::start(const QString& addressText) {
    m_reader.reset();
    m_addressText = addressText;
    // The site address of a query, as the site overview makes it.
    m_site = site::normalizeAddress(addressText);
    if (net::TransferSlot* slot = m_slots ? m_slots->at(PageSlot) : nullptr)
        slot->issue(m_site, QStringLiteral("Get"));
}

void FriendLinksQuery::onTransferFinished(const net::TransferResult& result) {
    if (result.index != PageSlot) return;
    if (!result.answered()) {
        emit pageFailed(result.outcome);
        return;
    }
    m_reader.read(
        [result, addressText = m_addressText] {
            return extractLinks(linkPageText(result.body()), addressText);
        },
        [this](const QStringList& hosts) {
            emit hostsFound(hosts);
            // A new list replaces the running check; an empty one
            // ends it, the rows it wrote to being gone.
            m_checker->start(hosts, m_site);
        });
}

} // namespace friendlinks
