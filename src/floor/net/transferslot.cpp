#include "net/transferslot.h"

#include "net/inflater.h"
#include "net/proxy.h"
#include "net/wire.h"
#include "text/gbk.h"
#include "text/lowercase.h"
#include "text/utf8.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

#include <cstring>

namespace net {

namespace {

// A bare host ("www.example.com/") is fetched over HTTP. QUrl would read
// "host:8080/x" as scheme "host", so look for an explicit "scheme://".
QUrl requestUrl(const QString& text) {
    static const QRegularExpression hasScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (hasScheme.match(text).hasMatch()) return QUrl(text, QUrl::TolerantMode);
    return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
}

// Extra header lines "Name: value" joined by CR LF, each set as it stands.
void applyHeaderBlock(WireRequest& request, const QString& block) {
    const QStringList lines = block.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0) continue;
        const QByteArray name = gbk::encode(line.left(colon).trimmed());
        QString value = line.mid(colon + 1);
        while (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        if (name.isEmpty()) continue;
        request.headers.append({name, gbk::encode(value)});
    }
}

// Whether an answer of this status to this verb carries a body at all.
bool hasBody(const QByteArray& verb, int status) {
    return verb != "HEAD" && status >= 200 && status != 204 && status != 304;
}

} // namespace

TransferSlot::TransferSlot(int index, QObject* parent) : QObject(parent), m_index(index) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fail(Outcome::TimedOut); });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(Outcome::TimedOut); });
}

TransferSlot::~TransferSlot() {
    dropReply();
}

bool TransferSlot::isBusy() const {
    return (m_reply || m_failPending || m_waitingProxy) && !m_finished;
}

bool TransferSlot::issue(const QString& url) {
    return issue(url, QStringLiteral("GET"), {}, {});
}

bool TransferSlot::issue(const QString& url, const QString& method) {
    return issue(url, method, {}, {});
}

bool TransferSlot::issue(const QString& url, const QString& method, const QByteArray& body,
                         const QString& headerBlock) {
    if (isBusy()) return false;
    m_timer.stop();
    m_deadline.stop();
    dropReply();
    ++m_generation;
    m_finished = false;
    clearBody();

    m_headerBlock = headerBlock;
    m_redirects = 0;
    m_proxyRetries = 0;
    const QByteArray verb = method.trimmed().toUpper().toLatin1();
    // The deadline covers the whole transfer, redirects included.
    if (m_deadlineMs > 0) m_deadline.start(m_deadlineMs);
    send(requestUrl(url), verb.isEmpty() ? QByteArrayLiteral("GET") : verb, body);
    return true;
}

void TransferSlot::send(const QUrl& url, const QByteArray& verb, const QByteArray& body) {
    WireRequest request{url, verb, body, {}, {}};
    applyHeaderBlock(request, m_headerBlock);
    // Naming the encodings ourselves keeps the stack from decoding them: it
    // hands over the body as sent, so its length can be checked against
    // Content-Length and a broken or oversized stream is caught here.
    if (!hasHeader(request.headers, "Accept-Encoding"))
        request.headers.append(
            {QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip, deflate")});

    clearBody();
    m_wireBytes = 0;
    m_announcedLength = -1;
    m_inflater.reset();
    m_bodyFailed = false;
    m_requestVerb = verb;
    m_requestBody = body;

    // The proxy's password may still be on its way from the secret store:
    // the request waits for it, its time-out running.
    ProxyChoice& proxies = ProxyChoice::instance();
    if (!proxies.ready()) {
        m_waitingProxy = true;
        proxies.whenReady(this, [this, generation = m_generation, url, verb, body] {
            if (generation != m_generation || !m_waitingProxy) return;
            m_waitingProxy = false;
            send(url, verb, body);
        });
        if (m_timeoutMs > 0) m_timer.start(m_timeoutMs);
        return;
    }
    request.proxy = proxies.next();
    m_proxy = request.proxy;

    Wire* const stack = wire();
    if (!stack) {
        failLater();
        return;
    }
    // Only the request sent last is heard.
    const quint64 sent = ++m_sent;
    auto current = [this, sent] { return sent == m_sent && m_reply && !m_finished; };
    WireEvents events;
    events.metaData = [this, current] {
        if (current()) onMetaData();
    };
    events.readyRead = [this, current] {
        if (current()) onReadyRead();
    };
    events.finished = [this, current] {
        if (current()) onFinished();
    };
    // The time-out counts from the last sign of life.
    events.progress = [this, current] {
        if (current() && m_timeoutMs > 0) m_timer.start(m_timeoutMs);
    };
    m_reply = stack->send(request, std::move(events));
    if (m_timeoutMs > 0) m_timer.start(m_timeoutMs);
}

void TransferSlot::failLater() {
    m_failPending = true;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation != m_generation || !m_failPending) return;
        m_failPending = false;
        m_timer.stop();
        m_deadline.stop();
        finish(Outcome::NoAnswer);
    });
}

void TransferSlot::cancel() {
    m_timer.stop();
    m_deadline.stop();
    ++m_generation;
    dropReply();
    m_finished = false;
}

void TransferSlot::clearBody() {
    m_inflated = QByteArray();
    m_pieces.clear();
    m_piecesBytes = 0;
}

void TransferSlot::finish(Outcome outcome) {
    m_timer.stop();
    m_deadline.stop();
    m_finished = true;
    TransferResult r;
    r.index = m_index;
    r.outcome = outcome;
    if (m_reply) {
        r.status = m_reply->status();
        r.url = m_reply->url();
        r.headers = m_reply->rawHeaders();
    }
    if (outcome == Outcome::Answered) {
        r.pieces = std::move(m_pieces);
        if (!m_inflated.isEmpty()) r.pieces.append(std::move(m_inflated));
    }
    clearBody();
    // A handler may cancel, reissue or even delete this slot: touch nothing after.
    emit finished(r);
}

void TransferSlot::onFinished() {
    WireReply* const reply = m_reply.get();
    onReadyRead();                                    // whatever is still buffered
    if (m_finished || m_reply.get() != reply) return; // the cap was passed
    m_timer.stop();
    bool answered = reply->answered();

    // A given proxy that cannot be reached is passed over for a while; the
    // request goes once more through each other one that is not.
    if (!answered && reply->proxyFailed()) {
        ProxyChoice& proxies = ProxyChoice::instance();
        proxies.unreachable(m_proxy);
        if (m_proxyRetries + 1 < proxies.serverCount() && proxies.hasOtherThan(m_proxy)) {
            ++m_proxyRetries;
            const QUrl url = reply->url();
            dropReply();
            send(url, m_requestVerb, m_requestBody);
            return;
        }
    }
    // No status at all is no answer; a status and then nothing is an answer
    // that broke off.
    Outcome failure = reply->status() > 0 ? Outcome::CutShort : Outcome::NoAnswer;

    // Follow a redirect as the desktop HTTP stacks do (a site's bare host
    // usually redirects to its home page), but never from https down to http
    // nor to another scheme; a loop ends as a failed transfer.
    const int status = reply->status();
    const QByteArray location = reply->rawHeader("Location");
    if (answered &&
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
        !location.isEmpty()) {
        const QUrl from = reply->url();
        const QUrl to = from.resolved(QUrl(QString::fromLatin1(location), QUrl::TolerantMode));
        const QString scheme = to.scheme().toLower();
        const bool allowed =
            to.isValid() &&
            (scheme == QLatin1String("https") ||
             (scheme == QLatin1String("http") && from.scheme().toLower() == QLatin1String("http")));
        if (allowed) {
            if (++m_redirects > MaxRedirects) {
                answered = false;
                failure = Outcome::TooManyRedirects;
            } else {
                // 301/302/303 turn a POST into a GET, as browsers do.
                const bool keepMethod = status == 307 || status == 308;
                const QByteArray verb = keepMethod ? m_requestVerb : QByteArrayLiteral("GET");
                const QByteArray body = keepMethod ? m_requestBody : QByteArray();
                dropReply();
                send(to, verb, body);
                return;
            }
        }
    }

    // The manager does not always report a connection that broke mid-body,
    // so the body is checked against what its framing promised.
    if (answered && hasBody(m_requestVerb, status)) {
        if (m_announcedLength >= 0 && m_wireBytes < m_announcedLength) answered = false;
        if (m_bodyFailed || (m_inflater && !m_inflater->isComplete())) {
            answered = false;
            failure = Outcome::BadEncoding;
        }
    }
    finish(answered ? Outcome::Answered : failure);
}

void TransferSlot::onMetaData() {
    WireReply* const reply = m_reply.get();
    bool ok = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    // A chunked body's length is its chunks', whatever Content-Length says.
    const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    m_announcedLength = ok && length >= 0 && !chunked ? length : -1;
    // Set up once, before the first byte: a decoder midway must keep its state.
    if (!m_inflater || m_wireBytes == 0)
        m_inflater = std::make_unique<Inflater>(reply->rawHeader("Content-Encoding"));
    const int status = reply->status();
    if (!hasBody(m_requestVerb, status)) return;
    if (!m_inflater->isIdentity()) return;
    // A body announced beyond the cap is not waited for.
    if (m_announcedLength > m_maxBodyBytes) fail(Outcome::OverCap);
}

void TransferSlot::onReadyRead() {
    WireReply* const reply = m_reply.get();
    if (!reply || m_finished) return;
    if (!m_inflater) m_inflater = std::make_unique<Inflater>(reply->rawHeader("Content-Encoding"));
    // Block by block, as the stack hands them over.
    const qint64 before = m_wireBytes;
    for (;;) {
        const QByteArray data = reply->readSome();
        if (data.isEmpty()) break;
        if (!takeData(data)) return;
    }
    if (m_wireBytes > before && isSuccess(reply->status()))
        emit received(m_index, m_wireBytes, m_announcedLength);
}

bool TransferSlot::takeData(const QByteArray& data) {
    m_wireBytes += data.size();
    if (m_bodyFailed) return true;
    if (m_inflater->isIdentity()) {
        // Kept as handed over: the window's thread copies nothing here.
        if (bodySize() + data.size() > m_maxBodyBytes) {
            fail(Outcome::OverCap);
            return false;
        }
        m_pieces.append(data);
        m_piecesBytes += data.size();
        return true;
    }
    switch (m_inflater->feed(data, m_inflated, m_maxBodyBytes)) {
    case Inflater::Result::Ok:
    case Inflater::Result::Done:
        return true;
    case Inflater::Result::Failed: {
        // The body of a redirect is never read, so a broken one does not
        // matter; any other ends here.
        const int status = m_reply->status();
        if (status >= 300 && status < 400) {
            m_bodyFailed = true;
            clearBody();
            return true;
        }
        fail(Outcome::BadEncoding);
        return false;
    }
    case Inflater::Result::OverLimit:
        fail(Outcome::OverCap);
        return false;
    }
    return true;
}

void TransferSlot::fail(Outcome why) {
    if (m_finished) return;
    if (m_waitingProxy) {
        m_waitingProxy = false;
        finish(why);
        return;
    }
    if (!m_reply) return;
    if (m_reply->proxyFailed()) ProxyChoice::instance().unreachable(m_proxy);
    m_reply->abort();
    finish(why);
}

void TransferSlot::dropReply() {
    // Abandons the transfer; nothing of it reaches the handlers any more.
    m_failPending = false;
    m_waitingProxy = false;
    m_reply.reset();
}

// ---------------------------------------------------------------------------

SlotGroup::SlotGroup(const QString& name, int first, int last, QObject* parent)
    : QObject(parent), m_name(name), m_first(first), m_last(last) {
    recreate(first, last);
}

TransferSlot* SlotGroup::at(int index) const {
    if (index < m_first || index > m_last) return nullptr;
    return m_slots.value(index - m_first);
}

void SlotGroup::recreate() {
    recreate(m_first, m_last);
}

void SlotGroup::recreate(int first, int last) {
    for (TransferSlot* slot : std::as_const(m_slots)) {
        // The old member may be inside its own completion handler further up
        // the stack: silence it now and delete it once that has returned.
        disconnect(slot, nullptr, this, nullptr);
        slot->cancel();
        slot->deleteLater();
    }
    m_slots.clear();
    m_first = first;
    m_last = last;
    for (int i = first; i <= last; ++i) {
        auto* slot = new TransferSlot(i, this);
        slot->setObjectName(QStringLiteral("%1(%2)").arg(m_name).arg(i));
        connect(slot, &TransferSlot::finished, this, &SlotGroup::finished);
        connect(slot, &TransferSlot::received, this, &SlotGroup::received);
        m_slots.append(slot);
    }
}

// ---------------------------------------------------------------------------

qsizetype TransferResult::size() const {
    qsizetype n = 0;
    for (const QByteArray& piece : pieces)
        n += piece.size();
    return n;
}

QByteArray TransferResult::body() const {
    if (pieces.size() == 1) return pieces.first();
    QByteArray out;
    out.reserve(size());
    for (const QByteArray& piece : pieces)
        out.append(piece);
    return out;
}

QByteArray TransferResult::head(qsizetype n) const {
    if (!pieces.isEmpty() && pieces.first().size() >= n) return pieces.first().first(n);
    QByteArray out;
    for (const QByteArray& piece : pieces) {
        if (out.size() >= n) break;
        out.append(piece.first(qMin(piece.size(), n - out.size())));
    }
    return out;
}

QString TransferResult::gbkText() const {
    return gbk::decode(pieces);
}

QByteArray TransferResult::header(QByteArrayView name) const {
    return headerValue(headers, name);
}

QString utf8ToText(const QByteArray& bytes) {
    return utf8::decode(bytes);
}

namespace {

// QString::toLower, several times faster on Chinese pages: ASCII and the
// caseless CJK, Hangul and compatibility blocks are handled inline, every other
// character goes through the same Unicode tables. The one character whose
// lower case is two characters (U+0130) sends the whole text the slow way.
QString lowerCase(const QString& in) {
    QString out = in;
    QChar* p = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') p[i] = QChar(char16_t(c + 32));
            continue;
        }
        if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
            (c >= 0xE000 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFF20))
            continue;
        if (c == 0x0130) return in.toLower();
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, p[i + 1].unicode()));
            if (!QChar::requiresSurrogates(lower)) return in.toLower();
            p[i] = QChar(QChar::highSurrogate(lower));
            p[i + 1] = QChar(QChar::lowSurrogate(lower));
            ++i;
            continue;
        }
        p[i] = QChar(char16_t(QChar::toLower(char32_t(c))));
    }
    return out;
}

// Whether the page, decoded as UTF-8 and lower-cased (spaces dropped when
// asked), holds "charset=gbk" or "charset=gb2312" - found on the raw bytes.
// That gives the same answer: the UTF-8 decoder never swallows an ASCII byte
// into a broken sequence, so ASCII bytes are the text's ASCII characters in
// order, and the only other character whose lower case is one of the letters
// looked for is the Kelvin sign (E2 84 AA), lower-cased to "k".
bool probeSaysGbk(const QByteArray& bytes, bool ignoreSpaces) {
    const char* data = bytes.constData();
    const qsizetype n = bytes.size();
    auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch; };
    auto skipBack = [&](qsizetype j) {
        while (ignoreSpaces && j >= 0 && data[j] == ' ')
            --j;
        return j;
    };
    auto skipOn = [&](qsizetype k) {
        while (ignoreSpaces && k < n && data[k] == ' ')
            ++k;
        return k;
    };
    // Consumes one expected letter at k; -1 when it is not there.
    auto expect = [&](qsizetype k, char letter) -> qsizetype {
        k = skipOn(k);
        if (k < n && lower(data[k]) == letter) return k + 1;
        if (letter == 'k' && k + 2 < n && uchar(data[k]) == 0xE2 && uchar(data[k + 1]) == 0x84 &&
            uchar(data[k + 2]) == 0xAA)
            return k + 3;
        return -1;
    };

    for (const char* eq = static_cast<const char*>(memchr(data, '=', size_t(n))); eq;
         eq = static_cast<const char*>(memchr(eq + 1, '=', size_t(data + n - eq - 1)))) {
        const qsizetype e = eq - data;
        qsizetype j = e - 1;
        bool before = true;
        for (const char* c = "tesrahc"; *c && before; ++c) {
            j = skipBack(j);
            before = j >= 0 && lower(data[j]) == *c;
            --j;
        }
        if (!before) continue;
        qsizetype k = expect(e + 1, 'g');
        if (k >= 0) k = expect(k, 'b');
        if (k < 0) continue;
        if (expect(k, 'k') >= 0) return true;
        for (const char* c = "2312"; *c && k >= 0; ++c)
            k = expect(k, *c);
        if (k >= 0) return true;
    }
    return false;
}

} // namespace

QString pageText(const QByteArray& bytes, bool ignoreSpacesInProbe, bool* wasGbk) {
    // Same result as: text = lower(utf8ToText(bytes)); probe it (without
    // spaces if asked) for "charset=gbk" / "charset=gb2312"; if found, text =
    // lower(GBK decode of bytes). The probe runs on the bytes so that only one
    // decode and one lower-casing are paid for.
    const bool gbkPage = probeSaysGbk(bytes, ignoreSpacesInProbe);
    if (wasGbk) *wasGbk = gbkPage;
    QString decoded = gbkPage ? gbk::decode(bytes) : utf8ToText(bytes);
    return text::lowerInPlace(decoded) ? decoded : lowerCase(decoded);
}

QString userAgentLine() {
    return QStringLiteral(
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET "
        "CLR 1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.4506.2152; .NET CLR "
        "3.5.30729)");
}

QString browserHeaders() {
    return userAgentLine() +
           QStringLiteral("\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                          "application/x-shockwave-flash, application/x-ms-application, "
                          "application/x-ms-xbap, application/vnd.ms-xpsdocument, "
                          "application/xaml+xml, application/msword, application/vnd.ms-excel, "
                          "application/vnd.ms-powerpoint, */*");
}

QString browserHeadersShortAccept() {
    return userAgentLine() +
           QStringLiteral("\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                          "application/x-shockwave-flash, application/x-ms-application, "
                          "application/x-ms-xbap, application/vnd.ms-xpsdocument, "
                          "application/xaml+xml, */*");
}

} // namespace net
