#pragma once

// Which proxy each request of the program takes, window and command line
// alike: the setting of the "代理" page, kept in config.ini's [proxy] section.
//
//   [proxy]
//   mode=given                      ; none, system (also when missing) or given
//   servers=http://10.0.0.5:3128|socks5://10.0.0.6:1080
//   user=name                       ; empty: the proxies ask for none
//
// The password of the user is never in a file: it comes from the environment
// (TARNICK_PROXY_PASSWORD, for cron jobs and wherever no secret store runs),
// else from the desktop's secret store, read at the first request that needs
// it, else it is what the settings page handed over in this run.
//
// "system" leaves the choice to Qt Network (the environment's http_proxy and
// the desktop's settings, or the application proxy tests install), as before
// the setting existed. Several given proxies are used in turn, one request
// each; one that cannot be reached is passed over for ProxyBackOffMs.
#include "net/wire.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace net {

// How long a proxy that could not be reached (it refused the connection, its
// name is unknown, it did not answer) is passed over.
constexpr qint64 ProxyBackOffMs = 10 * 60 * 1000;

// The environment variable that holds the proxy password where no secret
// store runs.
inline constexpr char ProxyPasswordVariable[] = "TARNICK_PROXY_PASSWORD";

// The secret store's key of the proxy password.
inline const QString ProxyPasswordKey = QStringLiteral("proxy-password");

enum class ProxyMode { None, System, Given };

struct ProxyServer {
    enum class Type { Http, Socks5 };
    Type type = Type::Http;
    QString host;
    int port = 0;

    bool operator==(const ProxyServer&) const = default;
    // "http://host:port", "socks5://[::1]:1080": as config.ini keeps it.
    QString text() const;
    // The server a text of text() names; nothing for anything else (another
    // scheme, no host, a port outside 1..65535, a path or a user in it).
    static std::optional<ProxyServer> parse(const QString& text);
};

struct ProxySettings {
    ProxyMode mode = ProxyMode::System;
    QList<ProxyServer> servers;
    QString user;

    bool operator==(const ProxySettings&) const = default;
};

// The [proxy] section; a file without one, or with a mode it does not know,
// reads as the system's proxy. Servers that do not parse are left out.
ProxySettings readProxySettings(const QString& configPath);
// Writes the section (never a password); false when the write failed, which
// the INI store reports itself.
bool writeProxySettings(const ProxySettings& settings, const QString& configPath);

// Several proxies in turn, each request the next, passing over those that
// failed less than the back-off ago; when every one failed that recently,
// they are taken in turn all the same. Times are in milliseconds of any
// steady clock.
class ProxyRotation {
public:
    explicit ProxyRotation(int count = 0, qint64 backOffMs = ProxyBackOffMs);
    // The index of the proxy for the next request; -1 with none.
    int next(qint64 nowMs);
    void failed(int index, qint64 nowMs);
    // Whether the proxy is passed over now.
    bool backingOff(int index, qint64 nowMs) const;

private:
    qint64 m_backOffMs;
    int m_last = -1;
    std::vector<qint64> m_failedAt; // -1: never, or forgiven
};

// The program's choice of a proxy for each request, on the UI thread. The
// setting is read from config.ini at the first request.
class ProxyChoice {
public:
    static ProxyChoice& instance();

    // Reads the setting again at the next request, the password with it, and
    // starts the rotation afresh (after the settings page saved them).
    void reload();
    // The password for this run, as the settings page saved it; it counts
    // until the next reload().
    void setPassword(const QString& password);

    // Whether the next request's proxy can be named now: false only while
    // the password is being read from the secret store. then() runs through
    // the event loop once it can (at once, when it can now), unless context
    // went first.
    bool ready();
    void whenReady(QObject* context, std::function<void()> then);

    // The proxy of the next request, the next in turn.
    WireProxy next();
    // A given proxy could not be reached: it is passed over for the back-off.
    void unreachable(const WireProxy& proxy);
    // Whether another given proxy would be taken now than this one, which
    // just failed: a request worth sending once more.
    bool hasOtherThan(const WireProxy& proxy);
    // The given proxies, 0 when the mode is not "given".
    int serverCount();

private:
    ProxyChoice();
    void load();
    void passwordRead(const QString& password);
    int indexOf(const WireProxy& proxy) const;
    static QByteArray address(const ProxyServer& server);

    bool m_loaded = false;
    ProxySettings m_settings;
    ProxyRotation m_rotation;
    std::optional<QString> m_givenPassword; // by the settings page
    std::optional<QString> m_password;      // known for this run
    bool m_reading = false;
    quint64 m_generation = 0; // counts reload()
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

} // namespace net
