#pragma once

#include "lookup/lookup.h"
#include "ui/toolhost.h"

namespace net {
struct TransferResult;
} // namespace net

#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The phone/IP location tab (container Frame1(2)): one value typed, looked up
// on Inet1(18) at the IP-location or the mobile-area service, the answer cut
// out into the result box.
class LookupPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    // The host's slot that carries the lookup.
    static constexpr int SlotIndex = 18;

    explicit LookupPanel(ToolHost* host, QWidget* parent = nullptr);

    // Starts a lookup of the typed value (the button and Enter in the input).
    void lookupPhoneOrIp();

    // Which kind of lookup ran last; both false before the first.
    bool isIP() const { return m_isIP; }
    bool isMobile() const { return m_isMobile; }
    bool isBusy() const { return m_busy; }

    QLineEdit* input() const { return m_input; }
    QPushButton* queryButton() const { return m_queryButton; }
    QPlainTextEdit* resultBox() const { return m_result; }

private:
    void buildUi();
    void start(const lookup::Request& request);
    void onTransferFinished(const net::TransferResult& result);
    void finish(const QString& text, bool focusInput);
    void setInputEnabled(bool enabled);

    ToolHost* m_host;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_queryButton = nullptr;
    QPlainTextEdit* m_result = nullptr;
    bool m_isIP = false;
    bool m_isMobile = false;
    bool m_busy = false;
};
