/*
 * Shows the friend-link tab. FriendLinksQuery reports the hosts that the site's home page links
 * to, then each check's findings, and this panel turns them into rows of the tree list. fillList
 * numbers the rows from 1, as the checker does, so a reported row r is top-level item r - 1. If
 * the checks end while the PageRank component is missing, the host is asked to offer its download.
 * Double-clicking a row opens that row's host.
 */
#include "friendlinks/friendlinkspanel.h"

#include "services/pagerank.h"
#include "ui/layout.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor UnreachableGrey(192, 192, 192);
const QColor NoLinkRed(255, 0, 0);

} // namespace

FriendLinksPanel::FriendLinksPanel(ToolHost* host, QWidget* parent)
    : QFrame(parent), m_host(host), m_linkList(new QTreeWidget(this)),
      m_query(new friendlinks::FriendLinksQuery(
          host->siteSlots(),
          [this](const QString& h) {
              // The client is looked up on every call, so a host without a PageRank client gives
              // RuntimeMissing for that row, which the checker remembers for onChecksFinished.
              site::PageRankClient* client = m_host->pageRank();
              return client ? client->ggPr(h) : site::RuntimeMissing;
          },
          this)) {
    setObjectName(QStringLiteral("Frame1(3)"));
    setFrameShape(QFrame::NoFrame);
    m_linkList->setObjectName(QStringLiteral("Lv1"));
    m_linkList->setToolTip(QStringLiteral("双击访问选中的地址"));
    m_linkList->setRootIsDecorated(false);
    m_linkList->setUniformRowHeights(true);
    m_linkList->setAlternatingRowColors(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_linkList);

    connect(m_query, &friendlinks::FriendLinksQuery::hostsFound, this, &FriendLinksPanel::fillList);
    connect(m_query, &friendlinks::FriendLinksQuery::cellChanged, this,
            &FriendLinksPanel::onCellChanged);
    connect(m_query, &friendlinks::FriendLinksQuery::finished, this,
            &FriendLinksPanel::onChecksFinished);
    connect(m_linkList, &QTreeWidget::itemDoubleClicked, this,
            &FriendLinksPanel::onItemDoubleClicked);
}

FriendLinksPanel::~FriendLinksPanel() = default;

void FriendLinksPanel::setUpColumns() {
    m_linkList->setColumnCount(7);
    m_linkList->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("本站友情链接列表"),
                                 QStringLiteral("百度收录"), QStringLiteral("百度快照"),
                                 QStringLiteral("GGPR"), QStringLiteral("alexa"),
                                 QStringLiteral("有无反链")});
    // Widths in the list's own units (twips): 550 and 2800; the rest default.
    // The header's own minimum (worked out from its font) would widen the
    // narrow first column; its two characters fit in the given width.
    m_linkList->header()->setMinimumSectionSize(
        qMin(m_linkList->header()->minimumSectionSize(), layout::px(550)));
    // Set after the minimum is lowered, so column 0 can take the narrow width.
    m_linkList->setColumnWidth(0, layout::px(550));
    m_linkList->setColumnWidth(1, layout::px(2800));
}

void FriendLinksPanel::runQuery() {
    // A failed page request leaves the list as it was.
    m_query->start(m_host->addressText());
}

void FriendLinksPanel::fillList(const QStringList& hosts) {
    // Clearing drops the previous rows, so late cell changes meant for them find no item and are
    // ignored.
    m_linkList->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(hosts.size());
    int number = 0;
    for (const QString& h : hosts)
        items.append(new QTreeWidgetItem({QString::number(++number), h}));
    m_linkList->addTopLevelItems(items);
}

void FriendLinksPanel::onCellChanged(int row, int column, const QString& text,
                                     friendlinks::LinkChecker::Tone tone) {
    // Rows arrive numbered from 1. A row past the end of the list, or one reported after a clear,
    // gives null and is dropped.
    QTreeWidgetItem* item = m_linkList->topLevelItem(row - 1);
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
        // Clearing the role, rather than setting a colour, gives the cell back the view's default
        // foreground.
        item->setData(column, Qt::ForegroundRole, QVariant());
        break;
    }
}

void FriendLinksPanel::onChecksFinished(bool runtimeMissing) {
    // Only the missing component is acted on; a normal end leaves everything as it is.
    if (!runtimeMissing) return;
    m_host->offerRuntimeDownload(this);
}

void FriendLinksPanel::onItemDoubleClicked(QTreeWidgetItem* item) {
    // Column 1 holds the host, and its text is passed on as the address to open.
    if (item) m_host->openAddress(item->text(1));
}
