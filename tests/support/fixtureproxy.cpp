/*
 * Serves HTTP as a proxy. The listening server hands sockets to onNewConnection, which gives each
 * a Connection record. onReadyRead appends bytes to its buffer, and processBuffer parses one
 * request at a time, records it and emits requestReceived. answerFor picks a Reply from routes,
 * fixture files or a 404, and sendReply writes it according to its mode. finishAnswer then either
 * closes the connection or clears answering and re-enters processBuffer for requests already
 * waiting. Records live in m_connections keyed by socket and are deleted by whoever removes them.
 * FixtureProxyThread keeps one proxy on its own thread and reaches it only through blocking queued
 * calls.
 */
#include "fixtureproxy.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

// Per-socket parse state: buffer holds bytes not yet taken by a complete request; serial numbers
// connections from 1 in accept order and is copied into each Request.
struct FixtureProxy::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool answering = false; // one request at a time; later ones wait in the buffer
    int serial = 0;
};

namespace {

// Any status not listed still gets a phrase, so the status line always has three parts.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    }
    return "Status";
}

// Names compare case-insensitively, as HTTP header names do; used to see whether a reply already
// supplies a header the proxy would otherwise add.
bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString hostWithoutPort(const QByteArray& authority) {
    QByteArray a = authority;
    const qsizetype at = a.lastIndexOf('@');
    if (at >= 0) a = a.mid(at + 1);
    if (a.startsWith('[')) // [v6]:port
        return QString::fromLatin1(a.mid(1, a.indexOf(']') - 1));
    const qsizetype colon = a.indexOf(':');
    return QString::fromLatin1(colon >= 0 ? a.left(colon) : a).toLower();
}

} // namespace

// --- Reply -----------------------------------------------------------------

FixtureProxy::Reply FixtureProxy::Reply::ok(const QByteArray& body, const QByteArray& contentType) {
    Reply r;
    r.body = body;
    // An empty contentType adds no Content-Type header at all.
    if (!contentType.isEmpty()) r.header("Content-Type", contentType);
    return r;
}

FixtureProxy::Reply FixtureProxy::Reply::withStatus(int status, const QByteArray& body) {
    // Built on ok(), so the body is labelled text/html.
    Reply r = ok(body);
    r.status = status;
    return r;
}

FixtureProxy::Reply FixtureProxy::Reply::redirect(int status, const QByteArray& location) {
    // Location is appended after the Content-Type line that ok() added for the short body.
    Reply r = withStatus(status, "moved");
    r.header("Location", location);
    return r;
}

FixtureProxy::Reply FixtureProxy::Reply::delayed(int ms, const QByteArray& body) {
    Reply r = ok(body);
    r.mode = Mode::Delay;
    r.delayMs = ms;
    return r;
}

FixtureProxy::Reply FixtureProxy::Reply::fail() {
    Reply r;
    r.mode = Mode::Fail;
    return r;
}

// Content-Length is later computed from the whole body, so the client is promised more than the
// sentBytes it gets.
FixtureProxy::Reply FixtureProxy::Reply::truncated(const QByteArray& body, qsizetype sentBytes) {
    Reply r = ok(body);
    r.mode = Mode::Truncate;
    r.sentBytes = sentBytes;
    return r;
}

FixtureProxy::Reply FixtureProxy::Reply::stall() {
    Reply r;
    r.mode = Mode::Stall;
    return r;
}

FixtureProxy::Reply FixtureProxy::Reply::inPieces(const QByteArray& body, qsizetype pieceSize,
                                                  int pauseMs) {
    Reply r = ok(body);
    r.mode = Mode::Pieces;
    // A piece size below 1 is raised to 1, so sendPieces always makes progress.
    r.pieceSize = qMax<qsizetype>(1, pieceSize);
    r.delayMs = pauseMs;
    return r;
}

// --- Request ---------------------------------------------------------------

QByteArray FixtureProxy::Request::header(const QByteArray& name) const {
    // Lines with no colon, or a colon at position 0, are skipped; the first match wins and its
    // value is trimmed.
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QList<QByteArray> FixtureProxy::Request::linesNamed(const QList<QByteArray>& names) const {
    QList<QByteArray> out;
    for (const QByteArray& line : headerLines) {
        // With no colon, indexOf gives -1 and left(-1) is the whole line, so such a line matches
        // only a name equal to all of it.
        const QByteArray name = line.left(line.indexOf(':')).trimmed();
        for (const QByteArray& n : names)
            if (name.compare(n, Qt::CaseInsensitive) == 0) {
                out.append(line);
                break;
            }
    }
    return out;
}

// --- FixtureProxy ----------------------------------------------------------

FixtureProxy::FixtureProxy(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_fixtureDir(qEnvironmentVariable("TARNICK_FIXTURES")) {
    // Up to 64 accepted sockets may queue before onNewConnection drains them.
    m_server->setMaxPendingConnections(64);
    connect(m_server, &QTcpServer::newConnection, this, &FixtureProxy::onNewConnection);
    // Port 0 lets the system pick a free port, which port() reads back; a failed listen only
    // warns.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("FixtureProxy: cannot listen: %s", qPrintable(m_server->errorString()));
}

FixtureProxy::~FixtureProxy() {
    // Uninstalls only when this object installed itself, so a proxy never installed leaves the
    // application proxy alone.
    if (m_installed) uninstall();
    // The map is emptied and each socket's signals to this object are cut before the abort, so the
    // disconnected handler cannot delete a record a second time.
    const auto connections = m_connections.values();
    m_connections.clear();
    for (Connection* c : connections) {
        c->socket->disconnect(this);
        c->socket->abort();
        delete c;
    }
}

quint16 FixtureProxy::port() const {
    return m_server->serverPort();
}

void FixtureProxy::install() {
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port()));
    m_installed = true;
}

void FixtureProxy::uninstall() {
    // Resets to NoProxy, not to any proxy set before install().
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_installed = false;
}

void FixtureProxy::route(const QString& host, const QString& pathAndQuery, const Reply& reply) {
    // Prepending puts the newest route first in answerFor's scan, so a later route for the same
    // path overrides an earlier one; the reply is copied into the handler and returned as is on
    // each match.
    m_routes.prepend(
        {Route::Kind::Exact, host, pathAndQuery, {}, [reply](const Request&) { return reply; }});
}

void FixtureProxy::routePrefix(const QString& host, const QString& prefix, const Reply& reply) {
    // A prefix route is a handler route whose handler ignores the request.
    routeHandler(host, prefix, [reply](const Request&) { return reply; });
}

void FixtureProxy::routeRegex(const QString& host, const QRegularExpression& pathAndQuery,
                              const Reply& reply) {
    m_routes.prepend(
        {Route::Kind::Regex, host, {}, pathAndQuery, [reply](const Request&) { return reply; }});
}

void FixtureProxy::routeHandler(const QString& host, const QString& prefix, Handler handler) {
    // Handler routes match by prefix; an empty prefix matches every path.
    m_routes.prepend({Route::Kind::Prefix, host, prefix, {}, std::move(handler)});
}

void FixtureProxy::clearRoutes() {
    m_routes.clear();
}

void FixtureProxy::setFixtureDir(const QString& dir) {
    m_fixtureDir = dir;
}

// Static, so it reads from the directory TARNICK_FIXTURES names, not one given to setFixtureDir();
// a missing file warns and yields empty bytes.
QByteArray FixtureProxy::fixture(const QString& relativePath) {
    QFile f(qEnvironmentVariable("TARNICK_FIXTURES") + QLatin1Char('/') + relativePath);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("FixtureProxy: no fixture %s", qPrintable(f.fileName()));
        return {};
    }
    return f.readAll();
}

QList<FixtureProxy::Request> FixtureProxy::requestsTo(const QString& host) const {
    QList<Request> out;
    for (const Request& r : m_requests)
        if (r.host.compare(host, Qt::CaseInsensitive) == 0) out.append(r);
    return out;
}

bool FixtureProxy::waitForRequests(int n, int timeoutMs) {
    // qWaitFor keeps processing events while it polls, so sockets are served during the wait;
    // false on timeout.
    return QTest::qWaitFor([&] { return m_requests.size() >= n; }, timeoutMs);
}

void FixtureProxy::onNewConnection() {
    // Drains every pending socket, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* c = new Connection;
        c->socket = socket;
        c->serial = ++m_connectionSerial;
        m_connections.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take() gives null when closeConnection already removed the record, so each record is
            // deleted once; the socket is deleted later because this runs inside its own signal.
            if (Connection* c = m_connections.take(socket)) {
                delete c;
                socket->deleteLater();
            }
        });
    }
}

void FixtureProxy::onReadyRead(QTcpSocket* socket) {
    Connection* c = m_connections.value(socket);
    // Bytes may still arrive for a socket this proxy has already closed; they are ignored.
    if (!c) return;
    c->buffer += socket->readAll();
    processBuffer(c);
}

void FixtureProxy::processBuffer(Connection* c) {
    // Loops so several requests arriving in one read are each answered in turn; stops while an
    // answer is in flight.
    while (!c->answering) {
        const qsizetype end = c->buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        // Splitting on LF and chopping a trailing CR also accepts heads whose lines end in a bare
        // LF.
        QList<QByteArray> lines = c->buffer.left(end).split('\n');
        for (QByteArray& l : lines)
            if (l.endsWith('\r')) l.chop(1);
        Request req;
        req.connection = c->serial;
        // Missing request-line parts come back empty from value().
        const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
        req.method = requestLine.value(0);
        req.target = requestLine.value(1);
        req.version = requestLine.value(2);
        req.headerLines = lines;

        // An absent or unparsable Content-Length gives 0, meaning no body. Example: end 50 and
        // length 10 need 64 bytes buffered.
        const qsizetype length = req.header("Content-Length").toLongLong();
        // Nothing is consumed yet, so the head is parsed again on the next read.
        if (c->buffer.size() < end + 4 + length) return; // body not all here yet
        req.body = c->buffer.mid(end + 4, length);
        c->buffer.remove(0, end + 4 + length);

        if (req.target.size() > 7 &&
            req.target.left(7).compare("http://", Qt::CaseInsensitive) == 0) {
            const QByteArray rest = req.target.mid(7);
            qsizetype slash = rest.size();
            for (char ch : {'/', '?', '#'}) {
                const qsizetype i = rest.indexOf(ch);
                if (i >= 0 && i < slash) slash = i;
            }
            req.host = hostWithoutPort(rest.left(slash));
            req.pathAndQuery = rest.mid(slash);
            if (!req.pathAndQuery.startsWith('/')) req.pathAndQuery.prepend('/');
        } else if (req.method == "CONNECT") {
            req.host = hostWithoutPort(req.target);
        } else {
            req.host = hostWithoutPort(req.header("Host"));
            req.pathAndQuery = req.target;
        }

        // Both headers are checked, the comma keeping their values apart. HTTP/1.1 stays alive
        // unless "close" appears; any other version closes unless "keep-alive" appears.
        const QByteArray connection =
            (req.header("Connection") + ',' + req.header("Proxy-Connection")).toLower();
        bool keepAlive = req.version == "HTTP/1.1" ? !connection.contains("close")
                                                   : connection.contains("keep-alive");

        // Recorded before answering, so failed and stalled requests count too.
        m_requests.append(req);
        // A slot on requestReceived may close or destroy the socket; the guard catches that before
        // c is used again.
        QPointer<QTcpSocket> alive(c->socket);
        emit requestReceived(req);
        if (!alive || !m_connections.contains(alive)) return;

        // Marks the connection busy; finishAnswer clears it after a kept-alive answer, and a
        // stalled answer never does.
        c->answering = true;
        if (req.method == "CONNECT") {
            // Closed after the 501, whatever the request asked.
            sendReply(c, Reply::withStatus(501, "no tls here"), false);
            return;
        }
        sendReply(c, answerFor(req), keepAlive);
        // An answer that closes the connection deletes c; a kept-alive one has
        // already served what was waiting (finishAnswer calls back in here).
        if (!alive || m_connections.value(alive) != c) return;
    }
}

FixtureProxy::Reply FixtureProxy::answerFor(const Request& request) const {
    const QString path = QString::fromLatin1(request.pathAndQuery);
    // Routes are scanned newest first; a route's host must be empty, "*" or equal to the request's
    // ignoring case.
    for (const Route& r : m_routes) {
        if (!r.host.isEmpty() && r.host != QLatin1String("*") &&
            r.host.compare(request.host, Qt::CaseInsensitive) != 0)
            continue;
        bool hit = false;
        switch (r.kind) {
        case Route::Kind::Exact:
            hit = path == r.text;
            break;
        case Route::Kind::Prefix:
            hit = path.startsWith(r.text);
            break;
        case Route::Kind::Regex:
            hit = r.regex.match(path).hasMatch();
            break;
        }
        if (hit) return r.handler(request);
    }
    if (!m_fixtureDir.isEmpty() && !request.host.isEmpty()) {
        // The query is cut off and a directory path gets index.html: "/a/?x" reads
        // <dir>/<host>/a/index.html.
        QString name = path.section(QLatin1Char('?'), 0, 0);
        if (name.isEmpty() || name.endsWith(QLatin1Char('/'))) name += QStringLiteral("index.html");
        // Any ".." in the path skips the file and falls through to the 404.
        if (!name.contains(QLatin1String(".."))) {
            QFile f(m_fixtureDir + QLatin1Char('/') + request.host + name);
            // Reply::ok labels the file text/html whatever its contents.
            if (f.open(QIODevice::ReadOnly)) return Reply::ok(f.readAll());
        }
    }
    return Reply::withStatus(404, "<html><body>not found</body></html>");
}

void FixtureProxy::sendReply(Connection* c, const Reply& reply, bool keepAlive) {
    using Mode = Reply::Mode;
    // Fail resets the connection without writing a byte.
    if (reply.mode == Mode::Fail) {
        closeConnection(c, true);
        return;
    }
    if (reply.mode == Mode::Stall)
        return; // stays "answering": later requests on it wait forever too

    // keepAlive ends up false when the request, closeAfter, a reply Connection header containing
    // "close" or Truncate mode asks for it.
    keepAlive = keepAlive && !reply.closeAfter;
    for (const auto& h : reply.headers)
        if (h.first.compare("Connection", Qt::CaseInsensitive) == 0 &&
            h.second.toLower().contains("close"))
            keepAlive = false;
    if (reply.mode == Mode::Truncate) keepAlive = false;

    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    // If the reply gives either header, no Content-Length is computed and the body goes out as it
    // is.
    if (!hasHeader(reply.headers, "Content-Length") &&
        !hasHeader(reply.headers, "Transfer-Encoding"))
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // A reply's own Connection header is sent as given in place of the proxy's.
    if (!hasHeader(reply.headers, "Connection"))
        head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";

    // Kept for the delayed lambda, which must not use c: the connection may be gone when the timer
    // fires.
    QPointer<QTcpSocket> socket(c->socket);
    switch (reply.mode) {
    case Mode::Normal:
        // Head and body apart: the socket keeps the body as it is (shared)
        // rather than a megabyte copy of head + body per answer.
        c->socket->write(head);
        c->socket->write(reply.body);
        finishAnswer(c, keepAlive);
        break;
    case Mode::Delay:
        // Precise: a coarse timer may fire up to 5% late, which benchmarks
        // would count as the program's.
        QTimer::singleShot(reply.delayMs, Qt::PreciseTimer, this,
                           [this, socket, head, body = reply.body, keepAlive] {
                               // Looks the record up again by socket and gives up if the
                               // connection closed meanwhile.
                               Connection* c = socket ? m_connections.value(socket) : nullptr;
                               if (!c) return;
                               c->socket->write(head);
                               c->socket->write(body);
                               finishAnswer(c, keepAlive);
                           });
        break;
    case Mode::Truncate:
        // At most sentBytes of the body follow a head promising all of it; the close is graceful
        // so those bytes still reach the client.
        c->socket->write(head + reply.body.left(reply.sentBytes));
        closeConnection(c, false);
        break;
    case Mode::Pieces:
        c->socket->write(head);
        sendPieces(c, reply.body, reply.pieceSize, reply.delayMs, keepAlive);
        break;
    case Mode::Fail:
    case Mode::Stall:
        break;
    }
}

// Sends one piece and schedules the remainder after pauseMs, passing it by value; an empty
// remainder finishes the answer. Example: 2500 bytes in pieces of 1024 go as 1024, 1024 and 452,
// and finishAnswer runs after one more pause.
void FixtureProxy::sendPieces(Connection* c, QByteArray rest, qsizetype pieceSize, int pauseMs,
                              bool keepAlive) {
    if (rest.isEmpty()) {
        finishAnswer(c, keepAlive);
        return;
    }
    c->socket->write(rest.left(pieceSize));
    // Pushes the piece to the system now, so the client can see it before the pause.
    c->socket->flush();
    rest.remove(0, qMin(pieceSize, rest.size()));
    QPointer<QTcpSocket> socket(c->socket);
    QTimer::singleShot(pauseMs, this, [=, this] {
        if (Connection* c = socket ? m_connections.value(socket) : nullptr)
            sendPieces(c, rest, pieceSize, pauseMs, keepAlive);
    });
}

// Re-entering processBuffer answers requests that arrived meanwhile; this recursion is why
// processBuffer rechecks its connection after sendReply.
void FixtureProxy::finishAnswer(Connection* c, bool keepAlive) {
    if (!keepAlive) {
        closeConnection(c, false);
        return;
    }
    c->answering = false;
    processBuffer(c);
}

// The record is removed and deleted first, then this proxy's signals are cut so its disconnected
// handler does not run. Abortive drops unsent bytes and resets; otherwise queued bytes are written
// before the close.
void FixtureProxy::closeConnection(Connection* c, bool abortive) {
    QTcpSocket* socket = c->socket;
    m_connections.remove(socket);
    delete c;
    socket->disconnect(this);
    if (abortive) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Send what is queued, then close; the socket goes once it is closed.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // Covers a socket already unconnected after disconnectFromHost, which would otherwise wait for
    // a disconnected signal.
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
}

// --- FixtureProxyThread ----------------------------------------------------

FixtureProxyThread::FixtureProxyThread() : m_thread(new QThread), m_context(new QObject) {
    // The context object lives on the started thread so queued calls on it run there; the empty
    // run() then creates the proxy there, with its server and sockets.
    m_thread->start();
    m_context->moveToThread(m_thread);
    run([](FixtureProxy&) {});
}

FixtureProxyThread::~FixtureProxyThread() {
    // The proxy is deleted on its own thread, which uninstalls it when installed, before the
    // thread stops.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_proxy; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void FixtureProxyThread::run(const std::function<void(FixtureProxy&)>& fn) {
    // BlockingQueuedConnection waits for fn to return, which keeps the reference capture of fn
    // valid; calling run() from the proxy's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_context,
        [this, &fn] {
            if (!m_proxy) m_proxy = new FixtureProxy;
            fn(*m_proxy);
        },
        Qt::BlockingQueuedConnection);
}

void FixtureProxyThread::install() {
    // The application proxy is process-wide, so setting it on the proxy's thread also reroutes the
    // program's thread.
    run([](FixtureProxy& proxy) { proxy.install(); });
}
