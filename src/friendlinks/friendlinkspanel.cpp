/*
 * Shows the friend-link tab: a seven-column list of the sites a home page links to, filled in as
 * each link is checked. runQuery() sends the address to site slot 19; onSiteSlotState() reads the
 * completed body, and readPage() extracts the linked hosts, fills numbered rows and starts the
 * LinkChecker. The checker's cellChanged signals write text and colour into the rows, and its
 * finished signal may offer the runtime download. The constructor does not call setUpColumns(), so
 * the headers and widths appear only once it is called.
 */
#include "friendlinks/friendlinkspanel.h"

#include "app/browser.h"
#include "app/dialogs.h"
#include "friendlinks/links.h"
#include "net/transferslot.h"
#include "site/pagerank.h"
#include "site/requests.h"
#include "ui/layout.h"

#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Index of the home-page request in the host's site slot group.
constexpr int PageSlot = 19;
const QColor UnreachableGrey(192, 192, 192);
const QColor NoLinkRed(255, 0, 0);

} // namespace

FriendLinksPanel::FriendLinksPanel(ToolHost* host, QWidget* parent)
    : QFrame(parent), m_host(host), m_lv1(new QTreeWidget(this)),
      m_checker(new friendlinks::LinkChecker(
          [this](const QString& h) {
              site::PageRankClient* client = m_host->pageRank();
              // With no client the check gets RuntimeMissing, the same result as a component that
              // cannot be used.
              return client ? client->ggPr(h) : site::RuntimeMissing;
          },
          this)) {
    setObjectName(QStringLiteral("Frame1(3)"));
    setFrameShape(QFrame::NoFrame);
    // Double-clicks go through openAddress, which starts out opening the system browser.
    openAddress = [](const QString& address) { openInBrowser(address); };
    m_lv1->setObjectName(QStringLiteral("Lv1"));
    m_lv1->setToolTip(QStringLiteral("双击访问选中的地址"));
    m_lv1->setRootIsDecorated(false);
    m_lv1->setUniformRowHeights(true);
    m_lv1->setAlternatingRowColors(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lv1);

    connect(m_checker, &friendlinks::LinkChecker::cellChanged, this,
            &FriendLinksPanel::onCellChanged);
    connect(m_checker, &friendlinks::LinkChecker::finished, this,
            &FriendLinksPanel::onChecksFinished);
    connect(m_lv1, &QTreeWidget::itemDoubleClicked, this, &FriendLinksPanel::onItemDoubleClicked);
    // Without a site slot group nothing is connected, and query results never reach the list.
    if (net::SlotGroup* group = m_host->siteSlots())
        connect(group, &net::SlotGroup::stateChanged, this, &FriendLinksPanel::onSiteSlotState);
}

FriendLinksPanel::~FriendLinksPanel() = default;

void FriendLinksPanel::setUpColumns() {
    m_lv1->setColumnCount(7);
    m_lv1->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("本站友情链接列表"),
                            QStringLiteral("百度收录"), QStringLiteral("百度快照"),
                            QStringLiteral("GGPR"), QStringLiteral("alexa"),
                            QStringLiteral("有无反链")});
    // Widths in the list's own units (twips): 550 and 2800; the rest default.
    // The header's own minimum (worked out from its font) would widen the
    // narrow first column; its two characters fit in the given width.
    m_lv1->header()->setMinimumSectionSize(
        qMin(m_lv1->header()->minimumSectionSize(), layout::px(550)));
    // 550 twips is 36 px and 2800 twips 186 px, both rounded down.
    m_lv1->setColumnWidth(0, layout::px(550));
    m_lv1->setColumnWidth(1, layout::px(2800));
}

void FriendLinksPanel::runQuery() {
    // Kept so that the checker is started with the same site address that was fetched.
    m_friendSiteAddress = site::normalizeAddress(m_host->addressText());
    // Not cancelled first: while the previous home page is still on its way,
    // the slot refuses and that earlier answer is the one handled.
    if (net::SlotGroup* group = m_host->siteSlots())
        if (net::TransferSlot* slot = group->at(PageSlot))
            slot->issue(m_friendSiteAddress, QStringLiteral("Get"));
}

void FriendLinksPanel::onSiteSlotState(int index, int state) {
    // A failed page request leaves the list as it was.
    if (index != PageSlot || state != net::StateCompleted) return;
    net::TransferSlot* slot = m_host->siteSlots()->at(PageSlot);
    if (!slot) return;
    // Taken before collecting, because collectBytes runs the event loop and a new issue() changes
    // the generation.
    const quint64 request = slot->generation();
    // The panel may be destroyed while collection runs the event loop; the guard shows it.
    QPointer<FriendLinksPanel> self(this);
    const QByteArray body = net::collectBytes(slot);
    // A new page request sent while this one was read owns the list.
    if (!self || slot->generation() != request) return;
    readPage(body);
}

void FriendLinksPanel::readPage(const QByteArray& body) {
    // Links are judged against the address as typed, not the normalized one.
    const QStringList hosts =
        friendlinks::extractLinks(friendlinks::linkPageText(body), m_host->addressText());
    fillList(hosts);
    if (hosts.isEmpty()) {
        // The rows the running check wrote to are gone with the list.
        m_checker->stop();
        return;
    }
    m_checker->start(hosts, m_friendSiteAddress);
}

void FriendLinksPanel::fillList(const QStringList& hosts) {
    // Clearing deletes the old items, so the checker's later writes to those rows would find new
    // or no items.
    m_lv1->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(hosts.size());
    int number = 0;
    for (const QString& h : hosts)
        items.append(new QTreeWidgetItem({QString::number(++number), h}));
    m_lv1->addTopLevelItems(items);
}

void FriendLinksPanel::onCellChanged(int row, int column, const QString& text,
                                     friendlinks::LinkChecker::Tone tone) {
    // The checker's rows count from 1, like the numbers in column 0; row 0 or a row past the end
    // gives no item and is ignored.
    QTreeWidgetItem* item = m_lv1->topLevelItem(row - 1);
    if (!item) return;
    item->setText(column, text);
    switch (tone) {
    case friendlinks::LinkChecker::Tone::Grey:
        item->setForeground(column, UnreachableGrey);
        break;
    case friendlinks::LinkChecker::Tone::Red:
        item->setForeground(column, NoLinkRed);
        break;
    case friendlinks::LinkChecker::Tone::Normal:
        // Clearing the role lets the cell take the list's own text colour again.
        item->setData(column, Qt::ForegroundRole, QVariant());
        break;
    }
}

void FriendLinksPanel::onChecksFinished(bool runtimeMissing) {
    if (!runtimeMissing) return;
    dialogs::Message m;
    m.text = site::RuntimeNotice;
    m.caption = dialogs::applicationTitle();
    m.icon = dialogs::Icon::None;
    m.buttons = dialogs::Buttons::YesNo;
    // Only a Yes asks the host for the download; No or closing the box leaves it.
    if (dialogs::show(m) == dialogs::Answer::Yes) m_host->requestRuntimeDownload();
}

void FriendLinksPanel::onItemDoubleClicked(QTreeWidgetItem* item) {
    // Column 1 holds the linked host.
    if (item && openAddress) openAddress(item->text(1));
}
