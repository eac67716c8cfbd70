#pragma once

#include "keyword/rank.h"
#include "keyword/requests.h"
#include "keyword/settings.h"
#include "net/answerreader.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

namespace net {
class SlotGroup;
struct TransferResult;
} // namespace net

namespace keyword {

// Status of an engine that answered with a block (a verification page, a
// redirect to one, a refusing status): it is not known whether it has the
// site.
inline const QString BlockedText = QStringLiteral("查询失败：被搜索引擎拦截");

// The keyword rank query, for the keyword tab and the command line alike:
// each chosen engine pages through its results on its own transfer slot k of
// the group (1 to 7), read by the keyword core, until the site is found, the
// last page is read, or the engine fails. Every change of an engine's status
// is reported; finished() follows once every chosen engine is done. Pages
// are read off the window's thread, one engine's page after another. Every
// page goes in its engine's turn (services::Pacer: with an interval set, the
// next page waits it out); an engine that is backed off is not asked and
// reads "暂停至 HH:MM"; an answer that is a block ends the engine with
// BlockedText and backs it off.
class RankQuery : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool chosen = false;
        bool done = false;
        bool unanswered = false; // a request got no answer
        bool blocked = false;    // the engine answered with a block
        QDateTime pausedUntil;   // set when the engine was not asked: it is backed off
        Step::Kind kind = Step::Kind::Failed;
        QString status; // the keyword tab's status text
        QString link;   // the result page the site was found on
    };

    // The slots are the caller's; each start() creates them afresh.
    explicit RankQuery(net::SlotGroup* transfers, QObject* parent = nullptr);

    // When on, a page with an HTTP status other than 2xx (an error page, a
    // redirect that was not followed) is a failed request, as the command
    // line wants; off, as in the window, such a page is read like any other.
    void setHttpErrorsFail(bool on) { m_httpErrorsFail = on; }
    // Transfer time-out of the slots, kept across their re-creation.
    void setTimeoutMs(int ms);

    // Starts every chosen engine; inputs must be a successful validation.
    void start(const QString& address, const QString& keyword, const EngineTicks& engines,
               const Validation& inputs);
    bool isFinished() const;
    bool allAnswered() const;
    QString keyword() const { return m_keyword; }
    QString siteKey() const { return m_siteKey; }
    // Engine k (1 to 7) is entry k - 1.
    const std::array<Outcome, EngineCount>& outcomes() const { return m_outcomes; }
    const EngineState& state(int k) const;

signals:
    // Engine k's outcome changed: a new status text, done.
    void engineChanged(int k);
    void finished();

private:
    void onTransferFinished(const net::TransferResult& result);
    void applyStep(int k, const Step& step);
    void send(int k, const Request& request);
    void issue(int k, const Request& request);
    void block(int k);
    void pause(int k, const QDateTime& until);
    void finish(int k);

    net::SlotGroup* m_slots;
    // The definitions of the running query, taken when it starts.
    std::shared_ptr<const services::Definitions> m_definitions;
    bool m_httpErrorsFail = false;
    int m_timeoutMs = 60000;
    QString m_keyword;
    QString m_siteKey;
    std::array<EngineState, EngineCount> m_states{};
    std::array<Outcome, EngineCount> m_outcomes{};
    // Bumped by every start: a page waiting for its turn from an earlier
    // query is not sent.
    quint64 m_generation = 0;
    // Pages are read off the window's thread; a page of an earlier query is
    // dropped.
    net::AnswerReader m_reader{this};
};

} // namespace keyword
