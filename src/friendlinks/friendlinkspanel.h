#pragma once

#include <QFrame>

class MainWindow;
class QTreeWidget;

// The friend-link tab's list (container Frame1(3) holding Lv1).
class FriendLinksPanel : public QFrame {
    Q_OBJECT
public:
    explicit FriendLinksPanel(MainWindow* main, QWidget* parent = nullptr);

    QTreeWidget* Lv1() const { return m_lv1; }
    // The seven columns of the link list, in order.
    void setUpColumns();

private:
    MainWindow* m_main;
    QTreeWidget* m_lv1;
};
