#pragma once

#include "friendlinks/linkchecker.h"
#include "net/answerreader.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace net {
class SlotGroup;
class TransferSlot;
struct TransferResult;
enum class Outcome;
} // namespace net

namespace friendlinks {

// The friend-link query: the site's home page is asked for on one slot of the
// site slots, the hosts it links to are taken out of it off the window's
// thread, and then each host is checked in turn (LinkChecker), every finding
// reported as a change of its cell. start() does not cancel the slot: while
// an earlier home page is still on its way the slot refuses, and that earlier
// page is the one read, for the latest query. A page still being read when
// start() is called is dropped.
class FriendLinksQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int PageSlot = 19;

    // The slots are the caller's; pageRank answers the PageRank step.
    FriendLinksQuery(net::SlotGroup* transfers, LinkChecker::PageRankLookup pageRank,
                     QObject* parent = nullptr);

    // Asks for the home page of the site the address box's text names.
    void start(const QString& addressText);
    // The site whose home page was last asked for.
    QString friendSite() const { return m_site; }

    bool isChecking() const { return m_checker->isRunning(); }
    // The column of the check step in progress (1, 4, 5 or 6).
    int stepColumn() const { return m_checker->stepColumn(); }
    // Inet30(i) of row i, null before the row's turn; Inet30(0) is never used.
    net::TransferSlot* linkSlot(int i) const { return m_checker->linkSlot(i); }

signals:
    // The home page's linked hosts, rows 1 up, in order; their checks follow.
    // An empty list ends any running check.
    void hostsFound(const QStringList& hosts);
    // The home page request got no whole answer; nothing else changes.
    void pageFailed(net::Outcome outcome);
    // What a check found in a row's cell.
    void cellChanged(int row, int column, const QString& text, friendlinks::LinkChecker::Tone tone);
    // The last row is checked; runtimeMissing when some row's PageRank could
    // not be asked for want of the component.
    void finished(bool runtimeMissing);

private:
    void onTransferFinished(const net::TransferResult& result);

    net::SlotGroup* m_slots;
    LinkChecker* m_checker;
    QString m_addressText;
    QString m_site;
    net::AnswerReader m_reader{this};
};

} // namespace friendlinks
