/*
 * Turns a download address into thunder, flashget and qqdl links and back again. Each link is its
 * scheme followed by the Base64 of the address's GBK bytes. Before encoding, thunder wraps the
 * address in "AA" and "ZZ", and flashget puts "[FLASHGET]" on both sides. Decoding takes the last
 * payload that decodes, drops everything from the first NUL (which the zero bytes of '=' padding
 * leave) and strips the wrapper. convertLinks works on the panel's four boxes: exactly one filled
 * box is converted, and a decoded address is encoded again into the other two link forms.
 */
#include "tools/downloadlink.h"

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
// Built at compile time and indexed by raw uchar bytes, so all 256 byte values have an entry.
constexpr DecodeTable kDecode;

// The decoded buffer ends in a zero byte and '=' padding adds more, so the text is cut at the
// first NUL; a text without one comes back whole.
QString cutAtNul(const QString& s) {
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// Decodes the payload of every "<scheme>(.*)" match; the last one that decodes wins.
QString lastDecoding(const QString& scheme, const QString& boxText) {
    // Each match's first capture is tried in turn; payloads that fail to decode are skipped, and
    // if none decodes the result is empty.
    const QStringList payloads = Pattern(scheme + QStringLiteral("://(.*)")).captures(boxText, 1);
    QString result;
    for (const QString& p : payloads)
        if (auto d = base64Decode(p)) result = *d;
    return result;
}

} // namespace

QString base64Encode(const QString& text) {
    // Written straight into the text: one pass and one block fewer than
    // going through a Base64 byte array, which counts on inputs of megabytes.
    static constexpr char16_t alphabet[] =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const QByteArray in = gbk::encode(text);
    const uchar* p = reinterpret_cast<const uchar*>(in.constData());
    const qsizetype n = in.size();
    // Four characters for every started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8
    // characters.
    QString out((n + 2) / 3 * 4, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const quint32 v = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2];
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = alphabet[(v >> 6) & 63];
        o[3] = alphabet[v & 63];
    }
    // One or two bytes are left over, and the missing bytes count as zero. One byte yields two
    // characters plus "==", and two bytes yield three characters plus "=".
    if (i < n) {
        const quint32 v = (quint32(p[i]) << 16) | (i + 1 < n ? quint32(p[i + 1]) << 8 : 0);
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = i + 1 < n ? alphabet[(v >> 6) & 63] : u'=';
        o[3] = u'=';
    }
    return out;
}

std::optional<QString> base64Decode(const QString& text) {
    const QByteArray in = gbk::encode(text);
    const qsizetype len = in.size();
    // Lengths of 2 or 3 modulo 4 fail. A length of 1 modulo 4 passes, and the loop ignores its
    // last character.
    if (len % 4 == 2 || len % 4 == 3) return std::nullopt;
    // len * 3 / 4 rounded half to even; with len % 4 in {0, 1} the fraction is
    // 0 or .75, so this is plain rounding.
    const qsizetype n = (len * 3 + 2) / 4;
    // One extra byte keeps a zero byte at the end; for example, len 8 gives n = 6 and a buffer of
    // 7.
    QByteArray out(n + 1, '\0');
    const uchar* p = reinterpret_cast<const uchar*>(in.constData());
    char* o = out.data();
    // i + 1 < len stops before a lone trailing character, and because len % 4 is 0 or 1, i + 3
    // stays inside the input. For example, "QQ==" decodes to 'A' followed by two zero bytes from
    // the padding.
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

QString thunderLink(const QString& address) {
    return QStringLiteral("thunder://") +
           base64Encode(QStringLiteral("AA") + address + QStringLiteral("ZZ"));
}

QString flashgetLink(const QString& address) {
    const QString tag = QStringLiteral("[FLASHGET]");
    return QStringLiteral("flashget://") + base64Encode(tag + address + tag);
}

QString qqdlLink(const QString& address) {
    return QStringLiteral("qqdl://") + base64Encode(address);
}

QString thunderAddress(const QString& boxText) {
    QString d = cutAtNul(text::trimSpaces(lastDecoding(QStringLiteral("thunder"), boxText)));
    if (d.size() >= 4) d = d.mid(2, d.size() - 4); // the "AA" and "ZZ" wrapper
    return text::trimSpaces(d);
}

QString flashgetAddress(const QString& boxText) {
    QString d = lastDecoding(QStringLiteral("flashget"), boxText);
    // Every occurrence of the tag is removed, not only the two at the ends, before the trim and
    // the cut.
    d.remove(QStringLiteral("[FLASHGET]"), Qt::CaseSensitive);
    return cutAtNul(text::trimSpaces(d));
}

QString qqdlAddress(const QString& boxText) {
    // Unlike the other two, no trimming is done here.
    return cutAtNul(lastDecoding(QStringLiteral("qqdl"), boxText));
}

namespace {

LinkConversion convertOnce(const std::array<QString, 4>& boxes, bool mayRepeat) {
    LinkConversion r;
    r.boxes = boxes;
    // Box 0 holds the plain address; boxes 1 to 3 hold the thunder, flashget and qqdl links.
    int filled = 0, last = -1;
    for (int i = 0; i < 4; ++i)
        if (!text::isBlank(boxes[i])) {
            ++filled;
            last = i;
        }
    // Nothing to convert: the boxes come back unchanged, and r's outcome stays as constructed.
    if (filled == 0) return r;
    if (filled > 1) {
        r.outcome = LinkConversion::TooManyFilled;
        return r;
    }
    r.outcome = LinkConversion::Converted;
    const QString t = boxes[last];
    if (last == 0) {
        r.boxes[1] = thunderLink(t);
        r.boxes[2] = flashgetLink(t);
        r.boxes[3] = qqdlLink(t);
        return r;
    }
    r.boxes[0] = last == 1 ? thunderAddress(t) : last == 2 ? flashgetAddress(t) : qqdlAddress(t);
    // The source link box is cleared so that, on the repeat, box 0 is the only filled box.
    r.boxes[last].clear();
    if (mayRepeat) {
        // Re-encode the decoded address into the other forms; a blank result
        // leaves the boxes as they are now.
        LinkConversion again = convertOnce(r.boxes, false);
        // Only the boxes are taken from the repeat, so the outcome stays Converted. The repeat
        // passes false, so the recursion goes one level deep at most.
        r.boxes = again.boxes;
    }
    return r;
}

} // namespace

LinkConversion convertLinks(const std::array<QString, 4>& boxes) {
    return convertOnce(boxes, true);
}
