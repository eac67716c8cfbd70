#pragma once

#include "net/wire.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <memory>

namespace net {

class Inflater;
class WireReply;

// How a transfer ended.
enum class Outcome {
    Answered,         // the server answered, whatever its HTTP status, with the whole body
    NoAnswer,         // refused, reset, host or proxy unknown, no HTTP answer, no HTTP stack
    CutShort,         // the answer broke off: its body shorter than its framing promised
    BadEncoding,      // its gzip or deflate encoding does not decode
    OverCap,          // the body is longer than maxBodyBytes()
    TimedOut,         // nothing came for timeoutMs(), or the deadline passed
    TooManyRedirects, // more than MaxRedirects
};

// Whether an HTTP status is a success (2xx); an answered transfer may carry
// an error page or a redirect that was not followed.
constexpr bool isSuccess(int httpStatus) {
    return httpStatus >= 200 && httpStatus < 300;
}

// A transfer's answer, delivered whole when the transfer ends. Only an
// answered transfer has a body; the others say why they failed.
struct TransferResult {
    int index = 0; // the slot's
    Outcome outcome = Outcome::NoAnswer;
    int status = 0; // HTTP status; 0 when no answer came
    QUrl url;       // where the last request went (after redirects)
    HeaderLines headers;
    // The body as the pieces the HTTP stack handed over (decompressed when
    // it came compressed): a reader that can take them one after the other
    // spares joining them.
    QList<QByteArray> pieces;

    bool answered() const { return outcome == Outcome::Answered; }
    qsizetype size() const;
    // The body in one block (joined when it came in several pieces).
    QByteArray body() const;
    // Its first n bytes at most, joining no more pieces than needed.
    QByteArray head(qsizetype n) const;
    // The body decoded from GBK.
    QString gbkText() const;
    // One response header by name (case ignored; several lines of it joined
    // by ", "); empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// One asynchronous HTTP transfer that carries one request at a time. A request
// issued while the slot is busy is refused and nothing is sent. When the
// transfer ends, finished() carries its whole result, on the UI thread; after
// cancel() nothing arrives. An answered result always carries the whole body:
// one shorter than its Content-Length, a chunked body without its last chunk,
// a body whose gzip or deflate encoding does not decode, one beyond
// maxBodyBytes() and a transfer past its deadline all end failed, without a
// body. Redirects are followed (at most MaxRedirects, never from https down
// to http) with the same header lines; 301/302/303 turn a POST into a GET.
class TransferSlot : public QObject {
    Q_OBJECT
public:
    explicit TransferSlot(int index, QObject* parent = nullptr);
    ~TransferSlot() override;

    int index() const { return m_index; }
    bool isBusy() const;

    // GET without extra header lines.
    bool issue(const QString& url);
    // The same with the method named ("Get", "GET", "Post"; case ignored).
    bool issue(const QString& url, const QString& method);
    // GET or POST with a body and a block of extra header lines "Name: value"
    // joined by CR LF; each line is sent as it stands.
    bool issue(const QString& url, const QString& method, const QByteArray& body,
               const QString& headerBlock);
    // Abandon the running request; nothing of it arrives any more.
    void cancel();

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Transfer time-out: a transfer that receives nothing for this long ends
    // timed out. It counts from the last data seen, not from the start, so a
    // large download on a slow line is not cut off while it still makes
    // progress.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Whole-transfer deadline, redirects included: a server that trickles a
    // byte now and then never trips the time-out above but ends here, timed
    // out. 0 turns it off (a large download on a slow line).
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    int deadlineMs() const { return m_deadlineMs; }

    // Largest body kept, counted after decompression; a longer one ends the
    // transfer over the cap and its memory is given back. Downloads of
    // installers raise it.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    static constexpr int DefaultDeadlineMs = 5 * 60 * 1000;
    static constexpr qint64 DefaultMaxBodyBytes = 16 * 1024 * 1024;
    // Redirects followed for one request; one more ends the transfer failed.
    static constexpr int MaxRedirects = 10;

signals:
    // The transfer ended. A handler may cancel, reissue or delete the slot.
    void finished(const net::TransferResult& result);
    // Body bytes of a 2xx answer came: so many so far, of the total
    // announced (-1 when none was). For a progress display only (a handler
    // must leave the slot alone); the body comes with finished().
    void received(int index, qint64 bytes, qint64 total);

private:
    void send(const QUrl& url, const QByteArray& verb, const QByteArray& body);
    // Ends the request just issued without an answer, from the event loop.
    void failLater();
    void onMetaData();
    void onReadyRead();
    // One block of the body as it came; false when it ended the transfer
    // (the slot may be gone then).
    bool takeData(const QByteArray& data);
    void onFinished();
    // Ends the running transfer failed, its body given back.
    void fail(Outcome why);
    // Hands the result over; touches nothing of the slot afterwards, since
    // a handler may delete it.
    void finish(Outcome outcome);
    void dropReply();
    void clearBody();

    int m_index;
    QString m_tag;
    std::unique_ptr<WireReply> m_reply;
    // Counts the requests sent; an event of an earlier one is ignored.
    quint64 m_sent = 0;
    bool m_failPending = false;  // no HTTP stack: the failure is on its way
    bool m_waitingProxy = false; // for the proxy's password
    // The proxy of the request sent last, and how often the request went
    // again through another after its proxy could not be reached.
    WireProxy m_proxy;
    int m_proxyRetries = 0;
    bool m_finished = false;
    // The body: a plain one is kept as the pieces the stack handed over (no
    // copy while the transfer runs); a decompressed one is written to
    // m_inflated directly.
    QList<QByteArray> m_pieces;
    qsizetype m_piecesBytes = 0;
    QByteArray m_inflated;
    qsizetype bodySize() const { return m_inflated.size() + m_piecesBytes; }
    QTimer m_timer;
    QTimer m_deadline;
    // The answer being received: bytes as they came over the wire (after
    // de-chunking), what its Content-Length promised, and the decoder of its
    // Content-Encoding.
    qint64 m_wireBytes = 0;
    qint64 m_announcedLength = -1;
    std::unique_ptr<Inflater> m_inflater;
    bool m_bodyFailed = false;
    int m_timeoutMs = 60000;
    int m_deadlineMs = DefaultDeadlineMs;
    qint64 m_maxBodyBytes = DefaultMaxBodyBytes;
    // Counts issue() and cancel(): a failure queued for an earlier request
    // is dropped.
    quint64 m_generation = 0;
    // The request as issued, sent again to a redirect's target.
    QString m_headerBlock;
    QByteArray m_requestVerb;
    QByteArray m_requestBody;
    int m_redirects = 0;
};

// A numbered group of slots, object names "<name>(<i>)" for i in first..last.
// Every member's result is forwarded as the group's finished().
class SlotGroup : public QObject {
    Q_OBJECT
public:
    SlotGroup(const QString& name, int first, int last, QObject* parent = nullptr);

    TransferSlot* at(int index) const;
    TransferSlot* operator[](int index) const { return at(index); }
    int first() const { return m_first; }
    int last() const { return m_last; }
    // Destroy every member (abandoning its transfer, no event) and create them again.
    void recreate();
    // Resize to first..last, every member new.
    void recreate(int first, int last);

signals:
    void finished(const net::TransferResult& result);
    void received(int index, qint64 bytes, qint64 total);

private:
    QString m_name;
    int m_first;
    int m_last;
    QVector<TransferSlot*> m_slots;
};

// Decoding.
QString utf8ToText(const QByteArray& bytes);
// The bytes as UTF-8, lower-cased; when that text (with every " " removed if
// ignoreSpacesInProbe) holds "charset=gbk" or "charset=gb2312", the bytes as
// GBK, lower-cased, instead. *wasGbk tells which was taken.
QString pageText(const QByteArray& bytes, bool ignoreSpacesInProbe, bool* wasGbk = nullptr);

// Header blocks (lines joined by CR LF, no CR LF after the last line).
QString browserHeaders();
QString browserHeadersShortAccept();
QString userAgentLine();

} // namespace net

Q_DECLARE_METATYPE(net::TransferResult)
