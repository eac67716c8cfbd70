#pragma once

#include <QString>
#include <QVector>

// The PageRank component: the checksum the toolbar PageRank service asks for,
// and the synchronous request to that service.
class CheckSum {
public:
    CheckSum() = default;
    virtual ~CheckSum() = default;

    // Initial value of the checksum hash.
    quint32 GOOGLE_MAGIC = 0xE6359A60u;

    struct Triple {
        quint32 a;
        quint32 b;
        quint32 c;
    };

    // a shifted right by b with zeros coming in.
    static quint32 zeroFill(quint32 a, int b);
    static Triple mix(quint32 a, quint32 b, quint32 c);

    quint32 GoogleCH(const QVector<quint32>& k, int length, quint32 init) const;
    quint32 GoogleCH(const QVector<quint32>& k, int length) const;
    quint32 GoogleCH(const QString& text, int length) const;
    quint32 GoogleCH(const QString& text) const;

    // Each value split into its four bytes, lowest first, then three zeros.
    static QVector<quint32> c32to8bit(const QVector<quint32>& values);

    // The "ch" parameter of the request for url.
    QString CalculateChecksum(const QString& url) const;
    // "6" followed by the first hash alone.
    QString CalculateChecksumOld(const QString& url) const;

    // Asks the service for the PageRank of url and waits for it. The wait lets
    // the window repaint and other transfers finish but takes no user input.
    // Returns the third ":"-separated piece of the answer, or "查询失败!" when
    // the answer is unusable or the request failed or timed out.
    virtual QString getGooglePR(const QString& url);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

private:
    int m_timeoutMs = 30000;
};

namespace site {

inline const QString PageRankFailed = QStringLiteral("查询失败!");

// The full address of the PageRank request.
QString pageRankRequestUrl(const QString& url, const QString& ch);
// Its User-Agent and Accept lines joined by CR LF.
QString pageRankHeaders();
// The third piece of an answer of exactly three ":"-separated pieces,
// otherwise "查询失败!".
QString parsePageRankAnswer(const QString& answer);

} // namespace site
