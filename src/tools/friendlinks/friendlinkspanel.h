#pragma once

#include "friendlinks/friendlinksquery.h"
#include "ui/toolhost.h"

#include <QFrame>

class QTreeWidget;
class QTreeWidgetItem;
namespace net {
class TransferSlot;
} // namespace net

// The friend-link tab (container Frame1(3) holding Lv1): the hosts the site's
// home page links to, one row each, and what the checks learn about them, as
// friendlinks::FriendLinksQuery reports them.
class FriendLinksPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit FriendLinksPanel(ToolHost* host, QWidget* parent = nullptr);
    ~FriendLinksPanel() override;

    QTreeWidget* linkList() const { return m_linkList; }
    // The seven columns of the link list, in order.
    void setUpColumns();

    // Asks for the home page of the host's address on Inet1(19).
    void runQuery() override;
    // The site whose home page was last asked for.
    QString friendSiteAddress() const { return m_query->friendSite(); }

    friendlinks::FriendLinksQuery* query() const { return m_query; }
    bool isChecking() const { return m_query->isChecking(); }
    // Inet30(i) of row i, null before the row's turn; Inet30(0) is never used.
    net::TransferSlot* linkSlot(int i) const { return m_query->linkSlot(i); }

private:
    void fillList(const QStringList& hosts);
    void onCellChanged(int row, int column, const QString& text,
                       friendlinks::LinkChecker::Tone tone);
    void onChecksFinished(bool runtimeMissing);
    void onItemDoubleClicked(QTreeWidgetItem* item);

    ToolHost* m_host;
    QTreeWidget* m_linkList;
    friendlinks::FriendLinksQuery* m_query;
};
