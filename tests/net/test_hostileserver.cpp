// Transfer slots against servers that misbehave: bodies cut short, broken
// compression, endless bodies, trickles. Each case runs many times because
// the faults it guards against showed up in a few runs out of twenty.

#include "net/transferslot.h"
#include "net/wire.h"
#include "rawserver.h"

#include <QSignalSpy>
#include <QTest>

#include <zlib.h>

using net::TransferResult;
using net::TransferSlot;

namespace {

// How a transfer ended, as the tables below state it: with its answer, or
// without one.
constexpr int StateError = 11;
// Only the split between the two values matters: fetch maps an answered result to StateCompleted
// and anything else to StateError.
constexpr int StateCompleted = 12;

TransferResult lastResult(const QSignalSpy& spy) {
    // The result is the first argument of the last finished signal.
    return spy.last().at(0).value<TransferResult>();
}

// Each framing row repeats this many times, on a fresh slot each run.
constexpr int Runs = 20;

QByteArray head(const QByteArray& lines) {
    // The row's lines go between Content-Type and the added \r\n that ends the head, so each must
    // end in \r\n itself.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + lines + "\r\n";
}

// Frames body as chunks of piece bytes with hex sizes, e.g. 20000 bytes in pieces of 1000 give 20
// chunks headed 3e8; without lastChunk the closing 0 chunk is left off, so the framing never ends
// the body.
QByteArray chunked(const QByteArray& body, qsizetype piece, bool lastChunk) {
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); i += piece) {
        const QByteArray part = body.mid(i, piece);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    if (lastChunk) out += "0\r\n\r\n";
    return out;
}

// windowBits 31: gzip wrapper, 15: zlib wrapper, -15: raw deflate.
QByteArray compress(const QByteArray& data, int windowBits) {
    z_stream z{};
    // Level 9 and memLevel 9; windowBits alone picks the wrapper.
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // Sized from deflateBound, which zlib gives as enough for one deflate call with Z_FINISH, plus
    // 64 bytes.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Trimmed to the bytes deflate produced.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray page(int bytes) {
    QByteArray b;
    // Numbered lines so no two parts of the page are alike; the loop overshoots and left() cuts to
    // exactly bytes.
    for (int i = 0; b.size() < bytes; ++i)
        b += "<p>line " + QByteArray::number(i) + " of the page</p>\n";
    return b.left(bytes);
}

struct Outcome {
    // Stays 0, neither table state, when the request is refused or no finished signal comes in
    // time, so such a run fails every row.
    int state = 0;
    QByteArray body;
};

// One request on a fresh slot; the state it ends in and the body it left.
Outcome fetch(TransferSlot& slot, const QString& url, int waitMs = 10000) {
    QSignalSpy spy(&slot, &TransferSlot::finished);
    if (!slot.issue(url)) return {};
    if (!spy.wait(waitMs)) return {};
    Outcome o;
    const TransferResult r = lastResult(spy);
    o.state = r.answered() ? StateCompleted : StateError;
    o.body = r.body();
    return o;
}

} // namespace

class TestHostileServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(net::wire()); }

    void framing_data();
    void framing();
    void oversizedBodyEndsInError_data();
    void oversizedBodyEndsInError();
    void gzipBombEndsInError();
    void trickleEndsAtDeadline();
};

// What the server sends decides the state: a whole body (by length, by last
// chunk, or by close when no length was given) completes; anything short of
// what the framing promised, or a body that does not decompress, is an error
// and leaves nothing to parse.
void TestHostileServer::framing_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("body");

    const QByteArray text = page(20000);
    // 5000 bytes, well short of every announced length and no valid compressed stream.
    const QByteArray some = QByteArray(5000, 'x');
    QTest::newRow("length, cut by close")
        << head("Content-Length: 100000\r\n") + some << false << StateError << QByteArray();
    QTest::newRow("length, cut by reset")
        << head("Content-Length: 100000\r\n") + some << true << StateError << QByteArray();
    QTest::newRow("chunked, no last chunk, close")
        << head("Transfer-Encoding: chunked\r\n") + chunked(text, 1000, false) << false
        << StateError << QByteArray();
    QTest::newRow("chunked, no last chunk, reset")
        << head("Transfer-Encoding: chunked\r\n") + chunked(text, 1000, false) << true << StateError
        << QByteArray();
    // A chunk-size line that is no number is no last chunk, however it ends.
    const QByteArray goodChunks =
        head("Transfer-Encoding: chunked\r\n") + chunked(text, 1000, false);
    // Each bad size line is tried after good chunks, as the first chunk, and with Connection:
    // close, each ended by one or two line ends: 4 sizes × 2 ends × 3 = 24 rows.
    for (const QByteArray& size :
         {QByteArray("zz"), QByteArray("ffffffffffffffffff"), QByteArray("-1"), QByteArray("")}) {
        for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\r\n\r\n")}) {
            const QByteArray name = "chunked, size '" + size + "' after good chunks, " +
                                    QByteArray::number(end.size()) + " line ends";
            QTest::newRow(name.constData())
                << goodChunks + size + end << false << StateError << QByteArray();
            QTest::newRow((name + ", first").constData())
                << head("Transfer-Encoding: chunked\r\n") + size + end << false << StateError
                << QByteArray();
            QTest::newRow((name + ", connection close").constData())
                << head("Transfer-Encoding: chunked\r\nConnection: close\r\n") +
                       chunked(text, 1000, false) + size + end
                << false << StateError << QByteArray();
        }
    }
    QTest::newRow("chunked, cut inside a chunk")
        << head("Transfer-Encoding: chunked\r\n") + chunked(text, 1000, true).left(5500) << false
        << StateError << QByteArray();

    const QByteArray gz = compress(text, 31);
    // Claims gzip but sends 5000 plain bytes.
    QTest::newRow("gzip garbage") << head("Content-Encoding: gzip\r\nContent-Length: 5000\r\n") +
                                         some
                                  << false << StateError << QByteArray();
    // Half of a valid gzip stream with a length matching what is sent, so only decompression can
    // tell it is cut.
    QTest::newRow("gzip stream cut short")
        << head("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gz.size() / 2) +
                "\r\n") +
               gz.left(gz.size() / 2)
        << false << StateError << QByteArray();
    QTest::newRow("deflate garbage")
        << head("Content-Encoding: deflate\r\nContent-Length: 5000\r\n") + some << false
        << StateError << QByteArray();
    // An encoding the client cannot undo is an error too, not a raw body.
    QTest::newRow("unknown encoding")
        << head("Content-Encoding: x-frobnicate\r\nContent-Length: 5000\r\n") + some << false
        << StateError << QByteArray();

    QTest::newRow("whole, by length")
        << head("Content-Length: 20000\r\n") + text << false << StateCompleted << text;
    QTest::newRow("whole, by length, then close")
        << head("Content-Length: 20000\r\nConnection: close\r\n") + text << false << StateCompleted
        << text;
    QTest::newRow("whole, chunked, then close")
        << head("Transfer-Encoding: chunked\r\nConnection: close\r\n") + chunked(text, 1000, true)
        << false << StateCompleted << text;
    // Chunked framing wins over a Content-Length that disagrees with it.
    QTest::newRow("whole, chunked, with a wrong length")
        << head("Transfer-Encoding: chunked\r\nContent-Length: 99999\r\n") +
               chunked(text, 1000, true)
        << false << StateCompleted << text;
    // Neither length nor chunking: the close ends the body.
    QTest::newRow("whole, no length, ended by close")
        << head("Connection: close\r\n") + text << false << StateCompleted << text;
    QTest::newRow("gzip") << head("Content-Encoding: gzip\r\nContent-Length: " +
                                  QByteArray::number(gz.size()) + "\r\n") +
                                 gz
                          << false << StateCompleted << text;
    // Chunks are taken off first, then the joined body is gunzipped.
    QTest::newRow("gzip, chunked")
        << head("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") + chunked(gz, 700, true)
        << false << StateCompleted << text;
    const QByteArray zl = compress(text, 15);
    // deflate is accepted both with the zlib wrapper and as raw deflate, each giving back the
    // plain page.
    QTest::newRow("deflate, zlib wrapper")
        << head("Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(zl.size()) +
                "\r\n") +
               zl
        << false << StateCompleted << text;
    const QByteArray raw = compress(text, -15);
    QTest::newRow("deflate, raw") << head("Content-Encoding: deflate\r\nContent-Length: " +
                                          QByteArray::number(raw.size()) + "\r\n") +
                                         raw
                                  << false << StateCompleted << text;
    QTest::newRow("identity") << head("Content-Encoding: identity\r\nContent-Length: 20000\r\n") +
                                     text
                              << false << StateCompleted << text;
    QTest::newRow("empty, by length")
        << head("Content-Length: 0\r\n") << false << StateCompleted << QByteArray();
    // A gzip encoding with no bytes at all still completes with an empty body.
    QTest::newRow("empty gzip body") << head("Content-Encoding: gzip\r\nContent-Length: 0\r\n")
                                     << false << StateCompleted << QByteArray();
}

void TestHostileServer::framing() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, reset);
    QFETCH(int, state);
    QFETCH(QByteArray, body);

    // Every connection is answered with the row's bytes, ended by FIN or by reset.
    RawServer server([&](QTcpSocket* s) { RawServer::sendAndEnd(s, answer, reset); });
    for (int run = 0; run < Runs; ++run) {
        // A new slot each run, so no run depends on state left by the one before.
        TransferSlot slot(19);
        const Outcome o = fetch(slot, QStringLiteral("http://www.example.com/p%1").arg(run));
        QVERIFY2(o.state == state,
                 qPrintable(QStringLiteral("run %1 ended in state %2").arg(run).arg(o.state)));
        // Sizes first, so a mismatch reports lengths rather than whole bodies.
        QCOMPARE(o.body.size(), body.size());
        QCOMPARE(o.body, body);
        // The slot is free again once finished has been emitted.
        QVERIFY(!slot.isBusy());
    }
}

// A body beyond the cap, however it is framed or compressed, ends in state 11
// with the memory given back; one just under the cap completes.
void TestHostileServer::oversizedBodyEndsInError_data() {
    QTest::addColumn<QByteArray>("headLines");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("state");

    // 1 MiB, set as the slot's cap below.
    const qint64 cap = 1024 * 1024;
    QTest::newRow("no length, past the cap")
        << QByteArray("Connection: close\r\n") << cap + 1 << StateError;
    QTest::newRow("no length, at the cap")
        << QByteArray("Connection: close\r\n") << cap << StateCompleted;
    QTest::newRow("announced past the cap")
        << "Content-Length: " + QByteArray::number(cap + 1) + "\r\n"
        << cap + 1 << StateError;
    QTest::newRow("announced, far past the cap")
        << QByteArray("Content-Length: 300000000\r\n") << qint64(300000000) << StateError;
}

void TestHostileServer::oversizedBodyEndsInError() {
    QFETCH(QByteArray, headLines);
    QFETCH(qint64, bytes);
    QFETCH(int, state);

    RawServer server([&](QTcpSocket* s) { RawServer::stream(s, head(headLines), bytes); });
    TransferSlot slot(7);
    // The cap starts at the default and is then lowered to 1 MiB.
    QCOMPARE(slot.maxBodyBytes(), TransferSlot::DefaultMaxBodyBytes);
    slot.setMaxBodyBytes(1024 * 1024);
    // 30 s, to allow streaming a body past 1 MiB.
    const Outcome o = fetch(slot, QStringLiteral("http://www.example.com/big"), 30000);
    QCOMPARE(o.state, state);
    // An error row expects 0 bytes, a completing row exactly the streamed count, e.g. 1048576.
    QCOMPARE(o.body.size(), state == StateCompleted ? bytes : 0);
}

// 20 MB of zeros compress to about 20 KB: the cap counts what decompression
// makes, not what came over the wire.
void TestHostileServer::gzipBombEndsInError() {
    const QByteArray bomb = compress(QByteArray(20 * 1024 * 1024, '\0'), 31);
    // Under 100 KB on the wire, far below the 1 MiB cap, so only the decompressed size can exceed
    // it.
    QVERIFY(bomb.size() < 100 * 1024);
    RawServer server([&](QTcpSocket* s) {
        RawServer::sendAndEnd(s,
                              head("Content-Encoding: gzip\r\nContent-Length: " +
                                   QByteArray::number(bomb.size()) + "\r\n") +
                                  bomb,
                              false);
    });
    TransferSlot slot(8);
    slot.setMaxBodyBytes(1024 * 1024);
    const Outcome o = fetch(slot, QStringLiteral("http://www.example.com/bomb"));
    QCOMPARE(o.state, StateError);
    // Nothing of the decompressed output is kept.
    QCOMPARE(o.body, QByteArray());
}

// One byte every 50 ms never lets the silence time-out fire; the whole-transfer
// deadline ends it.
void TestHostileServer::trickleEndsAtDeadline() {
    RawServer server(
        [](QTcpSocket* s) { RawServer::trickle(s, head("Content-Length: 100000\r\n"), 50); });
    TransferSlot slot(3);
    QCOMPARE(slot.deadlineMs(), TransferSlot::DefaultDeadlineMs);
    // The deadline exceeds the silence time-out so the waits below can tell them apart: 1000 ms
    // passes with no finish, then the 1500 ms deadline fires.
    slot.setTimeoutMs(1000);
    slot.setDeadlineMs(1500);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://www.example.com/slow"));
    QVERIFY(!spy.wait(1000)); // still trickling past the silence time-out
    // Ends once the 1500 ms deadline has passed.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.size(), 1);
    // A deadline end reports TimedOut and leaves an empty body.
    QCOMPARE(lastResult(spy).outcome, net::Outcome::TimedOut);
    QCOMPARE(lastResult(spy).body(), QByteArray());
    // Only one finished signal, even while the server keeps trickling.
    QVERIFY(!spy.wait(200));
}

QTEST_MAIN(TestHostileServer)
#include "test_hostileserver.moc"
