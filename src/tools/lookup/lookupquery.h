#pragma once

#include "lookup/lookup.h"
#include "net/answerreader.h"

#include <QObject>
#include <QString>
#include <memory>

namespace net {
class SlotGroup;
struct TransferResult;
enum class Outcome;
} // namespace net

namespace lookup {

// One phone or IP location lookup, on one slot of the site slots: the typed
// value is judged, the request goes out, and the answer is read off the
// window's thread into the result box's text.
class LookupQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotIndex = 18;

    // The slots are the caller's.
    explicit LookupQuery(net::SlotGroup* transfers, QObject* parent = nullptr);

    // Looks up the value as typed (blanks around it trimmed). Nothing typed,
    // or a value that is neither an address nor a mobile number, is answered
    // at once without a request. Otherwise started() comes, then answered()
    // or failed(). A lookup still running is dropped: its answer never comes.
    void start(const QString& typed);
    // From started() until its answered() or failed().
    bool isRunning() const { return m_state != State::Idle; }
    // What the last lookup that went out asked for (Ip or Mobile); Blank
    // before the first.
    Kind kind() const { return m_kind; }

signals:
    // A request goes out.
    void started();
    // The result box's text, and whether the focus goes back to the input.
    void answered(const QString& text, bool focusInput);
    // The request could not go out or got no whole answer.
    void failed(net::Outcome outcome);

private:
    enum class State { Idle, Waiting, Reading };

    void onTransferFinished(const net::TransferResult& result);

    net::SlotGroup* m_slots;
    Kind m_kind = Kind::Blank;
    State m_state = State::Idle;
    QString m_number; // the mobile number asked for
    std::shared_ptr<const services::Definitions> m_definitions;
    net::AnswerReader m_reader{this};
};

} // namespace lookup
