#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QThread;

// A loopback HTTP/1.1 server that tests install as the application's HTTP
// proxy, so the code under test keeps its real host names and never leaves
// the machine.
//
//   FixtureProxy proxy;                 // listens on 127.0.0.1, a free port
//   proxy.install();                    // QNetworkProxy::setApplicationProxy
//   proxy.route("www.baidu.com", "/s?wd=abc", FixtureProxy::Reply::ok(page));
//   ... run the code ...
//   QVERIFY(proxy.waitForRequests(1));
//   QCOMPARE(proxy.requests()[0].pathAndQuery, QByteArray("/s?wd=abc"));
//
// Answers, first match wins:
//  1. routes, the most recently added first: exact path+query, prefix, regex
//     or a handler function; host compared case-insensitively, "" or "*"
//     matches any host;
//  2. the file <fixtures>/<host>/<path without query> (the directory
//     TARNICK_FIXTURES names unless setFixtureDir() was called; "/" and
//     paths ending in "/" read "index.html"), sent as 200 text/html;
//  3. 404 with a short body.
//
// Every request is recorded (also those answered with fail or stall). It keeps
// connections alive between requests unless the client sends
// "Connection: close"; a reply can close it instead. CONNECT (https) is
// answered 501: the proxy has no TLS.
//
// Request bodies are read by Content-Length (chunked request bodies are not
// understood; Qt sends Content-Length for the bodies the program posts).
//
// Note that a connection closed before any answer (Mode::Fail) may make the
// client send the same request again: count requests with that in mind.
class FixtureProxy : public QObject {
    Q_OBJECT
public:
    struct Reply {
        enum class Mode {
            Normal,   // answer at once
            Delay,    // answer after delayMs
            Fail,     // close the connection at once, no answer
            Truncate, // announce the whole body's Content-Length, send sentBytes, close
            Stall,    // never answer; the connection stays open
            Pieces,   // send the body in pieces of pieceSize with delayMs between them
        };
        int status = 200;
        // Extra header lines in order. Content-Length is added unless given here.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Mode mode = Mode::Normal;
        int delayMs = 0;
        qsizetype sentBytes = 0; // Truncate
        qsizetype pieceSize = 1024;
        bool closeAfter = false; // close the connection after this answer

        static Reply ok(const QByteArray& body, const QByteArray& contentType = "text/html");
        static Reply withStatus(int status, const QByteArray& body = {});
        static Reply redirect(int status, const QByteArray& location);
        static Reply delayed(int ms, const QByteArray& body);
        static Reply fail();
        static Reply truncated(const QByteArray& body, qsizetype sentBytes);
        static Reply stall();
        static Reply inPieces(const QByteArray& body, qsizetype pieceSize, int pauseMs);

        Reply& header(const QByteArray& name, const QByteArray& value) {
            headers.append({name, value});
            return *this;
        }
    };

    struct Request {
        QByteArray method;
        QByteArray target;             // the request-line target exactly as sent
        QByteArray version;            // "HTTP/1.1"
        QString host;                  // from an absolute target, else the Host line; no port
        QByteArray pathAndQuery;       // raw, as sent ("/" when the target had no path)
        QList<QByteArray> headerLines; // "Name: value" exactly as received, in order
        QByteArray body;
        int connection = 0; // serial number of the connection it came on, from 1

        // First value of a header, name case ignored; empty when absent.
        QByteArray header(const QByteArray& name) const;
        // The header lines whose name is one of names, in the order received.
        QList<QByteArray> linesNamed(const QList<QByteArray>& names) const;
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit FixtureProxy(QObject* parent = nullptr);
    ~FixtureProxy() override; // uninstalls itself when installed

    quint16 port() const;
    // Route the application's traffic through this server / back to no proxy.
    void install();
    void uninstall();

    void route(const QString& host, const QString& pathAndQuery, const Reply& reply);
    void routePrefix(const QString& host, const QString& prefix, const Reply& reply);
    void routeRegex(const QString& host, const QRegularExpression& pathAndQuery,
                    const Reply& reply);
    void routeHandler(const QString& host, const QString& prefix, Handler handler);
    void clearRoutes();
    void setFixtureDir(const QString& dir);

    // Bytes of a fixture file, relative to the fixture directory ("host/name").
    static QByteArray fixture(const QString& relativePath);

    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    QList<Request> requestsTo(const QString& host) const;
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until at least n requests were recorded in all.
    bool waitForRequests(int n, int timeoutMs = 5000);
    // Connections open right now.
    int openConnections() const { return int(m_connections.size()); }

signals:
    void requestReceived(const FixtureProxy::Request& request);

private:
    struct Route {
        enum class Kind { Exact, Prefix, Regex } kind;
        QString host;
        QString text;
        QRegularExpression regex;
        Handler handler;
    };
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void processBuffer(Connection* c);
    Reply answerFor(const Request& request) const;
    void sendReply(Connection* c, const Reply& reply, bool keepAlive);
    void sendPieces(Connection* c, QByteArray rest, qsizetype pieceSize, int pauseMs,
                    bool keepAlive);
    void finishAnswer(Connection* c, bool keepAlive);
    void closeConnection(Connection* c, bool abortive);

    QTcpServer* m_server;
    QList<Route> m_routes;
    QString m_fixtureDir;
    QList<Request> m_requests;
    QHash<QTcpSocket*, Connection*> m_connections;
    bool m_installed = false;
    int m_connectionSerial = 0;
};

// A FixtureProxy on a thread of its own, as a real proxy is a process of its
// own: benchmarks use it so that serving a dozen large answers is not counted
// as work of the program's thread. run() calls fn on the proxy's thread and
// waits for it; routes and handlers run there too, so what they touch must be
// fixed before or safe to share.
//
//   FixtureProxyThread served;
//   served.run([&](FixtureProxy& p) { p.routeHandler("*", "/", handler); });
//   served.install();
class FixtureProxyThread {
public:
    FixtureProxyThread();
    ~FixtureProxyThread(); // uninstalls the proxy
    FixtureProxyThread(const FixtureProxyThread&) = delete;
    FixtureProxyThread& operator=(const FixtureProxyThread&) = delete;

    void run(const std::function<void(FixtureProxy&)>& fn);
    void install();

private:
    QThread* m_thread;
    QObject* m_context;
    FixtureProxy* m_proxy = nullptr;
};
