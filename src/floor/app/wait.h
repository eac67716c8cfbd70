#pragma once

#include <QEventLoop>
#include <QTimer>

// The program's one way to wait in place. Three steps of its behaviour wait
// for something while the windows keep painting: the synchronous PageRank
// request (no user input meanwhile; site::PageRankChecksum::requestPageRank,
// with the wait for its engine's turn in site::PageRankClient::ask),
// the pause of the self-update's hand-over (startup::waitSeconds) and the
// installer runs of the runtime download (update::ProcessRunner::run). Each
// waits here, in a local event loop; nothing else in the program runs the
// event loop itself (the command line waits here for its query), and no
// answer is ever pulled through one.
namespace wait {

class Wait {
public:
    explicit Wait(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents) : m_flags(flags) {}
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // Ends the wait; called before run(), run() returns at once.
    void done() {
        m_done = true;
        m_loop.quit();
    }

    // Waits until done() or until timeoutMs has passed (negative: no limit);
    // true when done() ended it.
    bool run(int timeoutMs = -1) {
        if (m_done) return true;
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        if (timeoutMs >= 0) {
            QObject::connect(&limit, &QTimer::timeout, &m_loop, &QEventLoop::quit);
            limit.start(timeoutMs);
        }
        m_loop.exec(m_flags);
        return m_done;
    }

private:
    QEventLoop m_loop;
    QEventLoop::ProcessEventsFlags m_flags;
    bool m_done = false;
};

} // namespace wait
