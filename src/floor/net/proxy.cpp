/*
 * Reads and writes the proxy section of the config file, and picks a proxy for each request.
 * Servers are stored as URL text that parse() accepts back from text(). ProxyRotation walks the
 * servers round-robin and skips any server that failed within the back-off time. ProxyChoice is a
 * single process-wide object: it loads the settings lazily and obtains the password from
 * setPassword(), an environment variable or the secret store. Callers should wait for whenReady()
 * before calling next(); otherwise next() may hand out an empty password.
 */
#include "net/proxy.h"

#include "app/ini.h"
#include "app/paths.h"
#include "net/secretstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

namespace net {

namespace {

const QString Section = QStringLiteral("proxy");
const QString ModeKey = QStringLiteral("mode");
const QString ServersKey = QStringLiteral("servers");
const QString UserKey = QStringLiteral("user");
const QChar ServerSeparator = u'|';

// System, and any value not listed, is written as "system". On reading, any text other than "none"
// or "given" leaves the mode at its default.
QString modeText(ProxyMode mode) {
    switch (mode) {
    case ProxyMode::None:
        return QStringLiteral("none");
    case ProxyMode::Given:
        return QStringLiteral("given");
    case ProxyMode::System:
        break;
    }
    return QStringLiteral("system");
}

// This is a monotonic clock counting milliseconds from its first use, so changes to the wall clock
// can't lengthen or shorten a back-off.
qint64 steadyNow() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

QString ProxyServer::text() const {
    QUrl url;
    url.setScheme(type == Type::Socks5 ? QStringLiteral("socks5") : QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    return url.toString(QUrl::FullyEncoded);
}

std::optional<ProxyServer> ProxyServer::parse(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Only a bare scheme, host and port are accepted: any user info, query or fragment, or a path
    // other than "/", rejects the text.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    ProxyServer s;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http"))
        s.type = Type::Http;
    else if (scheme == QLatin1String("socks5"))
        s.type = Type::Socks5;
    else
        return std::nullopt;
    s.host = url.host();
    s.port = url.port();
    if (s.port < 1 || s.port > 65535) return std::nullopt;
    return s;
}

ProxySettings readProxySettings(const QString& configPath) {
    ProxySettings s;
    const QString mode = readIni(Section, ModeKey, configPath).trimmed().toLower();
    if (mode == QLatin1String("none"))
        s.mode = ProxyMode::None;
    else if (mode == QLatin1String("given"))
        s.mode = ProxyMode::Given;
    const QStringList servers =
        readIni(Section, ServersKey, configPath).split(ServerSeparator, Qt::SkipEmptyParts);
    // Entries that don't parse are dropped without notice, so server indices count only the valid
    // entries.
    for (const QString& text : servers)
        if (const auto server = ProxyServer::parse(text)) s.servers.append(*server);
    s.user = readIni(Section, UserKey, configPath);
    return s;
}

bool writeProxySettings(const ProxySettings& settings, const QString& configPath) {
    QStringList servers;
    for (const ProxyServer& s : settings.servers)
        servers.append(s.text());
    const QString values[] = {modeText(settings.mode), servers.join(ServerSeparator),
                              settings.user};
    const QString keys[] = {ModeKey, ServersKey, UserKey};
    QList<IniEdit> edits;
    for (int i = 0; i < 3; ++i)
        edits.append({Section, keys[i], [v = values[i]](const QString&) { return v; }});
    return editIni(edits, configPath);
}

// --- ProxyRotation ---------------------------------------------------------

ProxyRotation::ProxyRotation(int count, qint64 backOffMs)
    : m_backOffMs(backOffMs), m_failedAt(size_t(qMax(count, 0)), -1) {}

bool ProxyRotation::backingOff(int index, qint64 nowMs) const {
    if (index < 0 || size_t(index) >= m_failedAt.size()) return false;
    const qint64 at = m_failedAt[size_t(index)];
    return at >= 0 && nowMs - at < m_backOffMs;
}

// The search starts just after the last choice and wraps around. For example, with 3 servers,
// m_last 0 and server 1 in back-off, step 1 skips server 1 and step 2 returns server 2. If every
// server is backing off, the rotation still moves on by one, so a request always gets a server.
int ProxyRotation::next(qint64 nowMs) {
    const int count = int(m_failedAt.size());
    if (count == 0) return -1;
    for (int step = 1; step <= count; ++step) {
        const int i = (m_last + step) % count;
        if (!backingOff(i, nowMs)) return m_last = i;
    }
    return m_last = (m_last + 1) % count;
}

void ProxyRotation::failed(int index, qint64 nowMs) {
    // The index -1 that indexOf() gives for an unknown proxy is ignored here.
    if (index >= 0 && size_t(index) < m_failedAt.size()) m_failedAt[size_t(index)] = nowMs;
}

// --- ProxyChoice -----------------------------------------------------------

ProxyChoice::ProxyChoice() = default;

ProxyChoice& ProxyChoice::instance() {
    static ProxyChoice choice;
    return choice;
}

// This rereads the config on the next access and forgets both passwords. Bumping m_generation
// makes the answer of a read still in flight be dropped. The waiting callers are queued again
// through whenReady(), which may start a fresh read under the new settings.
void ProxyChoice::reload() {
    m_loaded = false;
    m_givenPassword.reset();
    m_password.reset();
    m_reading = false;
    ++m_generation;
    // Requests waiting for the old password's read go on with the new setting.
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& [context, then] : waiting)
        if (context) whenReady(context, std::move(then));
}

void ProxyChoice::setPassword(const QString& password) {
    m_givenPassword = password;
}

void ProxyChoice::load() {
    if (m_loaded) return;
    m_loaded = true;
    m_settings = readProxySettings(paths::configPath());
    // The rotation is rebuilt on each load, so any failure history is lost.
    m_rotation = ProxyRotation(serverCount());
}

int ProxyChoice::serverCount() {
    load();
    return m_settings.mode == ProxyMode::Given ? int(m_settings.servers.size()) : 0;
}

// The sources are checked in order: a given or already-read password, then the environment
// variable, which is read once and cached, then the secret store. At most one store read runs at a
// time, and this returns false until its answer arrives.
bool ProxyChoice::ready() {
    load();
    if (serverCount() == 0 || m_settings.user.isEmpty()) return true;
    if (m_password || m_givenPassword) return true;
    if (qEnvironmentVariableIsSet(ProxyPasswordVariable)) {
        m_password = qEnvironmentVariable(ProxyPasswordVariable);
        return true;
    }
    if (!m_reading) {
        m_reading = true;
        // The store answers on this thread; the choice lives as long as the
        // program, and an answer to a setting reloaded since is dropped.
        secretStore()->read(
            ProxyPasswordKey, QCoreApplication::instance(),
            [this, generation = m_generation](bool ok, const QString& value, const QString& error) {
                if (generation != m_generation) return;
                if (!ok)
                    qWarning("tarnick: the proxy password could not be read from the secret "
                             "store (%s); set %s to give it",
                             qPrintable(error), ProxyPasswordVariable);
                // A failed read still releases the waiting callers, with an empty password.
                passwordRead(ok ? value : QString());
            });
    }
    return false;
}

void ProxyChoice::passwordRead(const QString& password) {
    m_reading = false;
    m_password = password;
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    // Each callback runs later from the event loop, not inside the store's answer. A context that
    // has gone null is skipped.
    for (auto& [context, then] : waiting)
        if (context) QTimer::singleShot(0, context.get(), std::move(then));
}

void ProxyChoice::whenReady(QObject* context, std::function<void()> then) {
    if (ready()) {
        // The callback is deferred even when the choice is already ready, so callers always see
        // the same asynchronous order.
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    m_waiting.emplace_back(context, std::move(then));
}

QByteArray ProxyChoice::address(const ProxyServer& server) {
    QByteArray host = server.host.toUtf8();
    if (host.contains(':')) host = '[' + host + ']';
    // socks5h: the proxy resolves the names, as the HTTP proxy does.
    const QByteArray scheme = server.type == ProxyServer::Type::Socks5 ? "socks5h" : "http";
    return scheme + "://" + host + ':' + QByteArray::number(server.port);
}

WireProxy ProxyChoice::next() {
    load();
    WireProxy p;
    if (m_settings.mode == ProxyMode::None) {
        p.kind = WireProxy::Kind::Direct;
        return p;
    }
    const int i = m_rotation.next(steadyNow());
    // "given" without a server leaves the choice to the system.
    if (m_settings.mode != ProxyMode::Given || i < 0) return p;
    p.kind = WireProxy::Kind::Given;
    p.address = address(m_settings.servers[i]);
    if (!m_settings.user.isEmpty()) {
        p.user = m_settings.user.toUtf8();
        // A password given through setPassword() wins over one read from the environment or the
        // store.
        p.password = m_givenPassword.value_or(m_password.value_or(QString())).toUtf8();
    }
    return p;
}

int ProxyChoice::indexOf(const WireProxy& proxy) const {
    if (proxy.kind != WireProxy::Kind::Given) return -1;
    for (int i = 0; i < m_settings.servers.size(); ++i)
        if (address(m_settings.servers[i]) == proxy.address) return i;
    return -1;
}

void ProxyChoice::unreachable(const WireProxy& proxy) {
    m_rotation.failed(indexOf(proxy), steadyNow());
}

bool ProxyChoice::hasOtherThan(const WireProxy& proxy) {
    // This tells whether a retry could use some other server that is not in back-off. It loads the
    // settings if they have not been read yet.
    const int failed = indexOf(proxy);
    const qint64 now = steadyNow();
    for (int i = 0; i < serverCount(); ++i)
        if (i != failed && !m_rotation.backingOff(i, now)) return true;
    return false;
}

} // namespace net
