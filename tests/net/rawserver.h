#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

// A loopback server, installed as the application's HTTP proxy, that answers
// every request with bytes a test writes itself: broken framing, resets,
// trickles, endless bodies. The fixture proxy speaks well-formed HTTP; this
// one is for the server that does not.
class RawServer : public QObject {
public:
    // Called once the request head has arrived, with the connection to answer on.
    using Answer = std::function<void(QTcpSocket*)>;

    explicit RawServer(Answer answer) : m_answer(std::move(answer)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // One answer per connection; the head is kept on the socket.
                    const QByteArray head = s->property("head").toByteArray() + s->readAll();
                    s->setProperty("head", head);
                    if (!head.contains("\r\n\r\n") || s->property("answered").toBool()) return;
                    s->setProperty("answered", true);
                    ++m_requests;
                    m_answer(s);
                });
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port()));
    }
    ~RawServer() override {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    quint16 port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }

    // Writes the bytes, then ends the connection: a FIN, or a reset when abortive.
    static void sendAndEnd(QTcpSocket* s, const QByteArray& bytes, bool abortive) {
        s->write(bytes);
        s->flush();
        if (abortive) {
            // Give the bytes a moment to leave before the reset overtakes them.
            QPointer<QTcpSocket> alive(s);
            QTimer::singleShot(50, s, [alive] {
                if (!alive) return;
                alive->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                alive->abort();
            });
        } else {
            s->disconnectFromHost();
        }
    }

    // Sends the head, then one byte of the body every pauseMs, for ever.
    static void trickle(QTcpSocket* s, const QByteArray& head, int pauseMs) {
        s->write(head);
        auto* timer = new QTimer(s);
        QObject::connect(timer, &QTimer::timeout, s, [s] { s->write("x"); });
        timer->start(pauseMs);
    }

    // Sends the head, then totalBytes of body generated on the fly (kept out
    // of memory), then closes; stops when the client goes.
    static void stream(QTcpSocket* s, const QByteArray& head, qint64 totalBytes) {
        s->write(head);
        auto left = std::make_shared<qint64>(totalBytes);
        auto more = [s, left] {
            static const QByteArray block(64 * 1024, 'y');
            while (*left > 0 && s->bytesToWrite() < 1024 * 1024) {
                const qint64 n = qMin<qint64>(*left, block.size());
                s->write(block.constData(), n);
                *left -= n;
            }
            if (*left == 0 && s->bytesToWrite() == 0) {
                *left = -1;
                s->disconnectFromHost();
            }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

private:
    QTcpServer m_server;
    Answer m_answer;
    int m_requests = 0;
};
