/*
 * Computes the checksum the PageRank service asks for and fetches a rank while the caller waits.
 * zeroFill and mix are the hash's building blocks. hash packs input values four to a word, twelve
 * to a round. checksum hashes "info:" plus the address, scrambles that value, expands it into
 * twenty words, splits those into bytes and hashes again. requestPageRank builds its request from
 * the current definitions and runs a TransferSlot under a local wait. It then judges whether the
 * answer was a block and parses it.
 */
#include "services/checksum.h"

#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/pacing.h"
#include "services/requests.h"
#include "text/gbk.h"

#include "app/wait.h"

#include <QEventLoop>

namespace site {

// With bit 31 set, the first shift clears it and the second shift moves the rest. Example: a =
// 0x80000000, b = 13 gives a >> 1 = 0x40000000, and the OR leaves it unchanged. Shifting that by
// 12 gives 0x40000, the same as an unsigned shift by 13.
quint32 PageRankChecksum::zeroFill(quint32 a, int b) {
    if (a & 0x80000000u) {
        a = (a >> 1) & 0x7FFFFFFFu;
        a |= 0x40000000u;
        return a >> ((b - 1) & 31);
    }
    return a >> (b & 31);
}

// Every step wraps modulo 2^32. The right shifts go through zeroFill, so no sign bit is ever
// copied in.
PageRankChecksum::Triple PageRankChecksum::mix(quint32 a, quint32 b, quint32 c) {
    a -= b;
    a -= c;
    a ^= zeroFill(c, 13);
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= zeroFill(b, 13);
    a -= b;
    a -= c;
    a ^= zeroFill(c, 12);
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= zeroFill(b, 5);
    a -= b;
    a -= c;
    a ^= zeroFill(c, 3);
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= zeroFill(b, 15);
    return {a, b, c};
}

// Values are consumed twelve at a time. Each group of four is added to one word shifted by 0, 8,
// 16 and 24 bits. The 0 to 11 values left over are added after the length.
quint32 PageRankChecksum::hash(const QVector<quint32>& k, int length, quint32 init) {
    // A length of 0 means the whole input. An explicit length can cover fewer values than k holds,
    // or more.
    if (length == 0) length = int(k.size());
    // Values past the end of k read as 0, so a length longer than the input
    // never reads outside it.
    auto at = [&k](int i) -> quint32 { return i < k.size() ? k[i] : 0u; };
    quint32 a = 0x9E3779B9u;
    quint32 b = 0x9E3779B9u;
    quint32 c = init;
    int i = 0;
    int n = length;
    while (n >= 12) {
        a += at(i) + (at(i + 1) << 8) + (at(i + 2) << 16) + (at(i + 3) << 24);
        b += at(i + 4) + (at(i + 5) << 8) + (at(i + 6) << 16) + (at(i + 7) << 24);
        c += at(i + 8) + (at(i + 9) << 8) + (at(i + 10) << 16) + (at(i + 11) << 24);
        const Triple t = mix(a, b, c);
        a = t.a;
        b = t.b;
        c = t.c;
        i += 12;
        n -= 12;
    }
    // The length goes into c before the tail. The tail adds to c only from bit 8 upward, so c's
    // lowest byte is left for the length. Example: length 13 runs one round over values 0 to 11,
    // leaving n = 1, so only a gets at(12).
    c += quint32(length);
    if (n == 11) c += at(i + 10) << 24;
    if (n >= 10) c += at(i + 9) << 16;
    if (n >= 9) c += at(i + 8) << 8;
    if (n >= 8) b += at(i + 7) << 24;
    if (n >= 7) b += at(i + 6) << 16;
    if (n >= 6) b += at(i + 5) << 8;
    if (n >= 5) b += at(i + 4);
    if (n >= 4) a += at(i + 3) << 24;
    if (n >= 3) a += at(i + 2) << 16;
    if (n >= 2) a += at(i + 1) << 8;
    if (n >= 1) a += at(i);
    return mix(a, b, c).c;
}

// Each UTF-16 code unit becomes one value. A unit above 255 spills into the neighbouring values'
// bits once it is shifted.
quint32 PageRankChecksum::hash(const QString& text, int length) {
    QVector<quint32> k;
    k.reserve(text.size());
    for (QChar ch : text)
        k.append(ch.unicode());
    return hash(k, length, HashSeed);
}

// The three trailing zeros make the output 4n + 3 long. For the 20 words of checksum() that is 83
// values, of which hash() is told to read 80.
QVector<quint32> PageRankChecksum::splitIntoBytes(const QVector<quint32>& values) {
    QVector<quint32> out(values.size() * 4 + 3, 0u);
    for (int j = 0; j < values.size(); ++j) {
        quint32 v = values[j];
        for (int b = 0; b < 4; ++b) {
            out[4 * j + b] = v & 255u;
            v >>= 8;
        }
    }
    return out;
}

// The first hash is scrambled as (h / 7) << 2 OR'd with (h % 13) & 7. Example: h = 100 gives 14 <<
// 2 = 56 and 9 & 7 = 1, so 57. Each next word is the previous minus 9, wrapping below zero. Those
// 20 words, taken as 80 bytes, are hashed again. The result is "6" followed by the decimal value.
QString PageRankChecksum::checksum(const QString& url) {
    quint32 h = hash(QStringLiteral("info:") + url);
    h = ((h / 7u) << 2) | ((h % 13u) & 7u);
    QVector<quint32> v(20);
    v[0] = h;
    for (int i = 1; i < 20; ++i)
        v[i] = v[i - 1] - 9u;
    h = hash(splitIntoBytes(v), 80, HashSeed);
    return QStringLiteral("6") + QString::number(h);
}

QString PageRankChecksum::singleHashChecksum(const QString& url) {
    return QStringLiteral("6") + QString::number(hash(QStringLiteral("info:") + url));
}

// The blocked flag is cleared first, so a request the slot refuses reports neither a block nor an
// answer. The result is then PageRankFailed, from parsing an empty answer.
QString PageRankChecksum::requestPageRank(const QString& url) {
    QString answer;
    m_blocked = false;
    const QString ch = checksum(url);
    // Asked on the window's thread, once a query.
    const auto definitions = services::Definitions::current();

    // The slot lives on this stack frame. The finished handler writes into result and wait, which
    // are locals here, so the handler must only run while this function waits.
    net::TransferSlot slot(0);
    slot.setTimeoutMs(m_timeoutMs);
    // The window repaints but takes no input until the service answers.
    wait::Wait wait(QEventLoop::ExcludeUserInputEvents);
    net::TransferResult result;
    QObject::connect(&slot, &net::TransferSlot::finished, &slot, [&](const net::TransferResult& r) {
        result = r;
        wait.done();
    });
    if (slot.issue(pageRankRequestUrl(*definitions, url, ch), QStringLiteral("GET"), QByteArray(),
                   pageRankHeaders(*definitions))) {
        // The slot's own time-out ends the transfer; the limit only makes
        // sure the wait can never outlive it.
        wait.run(m_timeoutMs + 1000);
        if (result.answered()) answer = result.gbkText();
        const services::BlockRule rule = services::blockRuleOf(QStringLiteral("pagerank"));
        m_blocked = services::blockedTransfer(rule, result) ||
                    services::blockedPage(rule.marks, answer, result.pieces);
        // Cancelling here stops anything more of this transfer from arriving before the slot and
        // the locals it writes to go out of scope.
        slot.cancel();
    }
    return parsePageRankAnswer(answer);
}

// Returns an empty address when the definitions hold no "pagerank" service.
QString pageRankRequestUrl(const services::Definitions& definitions, const QString& url,
                           const QString& ch) {
    const services::Definition* d = definitions.find(QStringLiteral("pagerank"));
    if (!d) return {};
    return services::requestUrl(*d, QStringLiteral("request"),
                                {{QStringLiteral("url"), url}, {QStringLiteral("checksum"), ch}});
}

QString pageRankRequestUrl(const QString& url, const QString& ch) {
    return pageRankRequestUrl(*services::Definitions::builtIn(), url, ch);
}

// The header lines come from the definition's "headers" list and its host. Without a "pagerank"
// definition the result is empty.
QString pageRankHeaders(const services::Definitions& definitions) {
    const services::Definition* d = definitions.find(QStringLiteral("pagerank"));
    return d ? services::headerBlock(d->list(QStringLiteral("headers")), d->host) : QString();
}

QString pageRankHeaders() {
    return pageRankHeaders(*services::Definitions::builtIn());
}

// Example: "a:b:5" gives "5". An empty answer splits into one piece, and "a:b:c:d" into four, so
// both give PageRankFailed.
QString parsePageRankAnswer(const QString& answer) {
    const QStringList pieces = answer.split(u':');
    return pieces.size() == 3 ? pieces.at(2) : PageRankFailed;
}

} // namespace site
