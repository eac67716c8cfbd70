/*
 * Lays out the proxy group box on a grid: mode radio buttons, a type/host/port row with an add
 * button, the server list with remove and help, user and password fields, then a status line and
 * save. load() fills the controls from the config file at construction. The password comes
 * asynchronously from the secret store on the first show. save() validates the input, writes the
 * config, reloads the shared ProxyChoice, and only then writes the password to the store.
 * m_passwordEdited links the two ends: a late store read never overwrites typing, and an untouched
 * password is not rewritten.
 */
#include "window/proxypage.h"

#include "app/paths.h"
#include "net/secretstore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

namespace {

// Appended to both keyring failure messages. The arg fills in the environment variable's name.
const QString NoStoreAdvice =
    QStringLiteral("密码不会被保存，只在本次运行中有效；命令行和计划任务请用环境变量 %1 给出密码。")
        .arg(QLatin1String(net::ProxyPasswordVariable));

// Sets the object name and returns the same pointer, so a control can be created and named in one
// expression.
template <class T> T* named(T* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

ProxyPage::ProxyPage(QWidget* parent) : QGroupBox(QStringLiteral("代理"), parent) {
    setObjectName(QStringLiteral("framProxy"));
    auto* grid = new QGridLayout(this);

    m_none = named(new QRadioButton(QStringLiteral("不使用代理"), this), "optNoProxy");
    m_system = named(new QRadioButton(QStringLiteral("使用系统代理"), this), "optSystemProxy");
    m_given = named(new QRadioButton(QStringLiteral("使用以下代理"), this), "optGivenProxy");
    // A QButtonGroup is exclusive by default, so at most one mode is checked at a time.
    m_modes = new QButtonGroup(this);
    m_modes->addButton(m_none);
    m_modes->addButton(m_system);
    m_modes->addButton(m_given);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(m_none);
    modeRow->addWidget(m_system);
    modeRow->addWidget(m_given);
    modeRow->addStretch();
    grid->addLayout(modeRow, 0, 0, 1, 4);

    m_type = named(new QComboBox(this), "cmbProxyType");
    m_type->addItem(QStringLiteral("HTTP"));
    m_type->addItem(QStringLiteral("SOCKS5"));
    m_type->setAccessibleName(QStringLiteral("代理类型"));
    m_host = named(new QLineEdit(this), "txtProxyHost");
    m_host->setPlaceholderText(QStringLiteral("地址"));
    m_host->setAccessibleName(QStringLiteral("代理地址"));
    m_port = named(new QSpinBox(this), "txtProxyPort");
    // The port is kept in 1..65535 and starts at 8080 until the user changes it.
    m_port->setRange(1, 65535);
    m_port->setValue(8080);
    m_port->setAccessibleName(QStringLiteral("代理端口"));
    m_addButton = named(new QPushButton(QStringLiteral("添加"), this), "cmdProxyAdd");
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(m_type);
    serverRow->addWidget(m_host, 1);
    serverRow->addWidget(new QLabel(QStringLiteral("端口"), this));
    serverRow->addWidget(m_port);
    serverRow->addWidget(m_addButton);
    grid->addLayout(serverRow, 1, 0, 1, 4);

    m_list = named(new QListWidget(this), "lstProxies");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("代理列表"));
    // The list spans rows 2 to 4 of the two left columns. The remove button takes row 2 and the
    // help takes rows 3 and 4 on the right.
    grid->addWidget(m_list, 2, 0, 3, 2);
    m_removeButton = named(new QPushButton(QStringLiteral("移除选中"), this), "cmdProxyRemove");
    grid->addWidget(m_removeButton, 2, 2, 1, 2);
    auto* help = named(new QLabel(QStringLiteral("列表中有多个代理时轮流使用，每个请求换一个；"
                                                 "连接不上的代理暂停使用10分钟。"),
                                  this),
                       "lblProxyHelp");
    help->setWordWrap(true);
    grid->addWidget(help, 3, 2, 2, 2, Qt::AlignTop);

    m_user = named(new QLineEdit(this), "txtProxyUser");
    m_user->setAccessibleName(QStringLiteral("代理用户名"));
    m_password = named(new QLineEdit(this), "txtProxyPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("代理密码"));
    grid->addWidget(new QLabel(QStringLiteral("用户名（可选）"), this), 5, 0);
    grid->addWidget(m_user, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码"), this), 5, 2);
    grid->addWidget(m_password, 5, 3);

    m_status = named(new QLabel(this), "lblProxyStatus");
    m_status->setWordWrap(true);
    grid->addWidget(m_status, 6, 0, 1, 3);
    m_saveButton = named(new QPushButton(QStringLiteral("保存"), this), "cmdProxySave");
    grid->addWidget(m_saveButton, 6, 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // buttonToggled fires for the button being unchecked as well as the one being checked.
    // updateEnabled only reads the current state, so the double call is harmless.
    connect(m_modes, &QButtonGroup::buttonToggled, this, [this] { updateEnabled(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (!addTyped()) setStatus(QStringLiteral("请填写正确的代理地址和端口。"));
    });
    // Enter in the host field acts as the add button, including its error message.
    connect(m_host, &QLineEdit::returnPressed, m_addButton, &QPushButton::click);
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        // currentRow() is -1 when nothing is selected. takeItem hands the item back to the caller,
        // so it must be deleted here.
        if (row >= 0) delete m_list->takeItem(row);
    });
    // textEdited fires only on user edits, not on setText, so filling in the stored password does
    // not set the flag.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_saveButton, &QPushButton::clicked, this, &ProxyPage::save);
    load();
}

void ProxyPage::load() {
    const net::ProxySettings s = net::readProxySettings(paths::configPath());
    switch (s.mode) {
    case net::ProxyMode::None:
        m_none->setChecked(true);
        break;
    case net::ProxyMode::System:
        m_system->setChecked(true);
        break;
    case net::ProxyMode::Given:
        m_given->setChecked(true);
        break;
    }
    // Cleared before refilling, so a second load does not duplicate entries.
    m_list->clear();
    for (const net::ProxyServer& server : s.servers)
        m_list->addItem(server.text());
    m_user->setText(s.user);
    // Called directly because setChecked emits no toggle when the button was already checked.
    updateEnabled();
}

void ProxyPage::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    // Only the first show reads the store; later shows keep whatever the field holds.
    if (m_passwordAsked) return;
    // The secret store is asked only now, not when the window opens.
    m_passwordAsked = true;
    net::secretStore()->read(
        net::ProxyPasswordKey, this, [this](bool ok, const QString& value, const QString& error) {
            if (!ok) {
                setStatus(QStringLiteral("无法读取系统密钥环（%1）。").arg(error) + NoStoreAdvice);
                return;
            }
            // If the user typed before the read finished, their text wins over the stored value.
            if (!m_passwordEdited) m_password->setText(value);
        });
}

void ProxyPage::updateEnabled() {
    // The server, list and credential controls are usable only in the given-proxy mode.
    const bool given = m_given->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_type, m_host, m_port, m_addButton, m_list,
                                                      m_removeButton, m_user, m_password})
        w->setEnabled(given);
}

void ProxyPage::setStatus(const QString& text) {
    m_status->setText(text);
}

bool ProxyPage::addTyped() {
    net::ProxyServer typed;
    // Index 1 is SOCKS5, following the addItem order above. Any other index means HTTP.
    typed.type =
        m_type->currentIndex() == 1 ? net::ProxyServer::Type::Socks5 : net::ProxyServer::Type::Http;
    typed.host = m_host->text().trimmed();
    typed.port = m_port->value();
    // The typed fields are rendered to text and parsed back. A server that fails to parse is
    // rejected, and the parsed server's own text is what the list shows.
    const auto server = net::ProxyServer::parse(typed.text());
    if (typed.host.isEmpty() || !server) return false;
    const QString text = server->text();
    // MatchFixedString compares case-insensitively. A duplicate is not added again, but it still
    // counts as success and the host field is cleared.
    if (m_list->findItems(text, Qt::MatchFixedString).isEmpty()) m_list->addItem(text);
    m_host->clear();
    return true;
}

net::ProxySettings ProxyPage::settings() const {
    net::ProxySettings s;
    // With neither the none nor the given button checked, including when none is checked at all,
    // the mode is System.
    s.mode = m_none->isChecked()    ? net::ProxyMode::None
             : m_given->isChecked() ? net::ProxyMode::Given
                                    : net::ProxyMode::System;
    // List entries that no longer parse are dropped silently.
    for (int i = 0; i < m_list->count(); ++i)
        if (const auto server = net::ProxyServer::parse(m_list->item(i)->text()))
            s.servers.append(*server);
    s.user = m_user->text().trimmed();
    return s;
}

void ProxyPage::save() {
    // A server typed but not added yet counts.
    if (!m_host->text().trimmed().isEmpty() && !addTyped()) {
        setStatus(QStringLiteral("请填写正确的代理地址和端口。"));
        return;
    }
    const net::ProxySettings s = settings();
    if (s.mode == net::ProxyMode::Given && s.servers.isEmpty()) {
        setStatus(QStringLiteral("请至少添加一个代理服务器。"));
        return;
    }
    if (!net::writeProxySettings(s, paths::configPath())) {
        setStatus(QStringLiteral("代理设置未能保存。"));
        return;
    }
    // Reloaded only after the config was written, so the next request uses the new setting.
    net::ProxyChoice& choice = net::ProxyChoice::instance();
    choice.reload();
    setStatus(QStringLiteral("已保存。"));
    // Returns with the stored password left as it is when a user is set and the field was not
    // edited. With an empty user the code goes on even when unedited and writes an empty password
    // to the store.
    if (!m_passwordEdited && !s.user.isEmpty()) return;

    // Never in config.ini: the secret store keeps it, or nothing does.
    const QString password = s.user.isEmpty() ? QString() : m_password->text();
    // The running ProxyChoice gets the password only when there is a user to go with it.
    if (!s.user.isEmpty()) choice.setPassword(password);
    // Cleared before the asynchronous write, so a later save sees only edits made after this one.
    m_passwordEdited = false;
    net::secretStore()->write(
        net::ProxyPasswordKey, password, this, [this, password](bool ok, const QString& error) {
            // When the store fails and the password is empty, the earlier "已保存。" is left in the
            // status line.
            if (ok)
                setStatus(password.isEmpty() ? QStringLiteral("已保存。")
                                             : QStringLiteral("已保存，密码保存在系统密钥环中。"));
            else if (!password.isEmpty())
                setStatus(
                    QStringLiteral("代理设置已保存，但系统密钥环无法保存密码（%1）。").arg(error) +
                    NoStoreAdvice);
        });
}
