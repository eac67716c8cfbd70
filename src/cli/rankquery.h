#pragma once

#include "keyword/rank.h"
#include "keyword/requests.h"
#include "keyword/settings.h"

#include <QObject>
#include <QString>
#include <array>

namespace net {
class SlotGroup;
struct TransferResult;
} // namespace net

// A keyword rank query without a window: each chosen engine pages through its
// results on its own transfer slot, read by the keyword core, until the site
// is found, the last page is read, or the engine fails.
namespace cli {

// Shown when an engine's request got no answer, as the keyword tab shows it.
extern const QString RankConnectFailed;

class RankQuery : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool chosen = false;
        bool done = false;
        bool unanswered = false; // a request got no answer
        keyword::Step::Kind kind = keyword::Step::Kind::Failed;
        QString status; // the keyword tab's status text
        QString link;   // the result page the site was found on
    };

    explicit RankQuery(QObject* parent = nullptr);

    // Starts every chosen engine; inputs must be a successful validation.
    void start(const QString& address, const QString& keyword, const keyword::EngineTicks& engines,
               const keyword::Validation& inputs);
    bool isFinished() const;
    bool allAnswered() const;
    QString siteKey() const { return m_siteKey; }
    // Engine k (1 to 7) is entry k - 1.
    const std::array<Outcome, keyword::EngineCount>& outcomes() const { return m_outcomes; }

signals:
    void finished();

private:
    void onTransferFinished(const net::TransferResult& result);
    void finish(int k);

    net::SlotGroup* m_slots;
    QString m_keyword;
    QString m_siteKey;
    std::array<keyword::EngineState, keyword::EngineCount> m_states{};
    std::array<Outcome, keyword::EngineCount> m_outcomes{};
};

} // namespace cli
