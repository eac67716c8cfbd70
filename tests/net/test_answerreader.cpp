/*
 * Checks net::AnswerReader, which runs a work function on another thread and hands its result to a
 * done callback. Each test makes an owner QObject and a reader bound to it, calls read with work
 * and done functions, and checks where and when done runs. Done runs on the owner's thread and
 * from the event loop, never inside read(). It never runs for work handed over before reset(), or
 * once the owner is deleted.
 */
#include "net/answerreader.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>

class TestAnswerReader : public QObject {
    Q_OBJECT
private slots:
    void valuesComeBackOnTheOwnersThread();
    void resetDropsWorkHandedOverBefore();
    void nothingComesBackAfterTheOwnerWent();
    void doneNeverRunsInsideRead();
};

void TestAnswerReader::valuesComeBackOnTheOwnersThread() {
    QObject owner;
    net::AnswerReader reader(&owner);
    reader.setTransfersRunning(false);
    QList<int> got;
    QList<bool> onOwnerThread;
    std::atomic<int> offThread{0};
    for (int i = 0; i < 8; ++i)
        reader.read(
            [i, &offThread] {
                // Counts calls made away from the main thread; all 8 must be, so no work runs
                // inline in read().
                if (QThread::currentThread() != qApp->thread()) ++offThread;
                return i * i;
            },
            [&](int v) {
                got.append(v);
                onOwnerThread.append(QThread::currentThread() == owner.thread());
            });
    QTRY_COMPARE(got.size(), 8);
    // Results may arrive in any order, so they are sorted before comparing with the squares of 0
    // to 7.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, (QList<int>{0, 1, 4, 9, 16, 25, 36, 49}));
    QVERIFY(!onOwnerThread.contains(false));
    QCOMPARE(offThread.load(), 8);
}

void TestAnswerReader::resetDropsWorkHandedOverBefore() {
    QObject owner;
    net::AnswerReader reader(&owner);
    QSemaphore gate;
    QStringList got;
    reader.read(
        [&gate] {
            // Blocks the earlier work until after reset() and the next read(), so its result is
            // ready only once it is stale.
            gate.acquire();
            return QStringLiteral("earlier query");
        },
        [&](const QString& v) { got.append(v); });
    reader.reset();
    reader.read([] { return QStringLiteral("this query"); },
                [&](const QString& v) { got.append(v); });
    gate.release();
    QTRY_COMPARE(got, QStringList{QStringLiteral("this query")});
    // Waits a little longer so a late delivery of the earlier result would still show.
    QTest::qWait(50);
    QCOMPARE(got, QStringList{QStringLiteral("this query")});
}

void TestAnswerReader::nothingComesBackAfterTheOwnerWent() {
    int delivered = 0;
    {
        auto* owner = new QObject;
        auto* reader = new net::AnswerReader(owner);
        QSemaphore started;
        reader->read(
            [&started] {
                started.release();
                // Keeps the work running while the owner is deleted.
                QThread::msleep(30);
                return 1;
            },
            [&](int) { ++delivered; });
        started.acquire();
        // The owner goes mid-work; the later qWait runs the event loop so any queued delivery
        // would surface and be counted.
        delete owner;
        delete reader; // waits for the running work
    }
    QTest::qWait(50);
    QCOMPARE(delivered, 0);
}

namespace {

// A receiver of values that is slow to move: it holds up the thread that
// hands the work over, as a busy machine may, while the work itself ends.
struct SlowToMove {
    int* delivered;
    bool* reading;
    int* inside;
    SlowToMove(int* d, bool* r, int* i) : delivered(d), reading(r), inside(i) {}
    SlowToMove(const SlowToMove&) = default;
    SlowToMove(SlowToMove&& other) noexcept
        : delivered(other.delivered), reading(other.reading), inside(other.inside) {
        // The pause comes each time the receiver is moved, holding up read() while the work, which
        // returns at once, has already ended.
        QThread::msleep(20);
    }
    void operator()(int) const {
        ++*delivered;
        if (*reading) ++*inside;
    }
};

} // namespace

// A value comes from the event loop, never inside read(), even when the work
// ended before read() returned: the caller's handler is not entered again.
void TestAnswerReader::doneNeverRunsInsideRead() {
    QObject owner;
    net::AnswerReader reader(&owner);
    // reading is true only while read() runs, so any delivery counted in inside happened within
    // that call.
    bool reading = true;
    int inside = 0;
    int delivered = 0;
    reader.read([] { return 1; }, SlowToMove(&delivered, &reading, &inside));
    reading = false;
    QTRY_COMPARE(delivered, 1);
    QCOMPARE(inside, 0);
}

QTEST_GUILESS_MAIN(TestAnswerReader)
#include "test_answerreader.moc"
