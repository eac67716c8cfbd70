// libtarnick_wire.so: the transfer slots' HTTP stack on libcurl, a plugin
// (see net/wire.h). It uses nothing of the program but that header; Qt Network
// only tells it which proxy a request goes through when the program leaves
// that to the system (WireProxy::System).
//
// libcurl rather than Qt's own HTTP stack: Qt reads a chunk-size line that is
// no number ("zz", or a size too long for 64 bits) as the last chunk, so a
// body cut after such a line is handed over as complete and nothing tells
// the two apart. libcurl refuses the line and ends the transfer in an error.
//
// Everything runs on the thread that made the wire (the program's UI
// thread): libcurl's multi interface is driven by socket notifiers and a
// timer there. No callback of a slot ever runs inside libcurl: what libcurl
// reports is noted on the reply and delivered once libcurl has returned, so a
// slot may destroy replies or send new requests from any event.
#include "net/wire.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <deque>
#include <unordered_map>
#include <vector>

namespace {

class CurlWire;

class CurlReply final : public net::WireReply {
public:
    CurlReply(CurlWire* wire, quint64 id, const net::WireRequest& request, net::WireEvents events);
    ~CurlReply() override;

    bool answered() const override { return m_done && m_result == CURLE_OK && m_status > 0; }
    bool proxyFailed() const override;
    int status() const override { return m_status; }
    QByteArray rawHeader(const QByteArray& name) const override;
    net::HeaderLines rawHeaders() const override { return m_headers; }
    QUrl url() const override { return m_url; }
    QByteArray readSome() override;
    void abort() override;

    CURL* easy() const { return m_easy; }
    // Called by the wire once libcurl has returned.
    void deliver();
    void onDone(CURLcode result);

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static int onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t upNow);
    void headerLine(QByteArrayView line);
    void note(bool& flag);
    void detach();

    CurlWire* m_wire;
    quint64 m_id;
    QUrl m_url;
    net::WireEvents m_events;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    bool m_inMulti = false;
    bool m_givenProxy = false;

    int m_status = 0;
    net::HeaderLines m_headers; // of the final answer
    bool m_headersDone = false;
    std::deque<QByteArray> m_blocks;
    curl_off_t m_uploaded = 0;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;

    // Events noted inside libcurl, delivered after it returned.
    bool m_queued = false;
    bool m_pendingMeta = false;
    bool m_pendingProgress = false;
    bool m_pendingRead = false;
    bool m_pendingFinished = false;
};

class CurlWire final : public net::Wire {
public:
    explicit CurlWire(bool systemProxy);

    std::unique_ptr<net::WireReply> send(const net::WireRequest& request,
                                         net::WireEvents events) override;

    CURLM* multi() const { return m_multi; }
    CURLSH* share() const { return m_share; }
    void enqueue(quint64 id) { m_queue.push_back(id); }
    bool alive(quint64 id) const { return m_replies.count(id) != 0; }
    void forget(quint64 id) { m_replies.erase(id); }
    void added() { m_timer->start(0); }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int onTimer(CURLM*, long ms, void* self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void dispatch();

    QObject* m_context;
    QTimer* m_timer;
    CURLM* m_multi;
    CURLSH* m_share;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    std::unordered_map<quint64, CurlReply*> m_replies;
    std::deque<quint64> m_queue;
    quint64 m_lastId = 0;

    friend class CurlReply;
};

// The proxy Qt would use for the address, as libcurl names it: none, an HTTP
// proxy or a SOCKS 5 proxy (host names resolved by the proxy).
void applySystemProxy(CURL* easy, const QUrl& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxies) {
        QByteArray scheme;
        switch (p.type()) {
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            scheme = "http";
            break;
        case QNetworkProxy::Socks5Proxy:
            scheme = "socks5h";
            break;
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
            return;
        case QNetworkProxy::FtpCachingProxy:
            continue;
        }
        QByteArray host = p.hostName().toUtf8();
        if (host.contains(':')) host = '[' + host + ']';
        const QByteArray address = scheme + "://" + host + ':' + QByteArray::number(p.port());
        curl_easy_setopt(easy, CURLOPT_PROXY, address.constData());
        if (!p.user().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, p.user().toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, p.password().toUtf8().constData());
        }
        return;
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
}

void applyProxy(CURL* easy, const net::WireRequest& r) {
    switch (r.proxy.kind) {
    case net::WireProxy::Kind::System:
        applySystemProxy(easy, r.url);
        return;
    case net::WireProxy::Kind::Direct:
        // Not even the environment's http_proxy.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        return;
    case net::WireProxy::Kind::Given:
        curl_easy_setopt(easy, CURLOPT_PROXY, r.proxy.address.constData());
        // Whatever the environment's no_proxy says, the user's proxy is used.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        if (!r.proxy.user.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, r.proxy.user.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, r.proxy.password.constData());
        }
        return;
    }
}

CurlReply::CurlReply(CurlWire* wire, quint64 id, const net::WireRequest& r, net::WireEvents events)
    : m_wire(wire), m_id(id), m_url(r.url), m_events(std::move(events)) {
    m_easy = curl_easy_init();
    CURL* const e = m_easy;
    const QByteArray address = r.url.toEncoded();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_SHARE, wire->share());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""); // cookies kept, in memory only
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // HTTP/1.1 only: the header blocks carry connection-level lines such as
    // "Connection: Keep-Alive" that HTTP/2 forbids.
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The slots follow redirects and decode bodies themselves: the body is
    // handed over as sent, so that its length and encoding can be checked.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlReply::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlReply::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlReply::onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    applyProxy(e, r);
    m_givenProxy = r.proxy.kind == net::WireProxy::Kind::Given;

    if (r.verb == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (r.verb == "POST" || !r.body.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.constData());
        }
        if (r.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.constData());
    }

    // The request's lines as they stand, in order (a later one of a name
    // replaces an earlier one); nothing of libcurl's own that they do not
    // name, as the old stack sent none.
    QList<QPair<QByteArray, QByteArray>> lines;
    for (const auto& h : r.headers) {
        bool replaced = false;
        for (auto& l : lines)
            if (l.first.compare(h.first, Qt::CaseInsensitive) == 0) {
                l.second = h.second;
                replaced = true;
            }
        if (!replaced) lines.append(h);
    }
    for (const auto& [name, value] : std::as_const(lines)) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        m_headerList = curl_slist_append(m_headerList, line.constData());
    }
    if (!net::hasHeader(r.headers, "Accept"))
        m_headerList = curl_slist_append(m_headerList, "Accept:");
    if (!net::hasHeader(r.headers, "Expect"))
        m_headerList = curl_slist_append(m_headerList, "Expect:");
    if ((r.verb == "POST" || !r.body.isEmpty()) && !net::hasHeader(r.headers, "Content-Type"))
        m_headerList =
            curl_slist_append(m_headerList, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);

    m_inMulti = curl_multi_add_handle(wire->multi(), e) == CURLM_OK;
    if (m_inMulti) {
        wire->added();
    } else {
        m_done = true;
        m_result = CURLE_FAILED_INIT;
        note(m_pendingFinished);
        QTimer::singleShot(0, wire->m_context, [wire] { wire->dispatch(); });
    }
}

CurlReply::~CurlReply() {
    detach();
    m_wire->forget(m_id);
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headerList);
}

void CurlReply::detach() {
    if (m_inMulti) curl_multi_remove_handle(m_wire->multi(), m_easy);
    m_inMulti = false;
}

bool CurlReply::proxyFailed() const {
    if (!m_givenProxy || answered()) return false;
    // The proxy answered something: a CONNECT refused with a status is the
    // proxy working, the target failing.
    long proxyStatus = 0;
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    if (proxyStatus != 0 || m_status != 0) return false;
    if (m_done && (m_result == CURLE_COULDNT_CONNECT || m_result == CURLE_COULDNT_RESOLVE_PROXY))
        return true;
    // Ended (a time-out) or still running without a connection to the proxy.
    curl_off_t connected = 0;
    curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connected);
    return connected == 0;
}

QByteArray CurlReply::rawHeader(const QByteArray& name) const {
    return net::headerValue(m_headers, name);
}

QByteArray CurlReply::readSome() {
    if (m_blocks.empty()) return {};
    QByteArray block = std::move(m_blocks.front());
    m_blocks.pop_front();
    return block;
}

void CurlReply::abort() {
    m_events = {};
    m_pendingMeta = m_pendingProgress = m_pendingRead = m_pendingFinished = false;
    detach();
}

void CurlReply::note(bool& flag) {
    flag = true;
    if (m_queued) return;
    m_queued = true;
    m_wire->enqueue(m_id);
}

size_t CurlReply::onHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<CurlReply*>(self)->headerLine(QByteArrayView(data, qsizetype(size * count)));
    return size * count;
}

void CurlReply::headerLine(QByteArrayView line) {
    note(m_pendingProgress);
    // Trailers of a chunked body come here too: the answer's own header
    // ended before its body.
    if (m_headersDone) return;
    if (line.startsWith("HTTP/")) {
        // A new answer: an interim one (100 Continue) is replaced by the next.
        m_headers.clear();
        const QList<QByteArray> parts = line.trimmed().toByteArray().split(' ');
        m_status = parts.size() > 1 ? parts[1].toInt() : 0;
        return;
    }
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
        if (m_status >= 100 && m_status < 200) return;
        m_headersDone = true;
        note(m_pendingMeta);
        return;
    }
    const qsizetype colon = trimmed.indexOf(':');
    if (colon <= 0) return;
    m_headers.append({trimmed.first(colon).trimmed().toByteArray(),
                      trimmed.sliced(colon + 1).trimmed().toByteArray()});
}

size_t CurlReply::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<CurlReply*>(self);
    const qsizetype n = qsizetype(size * count);
    if (n > 0) {
        r->m_blocks.emplace_back(data, n);
        r->note(r->m_pendingProgress);
        r->note(r->m_pendingRead);
    }
    return size * count;
}

int CurlReply::onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t upNow) {
    auto* r = static_cast<CurlReply*>(self);
    // Only bytes that moved are a sign of life; libcurl calls this now and
    // then whatever happens.
    if (upNow > r->m_uploaded) {
        r->m_uploaded = upNow;
        r->note(r->m_pendingProgress);
    }
    return 0;
}

void CurlReply::onDone(CURLcode result) {
    m_inMulti = false;
    m_done = true;
    m_result = result;
    if (m_status == 0) {
        long code = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
        m_status = int(code);
    }
    note(m_pendingFinished);
}

void CurlReply::deliver() {
    m_queued = false;
    CurlWire* const wire = m_wire;
    const quint64 id = m_id;
    // Each callback is copied before it runs: one that destroys this reply
    // does not destroy the callback it runs in.
    auto fire = [&](bool& flag, const std::function<void()>& callback) {
        if (!flag) return true;
        flag = false;
        if (const std::function<void()> run = callback) run();
        return wire->alive(id);
    };
    if (!fire(m_pendingMeta, m_events.metaData)) return;
    if (!fire(m_pendingProgress, m_events.progress)) return;
    if (!fire(m_pendingRead, m_events.readyRead)) return;
    fire(m_pendingFinished, m_events.finished);
}

CurlWire::CurlWire(bool systemProxy) {
    if (systemProxy) QNetworkProxyFactory::setUseSystemConfiguration(true);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_context = new QObject(QCoreApplication::instance());
    m_timer = new QTimer(m_context);
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, m_context, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlWire::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlWire::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // All transfers share one cookie store, as one browser would.
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

std::unique_ptr<net::WireReply> CurlWire::send(const net::WireRequest& request,
                                               net::WireEvents events) {
    const quint64 id = ++m_lastId;
    auto reply = std::make_unique<CurlReply>(this, id, request, std::move(events));
    m_replies.emplace(id, reply.get());
    return reply;
}

int CurlWire::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<CurlWire*>(self)->watch(socket, what);
    return 0;
}

int CurlWire::onTimer(CURLM*, long ms, void* self) {
    auto* w = static_cast<CurlWire*>(self);
    // Never act from inside libcurl: even "now" goes through the event loop.
    if (ms < 0)
        w->m_timer->stop();
    else
        w->m_timer->start(int(qMin<long>(ms, 24L * 3600 * 1000)));
    return 0;
}

void CurlWire::watch(curl_socket_t socket, int what) {
    auto drop = [](QSocketNotifier*& n) {
        if (!n) return;
        n->setEnabled(false);
        n->deleteLater(); // it may be the one whose signal runs now
        n = nullptr;
    };
    if (what == CURL_POLL_REMOVE) {
        auto it = m_watches.find(socket);
        if (it == m_watches.end()) return;
        drop(it->second.read);
        drop(it->second.write);
        m_watches.erase(it);
        return;
    }
    Watch& w = m_watches[socket];
    auto want = [&](QSocketNotifier*& n, QSocketNotifier::Type type, bool on, int event) {
        if (!on) {
            if (n) n->setEnabled(false);
            return;
        }
        if (!n) {
            n = new QSocketNotifier(qintptr(socket), type, m_context);
            QObject::connect(n, &QSocketNotifier::activated, m_context,
                             [this, socket, event] { act(socket, event); });
        }
        n->setEnabled(true);
    };
    want(w.read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    want(w.write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
}

void CurlWire::act(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* const easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        curl_multi_remove_handle(m_multi, easy); // msg is gone after this
        char* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        if (owner) reinterpret_cast<CurlReply*>(owner)->onDone(result);
    }
    dispatch();
}

void CurlWire::dispatch() {
    // A callback may run the event loop, so this may be entered again from
    // inside itself: each reply's events are taken off it before they run.
    while (!m_queue.empty()) {
        const quint64 id = m_queue.front();
        m_queue.pop_front();
        const auto it = m_replies.find(id);
        if (it != m_replies.end()) it->second->deliver();
    }
}

} // namespace

namespace {

// The plugin's root object.
class CurlWireLibrary : public QObject, public net::WireProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TarnickWireProviderIid)
    Q_INTERFACES(net::WireProvider)

public:
    net::Wire* wire(bool systemProxy) override {
        // Lives as long as the program.
        static auto* const instance = new CurlWire(systemProxy);
        return instance;
    }
};

} // namespace

#include "curlwire.moc"
