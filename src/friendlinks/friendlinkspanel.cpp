#include "friendlinks/friendlinkspanel.h"

#include "net/transferslot.h"
#include "site/requests.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

FriendLinksPanel::FriendLinksPanel(ToolHost* host, QWidget* parent)
    : QFrame(parent), m_host(host), m_lv1(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("Frame1(3)"));
    setFrameShape(QFrame::NoFrame);
    m_lv1->setObjectName(QStringLiteral("Lv1"));
    m_lv1->setRootIsDecorated(false);
    m_lv1->setUniformRowHeights(true);
    m_lv1->setAlternatingRowColors(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lv1);
}

void FriendLinksPanel::setUpColumns() {
    m_lv1->setColumnCount(7);
    m_lv1->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("本站友情链接列表"),
                            QStringLiteral("百度收录"), QStringLiteral("百度快照"),
                            QStringLiteral("GGPR"), QStringLiteral("alexa"),
                            QStringLiteral("有无反链")});
    // Widths in the list's own units (twips): 550 and 2800; the rest default.
    // The header's own minimum (worked out from its font) would widen the
    // narrow first column; its two characters fit in the given width.
    m_lv1->header()->setMinimumSectionSize(qMin(m_lv1->header()->minimumSectionSize(), 550 / 15));
    m_lv1->setColumnWidth(0, 550 / 15);
    m_lv1->setColumnWidth(1, 2800 / 15);
}

void FriendLinksPanel::runQuery() {
    m_friendSiteAddress = site::normalizeAddress(m_host->addressText());
    // Not cancelled first: while the previous home page is still on its way,
    // the slot refuses and that earlier answer is the one handled.
    if (net::SlotGroup* group = m_host->siteSlots())
        if (net::TransferSlot* slot = group->at(19))
            slot->issue(m_friendSiteAddress, QStringLiteral("Get"));
}
