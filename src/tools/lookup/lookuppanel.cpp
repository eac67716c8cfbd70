#include "lookup/lookuppanel.h"

#include "net/transferslot.h"
#include "text/spaces.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

LookupPanel::LookupPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("Frame1(2)"));
    setFrameShape(QFrame::NoFrame);
    buildUi();
    if (net::SlotGroup* group = m_host->siteSlots())
        connect(group, &net::SlotGroup::finished, this, &LookupPanel::onTransferFinished);
}

void LookupPanel::buildUi() {
    setFixedSize(780, 446);

    m_prompt = new QLabel(QStringLiteral("请输入手机号或IP地址"), this);
    m_prompt->setObjectName(QStringLiteral("Label17"));
    m_prompt->setGeometry(24, 16, 400, 20);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("Text1"));
    m_input->setGeometry(24, 40, 320, 26);
    m_prompt->setBuddy(m_input);

    m_queryButton = new QPushButton(QStringLiteral("查询"), this);
    m_queryButton->setObjectName(QStringLiteral("Command1"));
    m_queryButton->setGeometry(352, 40, 72, 26);

    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("txtResult"));
    m_result->setReadOnly(true);
    m_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_result->setGeometry(24, 78, 732, 352);
    m_result->setAccessibleName(QStringLiteral("查询结果"));

    connect(m_queryButton, &QPushButton::clicked, this, &LookupPanel::lookupPhoneOrIp);
    connect(m_input, &QLineEdit::returnPressed, this, &LookupPanel::lookupPhoneOrIp);
}

void LookupPanel::lookupPhoneOrIp() {
    // One lookup at a time.
    if (m_busy) return;
    const QString s = text::trimSpaces(m_input->text());
    switch (lookup::classify(s)) {
    case lookup::Kind::Blank:
        m_result->setPlainText(lookup::BlankInput);
        m_input->setFocus();
        return;
    case lookup::Kind::Ip:
        m_isIP = true;
        m_isMobile = false;
        m_result->clear();
        start(lookup::ipRequest(s));
        return;
    case lookup::Kind::Mobile:
        m_isMobile = true;
        m_isIP = false;
        m_result->clear();
        start(lookup::mobileRequest(s));
        return;
    case lookup::Kind::Neither:
        m_result->setPlainText(lookup::NotRecognised);
        return;
    }
}

void LookupPanel::start(const lookup::Request& request) {
    setInputEnabled(false);
    net::TransferSlot* slot = m_host->siteSlots() ? m_host->siteSlots()->at(SlotIndex) : nullptr;
    m_busy = slot && slot->issue(request.url, request.method, request.body, request.headers);
    // A request that could not go out must not leave the tab locked.
    if (!m_busy) finish(lookup::NetworkFailed, true);
}

void LookupPanel::onTransferFinished(const net::TransferResult& result) {
    if (result.index != SlotIndex || !m_busy) return;
    m_busy = false;
    if (!result.answered()) {
        finish(lookup::NetworkFailed, true);
        return;
    }
    const QString body = result.gbkText();
    if (m_isMobile) {
        const lookup::Result r = lookup::mobileResult(body, text::trimSpaces(m_input->text()));
        finish(r.text, r.focusInput);
    } else if (m_isIP) {
        const lookup::Result r = lookup::ipResult(body);
        finish(r.text, r.focusInput);
    }
}

void LookupPanel::finish(const QString& text, bool focusInput) {
    m_result->setPlainText(text);
    setInputEnabled(true);
    if (focusInput) m_input->setFocus();
}

void LookupPanel::setInputEnabled(bool enabled) {
    m_queryButton->setEnabled(enabled);
    m_input->setEnabled(enabled);
}
