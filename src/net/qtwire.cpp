// libtarnick_wire.so: the transfer slots' HTTP stack on Qt Network (see
// net/wire.h). It uses nothing of the program but that header.
#include "net/wire.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <vector>

namespace {

class QtWireReply final : public net::WireReply {
public:
    static constexpr qint64 BlockBytes = 64 * 1024;

    QtWireReply(QNetworkReply* reply, const net::WireEvents& events) : m_reply(reply) {
        // Read as it arrives, so that the manager holds little.
        reply->setReadBufferSize(1024 * 1024);
        // Each connection holds its own copy of the callback: one that
        // destroys this reply does not destroy the callback it runs in.
        auto on = [this](auto signal, const std::function<void()>& callback) {
            if (callback)
                m_links.push_back(QObject::connect(m_reply, signal, [callback] { callback(); }));
        };
        on(&QNetworkReply::metaDataChanged, events.metaData);
        on(&QNetworkReply::readyRead, events.readyRead);
        on(&QNetworkReply::finished, events.finished);
        on(&QNetworkReply::downloadProgress, events.progress);
        on(&QNetworkReply::uploadProgress, events.progress);
        on(&QNetworkReply::metaDataChanged, events.progress);
    }

    ~QtWireReply() override {
        // Disconnect first: abort() finishes the reply at once, and nothing
        // of it may reach the slot.
        disconnectAll();
        if (!m_reply) return;
        if (m_reply->isRunning()) m_reply->abort();
        m_reply->deleteLater();
    }

    bool answered() const override {
        if (!m_reply) return false;
        if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
        const int e = m_reply->error();
        if (e >= 1 && e <= 99) // connection, time-out, redirect loop, unknown network error
            return false;
        if ((e >= 101 && e <= 104) || e == QNetworkReply::UnknownProxyError) return false;
        if (e == QNetworkReply::ProtocolFailure || e == QNetworkReply::ProtocolUnknownError)
            return false;
        return true;
    }

    int status() const override {
        if (!m_reply) return 0;
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QByteArray rawHeader(const QByteArray& name) const override {
        return m_reply ? m_reply->rawHeader(name) : QByteArray();
    }

    QUrl url() const override { return m_reply ? m_reply->url() : QUrl(); }

    QByteArray readSome() override {
        if (!m_reply) return {};
        const qint64 n = m_reply->bytesAvailable();
        if (n <= 0) return m_reply->readAll();
        // The reply holds the blocks its HTTP thread read off the connection,
        // as many as came while this thread was busy. Asked for exactly the
        // size of the first, it hands that block over as it is; asked for
        // more, it copies them all into a new one. While data keeps coming
        // the blocks are the connection's read buffer, 64 KiB each, so that
        // much is asked for at a time (a shorter block and the next are
        // copied: the bytes are the same either way).
        return m_reply->read(qMin(n, BlockBytes));
    }

    void abort() override {
        disconnectAll();
        if (m_reply) m_reply->abort();
    }

private:
    void disconnectAll() {
        for (const QMetaObject::Connection& link : m_links)
            QObject::disconnect(link);
        m_links.clear();
    }

    QPointer<QNetworkReply> m_reply;
    std::vector<QMetaObject::Connection> m_links;
};

// Each manager reads its connections on an HTTP thread of its own, and one
// thread takes about a core to read sixteen pages of a megabyte arriving
// together; so there is a manager per core (up to four). Every host keeps to
// the manager it was first sent to, so that its connections are reused and
// never more of them open at once than with one manager; all share one
// cookie jar, as one manager would.
class QtWire final : public net::Wire {
public:
    explicit QtWire(bool systemProxy) {
        if (systemProxy) QNetworkProxyFactory::setUseSystemConfiguration(true);
        QObject* const app = QCoreApplication::instance();
        auto* cookies = new QNetworkCookieJar(app);
        const int count = qBound(1, QThread::idealThreadCount(), 4);
        for (int i = 0; i < count; ++i) {
            // No proxy is fixed on a manager: the application proxy in force
            // at each request applies, whenever it was set.
            auto* manager = new QNetworkAccessManager(app);
            manager->setCookieJar(cookies);
            cookies->setParent(app); // shared: owned by none of them
            m_managers.append(manager);
        }
    }

    std::unique_ptr<net::WireReply> send(const net::WireRequest& r,
                                         net::WireEvents events) override {
        QNetworkRequest request(r.url);
        // HTTP/1.1 only: the header blocks carry connection-level lines such
        // as "Connection: Keep-Alive" that HTTP/2 forbids.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // The slots follow redirects themselves: the manager's own following
        // now and then sends the original request a second time.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : r.headers)
            request.setRawHeader(name, value);
        QNetworkAccessManager* const manager = managerFor(r.url);
        QNetworkReply* reply = nullptr;
        if (r.verb == "GET")
            reply = manager->get(request);
        else if (r.verb == "POST")
            reply = manager->post(request, r.body);
        else
            reply = manager->sendCustomRequest(request, r.verb, r.body);
        return std::make_unique<QtWireReply>(reply, events);
    }

    QList<QObject*> managers() override {
        QList<QObject*> out;
        for (QNetworkAccessManager* m : std::as_const(m_managers))
            out.append(m);
        return out;
    }

private:
    QNetworkAccessManager* managerFor(const QUrl& url) {
        const QString origin = url.scheme().toLower() + QLatin1Char(' ') + url.host().toLower() +
                               QLatin1Char(' ') + QString::number(url.port());
        auto it = m_hostManagers.constFind(origin);
        if (it == m_hostManagers.constEnd())
            it = m_hostManagers.insert(origin, int(m_hostManagers.size() % m_managers.size()));
        return m_managers.at(*it);
    }

    QList<QNetworkAccessManager*> m_managers;
    QHash<QString, int> m_hostManagers; // origin -> index in m_managers
};

} // namespace

extern "C" Q_DECL_EXPORT net::Wire* tarnick_wire(bool systemProxy) {
    // Lives as long as the program; its manager belongs to the application.
    static auto* const instance = new QtWire(systemProxy);
    return instance;
}
