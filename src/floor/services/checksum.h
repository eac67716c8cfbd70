#pragma once

#include <QString>
#include <QVector>

namespace services {
class Definitions;
}

namespace site {

// The PageRank component: the checksum the toolbar PageRank service asks for,
// and the synchronous request to that service.
class PageRankChecksum {
public:
    PageRankChecksum() = default;
    virtual ~PageRankChecksum() = default;

    // Initial value of the checksum hash.
    static constexpr quint32 HashSeed = 0xE6359A60u;

    struct Triple {
        quint32 a;
        quint32 b;
        quint32 c;
    };

    // a shifted right by b with zeros coming in.
    static quint32 zeroFill(quint32 a, int b);
    static Triple mix(quint32 a, quint32 b, quint32 c);

    // The hash of the first length values of k (0: all of them), started
    // from init.
    static quint32 hash(const QVector<quint32>& k, int length, quint32 init = HashSeed);
    // The hash of the UTF-16 code units of text.
    static quint32 hash(const QString& text, int length = 0);

    // Each value split into its four bytes, lowest first, then three zeros.
    static QVector<quint32> splitIntoBytes(const QVector<quint32>& values);

    // The "ch" parameter of the request for url.
    static QString checksum(const QString& url);
    // The checksum of the older service: "6" followed by the first hash alone.
    static QString singleHashChecksum(const QString& url);

    // Asks the service for the PageRank of url and waits for it. The wait lets
    // the window repaint and other transfers finish but takes no user input.
    // Returns the third ":"-separated piece of the answer, or "查询失败!" when
    // the answer is unusable or the request failed or timed out.
    virtual QString requestPageRank(const QString& url);
    // Whether the last answer was a block of the service (by the "pagerank"
    // definition): a verification page, a redirect to one, a refusing status.
    bool lastAnswerBlocked() const { return m_blocked; }

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

private:
    int m_timeoutMs = 30000;
    bool m_blocked = false;
};

inline const QString PageRankFailed = QStringLiteral("查询失败!");

// The full address of the PageRank request, as the "pagerank" definition
// makes it ("{url}", "{checksum}"); without definitions, as the built-in
// file does.
QString pageRankRequestUrl(const services::Definitions& definitions, const QString& url,
                           const QString& ch);
QString pageRankRequestUrl(const QString& url, const QString& ch);
// Its header lines (User-Agent and Accept) joined by CR LF.
QString pageRankHeaders(const services::Definitions& definitions);
QString pageRankHeaders();
// The third piece of an answer of exactly three ":"-separated pieces,
// otherwise "查询失败!".
QString parsePageRankAnswer(const QString& answer);

} // namespace site
