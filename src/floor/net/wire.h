#pragma once

// The HTTP stack behind the transfer slots. It lives in a plugin of its own,
// libtarnick_wire.so with libcurl and Qt Network (which names the system's
// proxy of a request) and what those pull in (TLS, Kerberos, the proxy resolver),
// which the program loads the first time a slot sends a request: the window
// comes up without loading any of it.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>

namespace net {

// Header lines as names and values, in the order they go or came.
using HeaderLines = QList<QPair<QByteArray, QByteArray>>;

// Every line of that name (case ignored), joined by ", " in order; empty
// when there is none.
inline QByteArray headerValue(const HeaderLines& lines, QByteArrayView name) {
    QByteArray out;
    for (const auto& [n, v] : lines) {
        if (n.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (!out.isEmpty()) out += ", ";
        out += v;
    }
    return out;
}

inline bool hasHeader(const HeaderLines& lines, QByteArrayView name) {
    for (const auto& line : lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The proxy a request goes through, as the program chose it (net/proxy.h).
struct WireProxy {
    enum class Kind {
        System, // the one Qt Network names for the address: the system's, or the
                // application proxy a test installs
        Direct, // none
        Given,  // the one named here
    };
    Kind kind = Kind::System;
    // Given: "http://host:port" or "socks5h://host:port" (names resolved by
    // the proxy).
    QByteArray address;
    QByteArray user; // empty: the proxy asks for none
    QByteArray password;
};

// One request as a slot sends it.
struct WireRequest {
    QUrl url;
    QByteArray verb; // GET, POST or any other
    QByteArray body;
    // Set in this order, each as it stands; a later line of the same name
    // replaces an earlier one.
    HeaderLines headers;
    WireProxy proxy;
};

// What a slot hears of its request, on the UI thread. A callback may destroy
// the reply it belongs to; it then hears nothing more of it.
struct WireEvents {
    std::function<void()> metaData;  // the status line and headers came
    std::function<void()> readyRead; // body bytes wait in readSome()
    std::function<void()> finished;  // the transfer ended, whichever way
    std::function<void()> progress;  // any sign of life
};

// One request's answer as it arrives. Destroying it abandons the transfer
// without a further event.
class WireReply {
public:
    virtual ~WireReply() = default;
    // The server answered, whatever its status, as opposed to: no connection,
    // refused, reset, host or proxy unknown, cut off, a framing error (a
    // chunk-size line that is no number, a body shorter than announced), or
    // no HTTP answer.
    virtual bool answered() const = 0;
    // The request went through a given proxy (WireProxy::Given) and never
    // got through it: the proxy refused the connection, its name is unknown,
    // or it has not answered (yet). False once the proxy answered anything.
    virtual bool proxyFailed() const = 0;
    // The HTTP status, 0 before or without one.
    virtual int status() const = 0;
    // One response header by name (case ignored); empty when absent.
    virtual QByteArray rawHeader(const QByteArray& name) const = 0;
    // Every response header, in the order they came.
    virtual HeaderLines rawHeaders() const = 0;
    // The address the request went to.
    virtual QUrl url() const = 0;
    // The next block of the body bytes received, as sent (not decoded);
    // empty when none wait. Read until empty to take all that came.
    virtual QByteArray readSome() = 0;
    // Stops the transfer at once; no event follows. Status and headers of
    // what came stay readable.
    virtual void abort() = 0;
};

class Wire {
public:
    virtual ~Wire() = default;
    virtual std::unique_ptr<WireReply> send(const WireRequest& request, WireEvents events) = 0;
};

// The wire plugin's root object.
class WireProvider {
public:
    virtual ~WireProvider() = default;
    // The plugin's one wire, made by the first call (later calls return it
    // whatever they ask); it lives as long as the program.
    virtual Wire* wire(bool systemProxy) = 0;
};

// The program's one wire, loaded on first use (on the UI thread); null, with
// a warning, when its library cannot be loaded.
Wire* wire();

// Whether requests go through the system's proxy settings (the program) or
// the application proxy in force at each request (tests). Set before the
// first request.
void setUseSystemProxy(bool on);

} // namespace net

#define TarnickWireProviderIid "org.tarnick.WireProvider/1"
Q_DECLARE_INTERFACE(net::WireProvider, TarnickWireProviderIid)
