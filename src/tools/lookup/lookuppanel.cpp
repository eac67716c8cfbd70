/*
 * Lays out the lookup tab at fixed geometry and wires it to a LookupQuery over the host's slot
 * group. The query's started signal clears the result box and locks the input and the button.
 * answered and failed both end in finish, which shows the text, unlocks the input and the button,
 * and refocuses the input on request.
 */
#include "lookup/lookuppanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

LookupPanel::LookupPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("Frame1(2)"));
    setFrameShape(QFrame::NoFrame);
    buildUi();
    // Parented to the panel, so Qt deletes the query with it.
    m_query = new lookup::LookupQuery(m_host->siteSlots(), this);
    connect(m_query, &lookup::LookupQuery::started, this, &LookupPanel::onStarted);
    connect(m_query, &lookup::LookupQuery::answered, this, &LookupPanel::finish);
    // The failure outcome is dropped: every network failure shows the same text and refocuses the
    // input.
    connect(m_query, &lookup::LookupQuery::failed, this,
            [this] { finish(lookup::NetworkFailed, true); });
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

    connect(m_queryButton, &QPushButton::clicked, this, &LookupPanel::lookUp);
    connect(m_input, &QLineEdit::returnPressed, this, &LookupPanel::lookUp);
}

void LookupPanel::lookUp() {
    // One lookup at a time.
    if (m_query->isRunning()) return;
    // Passes the raw text; the query trims and classifies it. Blank and unrecognised values are
    // answered without started, so the input is never locked for them.
    m_query->start(m_input->text());
}

void LookupPanel::onStarted() {
    m_result->clear();
    setInputEnabled(false);
}

void LookupPanel::finish(const QString& text, bool focusInput) {
    m_result->setPlainText(text);
    setInputEnabled(true);
    // Focus goes back only when the query asked for it, as for blank input or a refused number.
    if (focusInput) m_input->setFocus();
}

void LookupPanel::setInputEnabled(bool enabled) {
    m_queryButton->setEnabled(enabled);
    m_input->setEnabled(enabled);
}
