/*
 * Runs one lookup at a time on transfer slot SlotIndex of a shared slot group. start trims and
 * classifies the value, issues its request and moves to Waiting. A finished transfer on that slot
 * while Waiting moves to Reading and hands the body to m_reader, and answered is emitted when
 * reading completes. A failed issue or an unanswered transfer returns to Idle and emits failed.
 */
#include "lookup/lookupquery.h"

#include "net/transferslot.h"
#include "text/spaces.h"

namespace lookup {

LookupQuery::LookupQuery(net::SlotGroup* transfers, QObject* parent)
    : QObject(parent), m_slots(transfers) {
    // With no group nothing is connected, and every lookup that reaches the issue step fails with
    // NoAnswer right after started.
    if (m_slots)
        connect(m_slots, &net::SlotGroup::finished, this, &LookupQuery::onTransferFinished);
}

void LookupQuery::start(const QString& typed) {
    net::TransferSlot* slot = m_slots ? m_slots->at(SlotIndex) : nullptr;
    // Whatever an earlier lookup still waits for never arrives.
    m_reader.reset();
    // The slot is cancelled only while a transfer is pending; a lookup in Reading has only its
    // reader reset.
    if (m_state == State::Waiting && slot) slot->cancel();
    m_state = State::Idle;

    const QString value = text::trimSpaces(typed);
    Request request;
    switch (const Kind kind = classify(value)) {
    case Kind::Blank:
        // Blank and unrecognised values are answered at once, without started, and the state stays
        // Idle.
        emit answered(BlankInput, true);
        return;
    case Kind::Neither:
        emit answered(NotRecognised, false);
        return;
    case Kind::Ip:
    case Kind::Mobile:
        m_kind = kind;
        m_number = value;
        // The services' definitions, once a lookup; its answer is read by
        // the same.
        m_definitions = services::Definitions::current();
        request = kind == Kind::Ip ? ipRequest(*m_definitions, value)
                                   : mobileRequest(*m_definitions, value);
        break;
    }
    // started is emitted before the issue, so the panel locks its input even when failed follows
    // immediately.
    m_state = State::Waiting;
    emit started();
    if (!slot || !slot->issue(request.url, request.method, request.body, request.headers)) {
        m_state = State::Idle;
        emit failed(net::Outcome::NoAnswer);
    }
}

void LookupQuery::onTransferFinished(const net::TransferResult& result) {
    // Results from other slots are ignored, as are results arriving once the state has left
    // Waiting.
    if (result.index != SlotIndex || m_state != State::Waiting) return;
    if (!result.answered()) {
        m_state = State::Idle;
        emit failed(result.outcome);
        return;
    }
    m_state = State::Reading;
    m_reader.read(
        [result, kind = m_kind, number = m_number, definitions = m_definitions] {
            const QString body = result.gbkText();
            return kind == Kind::Mobile ? mobileResult(*definitions, body, number)
                                        : ipResult(*definitions, body);
        },
        [this](const Result& r) {
            m_state = State::Idle;
            emit answered(r.text, r.focusInput);
        });
}

} // namespace lookup
