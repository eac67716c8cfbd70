#include "convert/downloadlink.h"

#include "text/gbk.h"
#include "text/pattern.h"
#include "text/spaces.h"

namespace {

// 6-bit value of a Base64 byte; anything outside the alphabet reads as 0.
struct DecodeTable {
    uchar v[256] = {};
    constexpr DecodeTable() {
        for (int c = 'A'; c <= 'Z'; ++c)
            v[c] = uchar(c - 'A');
        for (int c = 'a'; c <= 'z'; ++c)
            v[c] = uchar(c - 'a' + 26);
        for (int c = '0'; c <= '9'; ++c)
            v[c] = uchar(c - '0' + 52);
        v[int('+')] = 62;
        v[int('/')] = 63;
    }
};
constexpr DecodeTable kDecode;

QString cutAtNul(const QString& s) {
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// Decodes the payload of every "<scheme>(.*)" match; the last one that decodes wins.
QString lastDecoding(const QString& scheme, const QString& boxText) {
    const QStringList payloads = Pattern(scheme + QStringLiteral("://(.*)")).captures(boxText, 1);
    QString result;
    for (const QString& p : payloads)
        if (auto d = base64Decode(p)) result = *d;
    return result;
}

} // namespace

namespace {

// prefix, then the standard Base64 of the bytes of the pieces one after the
// other, written straight into one text: no joined copy of the pieces, no
// Base64 byte array and no second copy for the prefix, which counts on
// inputs of megabytes.
QString base64Text(QLatin1StringView prefix, std::initializer_list<QByteArrayView> pieces) {
    static constexpr char16_t alphabet[] =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    qsizetype n = 0;
    for (QByteArrayView piece : pieces)
        n += piece.size();
    QString out(prefix.size() + (n + 2) / 3 * 4, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (char c : prefix)
        *o++ = char16_t(uchar(c));
    // Up to two bytes wait for the rest of their group in the next piece.
    quint32 carry = 0;
    int carried = 0;
    auto put = [&](quint32 v) {
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = alphabet[(v >> 6) & 63];
        o[3] = alphabet[v & 63];
        o += 4;
    };
    for (QByteArrayView piece : pieces) {
        const uchar* p = reinterpret_cast<const uchar*>(piece.data());
        const qsizetype size = piece.size();
        qsizetype i = 0;
        for (; carried > 0 && carried < 3 && i < size; ++i, ++carried)
            carry = (carry << 8) | p[i];
        if (carried == 3) {
            put(carry);
            carry = 0;
            carried = 0;
        }
        if (carried > 0) continue; // the piece ended inside the group
        for (; i + 3 <= size; i += 3)
            put((quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2]);
        for (; i < size; ++i, ++carried)
            carry = (carry << 8) | p[i];
    }
    if (carried > 0) {
        const quint32 v = carry << (8 * (3 - carried));
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = carried == 2 ? alphabet[(v >> 6) & 63] : u'=';
        o[3] = u'=';
    }
    return out;
}

// The three links of one address, its GBK bytes made once.
QString thunderLinkOf(QByteArrayView address) {
    return base64Text(QLatin1StringView("thunder://"), {"AA", address, "ZZ"});
}

QString flashgetLinkOf(QByteArrayView address) {
    return base64Text(QLatin1StringView("flashget://"), {"[FLASHGET]", address, "[FLASHGET]"});
}

QString qqdlLinkOf(QByteArrayView address) {
    return base64Text(QLatin1StringView("qqdl://"), {address});
}

} // namespace

QString base64Encode(const QString& text) {
    return base64Text(QLatin1StringView(), {gbk::encode(text)});
}

std::optional<QString> base64Decode(const QString& text) {
    const QByteArray in = gbk::encode(text);
    const qsizetype len = in.size();
    if (len % 4 == 2 || len % 4 == 3) return std::nullopt;
    // len * 3 / 4 rounded half to even; with len % 4 in {0, 1} the fraction is
    // 0 or .75, so this is plain rounding.
    const qsizetype n = (len * 3 + 2) / 4;
    QByteArray out(n + 1, '\0');
    const uchar* p = reinterpret_cast<const uchar*>(in.constData());
    char* o = out.data();
    for (qsizetype i = 0; i + 1 < len; i += 4, o += 3) {
        const uchar v0 = kDecode.v[p[i]], v1 = kDecode.v[p[i + 1]];
        const uchar v2 = kDecode.v[p[i + 2]], v3 = kDecode.v[p[i + 3]];
        o[0] = char((v0 << 2) | (v1 >> 4));
        o[1] = char(((v1 & 15) << 4) | (v2 >> 2));
        o[2] = char(((v2 & 3) << 6) | v3);
    }
    return ansiBytesToText(out);
}

QString ansiBytesToText(const QByteArray& bytes) {
    return gbk::bytesToText(bytes.constData(), bytes.size());
}

// The tags are ASCII, so the GBK bytes of tag + address + tag are the
// address's own bytes between the tags' (a lone surrogate at the address's
// edge becomes "?" either way).
QString thunderLink(const QString& address) {
    return thunderLinkOf(gbk::encode(address));
}

QString flashgetLink(const QString& address) {
    return flashgetLinkOf(gbk::encode(address));
}

QString qqdlLink(const QString& address) {
    return qqdlLinkOf(gbk::encode(address));
}

QString thunderAddress(const QString& boxText) {
    QString d = cutAtNul(text::trimSpaces(lastDecoding(QStringLiteral("thunder"), boxText)));
    if (d.size() >= 4) d = d.mid(2, d.size() - 4); // the "AA" and "ZZ" wrapper
    return text::trimSpaces(d);
}

QString flashgetAddress(const QString& boxText) {
    QString d = lastDecoding(QStringLiteral("flashget"), boxText);
    d.remove(QStringLiteral("[FLASHGET]"), Qt::CaseSensitive);
    return cutAtNul(text::trimSpaces(d));
}

QString qqdlAddress(const QString& boxText) {
    return cutAtNul(lastDecoding(QStringLiteral("qqdl"), boxText));
}

namespace {

LinkConversion convertOnce(const std::array<QString, 4>& boxes, bool mayRepeat) {
    LinkConversion r;
    r.boxes = boxes;
    int filled = 0, last = -1;
    for (int i = 0; i < 4; ++i)
        if (!text::isBlank(boxes[i])) {
            ++filled;
            last = i;
        }
    if (filled == 0) return r;
    if (filled > 1) {
        r.outcome = LinkConversion::TooManyFilled;
        return r;
    }
    r.outcome = LinkConversion::Converted;
    const QString t = boxes[last];
    if (last == 0) {
        const QByteArray address = gbk::encode(t);
        r.boxes[1] = thunderLinkOf(address);
        r.boxes[2] = flashgetLinkOf(address);
        r.boxes[3] = qqdlLinkOf(address);
        return r;
    }
    r.boxes[0] = last == 1 ? thunderAddress(t) : last == 2 ? flashgetAddress(t) : qqdlAddress(t);
    r.boxes[last].clear();
    if (mayRepeat) {
        // Re-encode the decoded address into the other forms; a blank result
        // leaves the boxes as they are now.
        LinkConversion again = convertOnce(r.boxes, false);
        r.boxes = again.boxes;
    }
    return r;
}

} // namespace

LinkConversion convertLinks(const std::array<QString, 4>& boxes) {
    return convertOnce(boxes, true);
}
