#pragma once

#include "text/gbk.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>

class QUrl;

namespace net {

class Inflater;
class WireReply;

// Transfer states a completion handler acts on.
constexpr int StateError = 11;     // no answer: refused, reset, host unknown, time-out
constexpr int StateCompleted = 12; // the server answered, whatever its HTTP status

// Whether an HTTP status is a success (2xx); a completed transfer may carry
// an error page or a redirect that was not followed.
constexpr bool isSuccess(int httpStatus) {
    return httpStatus >= 200 && httpStatus < 300;
}

// One asynchronous HTTP transfer that carries one request at a time. A request
// issued while the slot is busy is refused and nothing is sent. When the
// transfer ends, stateChanged(index, 12) or stateChanged(index, 11) arrives on
// the UI thread; after cancel() nothing arrives. After state 12 the body is
// read with the chunk readers until one comes back empty. State 12 always
// carries the whole body: one shorter than its Content-Length, a chunked body
// without its last chunk, a body whose gzip or deflate encoding does not
// decode, one beyond maxBodyBytes() and a transfer past its deadline all end
// in state 11 with nothing to read. Redirects are
// followed (at most MaxRedirects, never from https down to http) with the same
// header lines; 301/302/303 turn a POST into a GET.
class TransferSlot : public QObject {
    Q_OBJECT
public:
    explicit TransferSlot(int index, QObject* parent = nullptr);
    ~TransferSlot() override;

    int index() const { return m_index; }
    bool isBusy() const;
    // Changes with every issue() and cancel(); a collector that sees it change
    // while the event loop ran knows the body it was reading is gone.
    quint64 generation() const { return m_generation; }

    // GET without extra header lines.
    bool issue(const QString& url);
    // The same with the method named ("Get", "GET", "Post"; case ignored).
    bool issue(const QString& url, const QString& method);
    // GET or POST with a body and a block of extra header lines "Name: value"
    // joined by CR LF; each line is sent as it stands.
    bool issue(const QString& url, const QString& method, const QByteArray& body,
               const QString& headerBlock);
    // Abandon the running request; no state event follows.
    void cancel();

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // One response header by name (case ignored); empty when absent.
    QString responseHeader(const QString& name) const;
    int httpStatus() const;

    // Next part of the body as bytes; empty when the body is exhausted.
    QByteArray getChunkBytes();
    // Next part of the body decoded from GBK (a character split across two
    // chunks is decoded whole); empty when the body is exhausted.
    QString getChunkText();

    // The collectors' side of the same readers, without a copy per chunk:
    // the part of the body not handed out yet (shared with the slot, not
    // copied), moving past the next chunk as getChunkBytes() would (its size,
    // 0 when the body is exhausted), and the next chunk decoded from GBK onto
    // the end of text (false when exhausted; the first call reserves room for
    // the rest of the body, so the text grows without being copied).
    QByteArray unreadBody() const;
    qsizetype skipChunk();
    bool appendChunkText(QString& text);
    // The same unread part as unreadBody(), as the pieces the HTTP stack
    // handed over when nothing has been read yet: a reader that can take them
    // one after the other spares joining them into one block.
    QList<QByteArray> unreadPieces() const;

    // Transfer time-out: a transfer that receives nothing for this long ends in
    // state 11. It counts from the last data seen, not from the start, so a large
    // download on a slow line is not cut off while it still makes progress.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Whole-transfer deadline, redirects included: a server that trickles a
    // byte now and then never trips the time-out above but ends here in
    // state 11. 0 turns it off (a large download on a slow line).
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    int deadlineMs() const { return m_deadlineMs; }

    // Largest body kept, counted after decompression; a longer one ends the
    // transfer in state 11 and its memory is given back. Downloads of
    // installers raise it.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    static constexpr int DefaultDeadlineMs = 5 * 60 * 1000;
    static constexpr qint64 DefaultMaxBodyBytes = 16 * 1024 * 1024;

    // Chunk size the readers hand out; only the whole body matters.
    static constexpr qsizetype ChunkSize = 16 * 1024;
    // Redirects followed for one request; one more ends the transfer in state 11.
    static constexpr int MaxRedirects = 10;

signals:
    void stateChanged(int index, int state);

private:
    void send(const QUrl& url, const QByteArray& verb, const QByteArray& body);
    // Ends the request just issued in state 11, from the event loop.
    void failLater();
    void onMetaData();
    void onReadyRead();
    // One block of the body as it came; false when it ended the transfer
    // (the slot may be gone then).
    bool takeData(const QByteArray& data);
    void onFinished();
    void onTimeout();
    // Ends the running transfer in state 11, its body given back.
    void fail();
    void dropReply();

    int m_index;
    QString m_tag;
    std::unique_ptr<WireReply> m_reply;
    // Counts the requests sent; an event of an earlier one is ignored.
    quint64 m_sent = 0;
    bool m_failPending = false; // no HTTP stack: state 11 is on its way
    bool m_finished = false;
    // The body: a plain one is kept as the pieces the stack handed over (no
    // copy while the transfer runs) and joined into m_body only when a reader
    // asks for it whole; a decompressed one is written to m_body directly.
    mutable QList<QByteArray> m_pieces;
    mutable QByteArray m_body;
    mutable qsizetype m_piecesBytes = 0;
    const QByteArray& body() const;
    qsizetype bodySize() const { return m_body.size() + m_piecesBytes; }
    void clearBody();
    qsizetype m_readPos = 0;
    gbk::Decoder m_textDecoder; // keeps a lead byte cut off at a chunk's end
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
    quint64 m_generation = 0;
    // The request as issued, sent again to a redirect's target.
    QString m_headerBlock;
    QByteArray m_requestVerb;
    QByteArray m_requestBody;
    int m_redirects = 0;
};

// A numbered group of slots, object names "<name>(<i>)" for i in first..last.
// Every member's state change is forwarded as the group's stateChanged.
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
    void stateChanged(int index, int state);

private:
    QString m_name;
    int m_first;
    int m_last;
    QVector<TransferSlot*> m_slots;
};

// Reading a completed body. Each lets the event loop run between chunks so
// other completions, clicks and new queries can run; when the slot is
// cancelled or reissued meanwhile, collection ends with what was read.
QString collectText(TransferSlot* slot); // GBK text chunks
QByteArray collectBytes(TransferSlot* slot, bool yieldBetweenChunks = true);
QByteArray collectOneChunk(TransferSlot* slot);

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
