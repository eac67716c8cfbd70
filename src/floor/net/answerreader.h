#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace net {

// Reads answers away from the window's thread, for every query engine. The
// work (decoding and parsing a body: plain work on its own copies) runs on the
// reader's pool; its value comes back on the owner's thread, to done, as each
// piece of work ends. Nothing comes back once the owner is gone, nor after
// reset(): an answer of an earlier query is never handed to a later one. The
// reader waits for running work when it goes away, so it is a member of its
// owner.
class AnswerReader {
public:
    explicit AnswerReader(QObject* owner) : m_owner(owner) { m_pool.setMaxThreadCount(1); }
    ~AnswerReader() { m_pool.waitForDone(); }
    AnswerReader(const AnswerReader&) = delete;
    AnswerReader& operator=(const AnswerReader&) = delete;

    // Values of work handed over before this call are dropped.
    void reset() { ++m_generation; }

    // While a query's transfers still come in, one thread reads and leaves
    // the other cores to them; once the last is in, what is left is read on
    // every core.
    void setTransfersRunning(bool running) {
        m_pool.setMaxThreadCount(running ? 1 : qMax(1, QThread::idealThreadCount()));
    }

    // Runs work() on the pool, then done(value) on the owner's thread.
    template <class Work, class Done> void read(Work work, Done done) {
        using Value = std::invoke_result_t<Work&>;
        auto promise = std::make_shared<QPromise<Value>>();
        QFuture<Value> future = promise->future();
        promise->start();
        // Attached before the work can end, so the value always comes through
        // the owner's event loop, never inside this call.
        future.then(m_owner, [this, generation = m_generation,
                              done = std::move(done)](const Value& value) mutable {
            if (generation == m_generation) done(value);
        });
        m_pool.start([promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        });
    }

private:
    QObject* m_owner;
    QThreadPool m_pool;
    quint64 m_generation = 0;
};

} // namespace net
