#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace site {

class PageRankChecksum;

// Shown instead of a PageRank when the component cannot be used.
inline const QString RuntimeMissing = QStringLiteral("请安装.NET Framework 2.0");

// The one PageRank client of the program: it makes the component on first
// use through a factory (tests install one that fails, standing for a
// missing runtime) and asks it synchronously. The wait repaints the window
// but takes no user input, and gives up after the time-out.
class PageRankClient {
public:
    using Factory = std::function<std::unique_ptr<PageRankChecksum>()>;

    PageRankClient();
    ~PageRankClient();
    PageRankClient(const PageRankClient&) = delete;
    PageRankClient& operator=(const PageRankClient&) = delete;

    void setFactory(Factory factory);
    void setTimeoutMs(int ms);
    int timeoutMs() const { return m_timeoutMs; }

    enum class Status {
        Answered,
        Failed,
        RuntimeMissing,
        Blocked, // the service answered with a block; its engine is backed off
        Paused,  // its engine is backed off: nothing was sent
    };
    struct Answer {
        Status status;
        QString text;               // the service's rank text when answered
        QDateTime pausedUntil = {}; // Paused: when the engine may be asked again
    };
    // Asks for the PageRank of url (a full "http://" address), in the turn
    // of its engine (services::Pacer: the wait for the turn is part of the
    // request's own); nothing is sent while the engine is backed off.
    Answer ask(const QString& url);

    // The display rule of the friend-link checks: the first character of the
    // answer, "0" when the service failed, RuntimeMissing when the component
    // cannot be used, site::Blocked or the pause caption for a block.
    QString ggPr(const QString& url);

private:
    bool ensureComponent();

    Factory m_factory;
    std::unique_ptr<PageRankChecksum> m_component;
    int m_timeoutMs = 30000;
};

} // namespace site
