// libtarnick_wire.so: the transfer slots' HTTP stack on Qt Network (see
// net/wire.h). It uses nothing of the program but that header.
#include "net/wire.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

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

class QtWire final : public net::Wire {
public:
    explicit QtWire(bool systemProxy) {
        if (systemProxy) QNetworkProxyFactory::setUseSystemConfiguration(true);
        // No proxy is fixed on the manager: the application proxy in force at
        // each request applies, whenever it was set.
        m_manager = new QNetworkAccessManager(QCoreApplication::instance());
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
        QNetworkReply* reply = nullptr;
        if (r.verb == "GET")
            reply = m_manager->get(request);
        else if (r.verb == "POST")
            reply = m_manager->post(request, r.body);
        else
            reply = m_manager->sendCustomRequest(request, r.verb, r.body);
        return std::make_unique<QtWireReply>(reply, events);
    }

    QObject* manager() override { return m_manager; }

private:
    QNetworkAccessManager* m_manager = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT net::Wire* tarnick_wire(bool systemProxy) {
    // Lives as long as the program; its manager belongs to the application.
    static auto* const instance = new QtWire(systemProxy);
    return instance;
}
