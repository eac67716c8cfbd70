#pragma once

#include "ui/toolhost.h"

#include <QFrame>

class QTreeWidget;

// The friend-link tab's list (container Frame1(3) holding Lv1).
class FriendLinksPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit FriendLinksPanel(ToolHost* host, QWidget* parent = nullptr);

    QTreeWidget* Lv1() const { return m_lv1; }
    // The seven columns of the link list, in order.
    void setUpColumns();

    // Fetches the home page of the host's address on Inet1(19).
    void runQuery() override;
    // The site whose home page was last asked for.
    QString friendSiteAddress() const { return m_friendSiteAddress; }

private:
    ToolHost* m_host;
    QTreeWidget* m_lv1;
    QString m_friendSiteAddress;
};
