#pragma once

#include "friendlinks/linkchecker.h"
#include "ui/toolhost.h"

#include <QFrame>

class QTreeWidget;
class QTreeWidgetItem;
namespace net {
class TransferSlot;
struct TransferResult;
} // namespace net

// The friend-link tab (container Frame1(3) holding Lv1): the hosts the site's
// home page links to, one row each, and what the checks learn about them.
class FriendLinksPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit FriendLinksPanel(ToolHost* host, QWidget* parent = nullptr);
    ~FriendLinksPanel() override;

    QTreeWidget* linkList() const { return m_linkList; }
    // The seven columns of the link list, in order.
    void setUpColumns();

    // Fetches the home page of the host's address on Inet1(19).
    void runQuery() override;
    // The home page's answer: lists its linked hosts and starts their checks.
    void readPage(const QByteArray& body);
    // The site whose home page was last asked for.
    QString friendSiteAddress() const { return m_friendSiteAddress; }

    // The column of the check step in progress (1, 4, 5 or 6).
    int colIndex() const { return m_checker->colIndex(); }
    bool isChecking() const { return m_checker->isRunning(); }
    // Inet30(i) of row i, null before the row's turn; Inet30(0) is never used.
    net::TransferSlot* linkSlot(int i) const { return m_checker->linkSlot(i); }

private:
    void onSiteSlotFinished(const net::TransferResult& result);
    void fillList(const QStringList& hosts);
    void onCellChanged(int row, int column, const QString& text,
                       friendlinks::LinkChecker::Tone tone);
    void onChecksFinished(bool runtimeMissing);
    void onItemDoubleClicked(QTreeWidgetItem* item);

    ToolHost* m_host;
    QTreeWidget* m_linkList;
    friendlinks::LinkChecker* m_checker;
    QString m_friendSiteAddress;
};
