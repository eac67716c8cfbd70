#include "text/gbk.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>

namespace gbk {

namespace {

constexpr char16_t NoChar = 0xFFFD;

// The character of every single byte and lead/trail pair, and the code of
// every character some code decodes to, built once on first use.
struct Table {
    std::array<char16_t, 256> single{};
    std::unique_ptr<char16_t[]> pairs{new char16_t[126 * 256]};
    std::unique_ptr<quint16[]> codes{new quint16[0x10000]()}; // 0: no code decodes to it

    Table() {
        QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
        auto one = [&dec](const char* bytes, qsizetype n) -> char16_t {
            // The decoder's error flag sticks once raised, so judge by the
            // output alone: one character that is not a replacement.
            dec.resetState();
            const QString s = dec.decode(QByteArrayView(bytes, n));
            if (s.size() != 1 || s.at(0).unicode() == 0x1A) return NoChar;
            return s.at(0).unicode();
        };
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            single[b] = b < 0x80 ? char16_t(b) : (isLeadByte(uchar(b)) ? NoChar : one(&c, 1));
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0; trail < 256; ++trail) {
                const char two[2] = {char(lead), char(trail)};
                pairs[(lead - 0x81) * 256 + trail] = one(two, 2);
            }
        for (int b = 0xFF; b >= 0x80; --b)
            if (single[b] != NoChar) codes[single[b]] = quint16(b);
        for (int i = 126 * 256 - 1; i >= 0; --i)
            if (pairs[i] != NoChar) codes[pairs[i]] = quint16(((i / 256 + 0x81) << 8) | (i % 256));
    }
};

const Table& table() {
    static const Table t;
    return t;
}

QByteArray encodeOne(QStringView ch) {
    QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
    const QByteArray bytes = one.encode(ch);
    if (one.hasError() || bytes.isEmpty() || bytes.size() > 2) return QByteArrayLiteral("?");
    return bytes;
}

} // namespace

QByteArray encode(const QString& text) {
    // The converter is fast on text it can take whole.
    QStringEncoder whole("GBK", QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError()) return out;
    // Some character has no place in the code page: go again through the
    // table and write "?" for each one that fails.
    out.clear();
    out.reserve(text.size() * 2);
    const Table& t = table();
    QHash<char16_t, QByteArray> others; // characters no code decodes to, asked once each
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            out.append(char(c));
        } else if (p[i].isSurrogate()) {
            out.append('?');
            if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) ++i;
        } else if (const quint16 code = t.codes[c]) {
            if (code > 0xFF) out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else {
            auto it = others.find(c);
            if (it == others.end()) it = others.insert(c, encodeOne(QStringView(p + i, 1)));
            out.append(*it);
        }
    }
    return out;
}

QString decode(const char* data, qsizetype size) {
    QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
    return dec.decode(QByteArrayView(data, size));
}

QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}

qint16 code(QChar ch) {
    return codeOf(QString(ch));
}

qint16 codeOf(const QString& oneCharacter) {
    const QByteArray b = encode(oneCharacter);
    if (b.size() == 1) return qint16(uchar(b[0]));
    if (b.size() >= 2) return qint16(quint16((uchar(b[0]) << 8) | uchar(b[1])));
    return qint16('?');
}

QString fromCode(int code) {
    const QChar c = charOfCode(quint16(code));
    return c.unicode() == NoChar ? QString() : QString(c);
}

QChar charOfCode(quint16 code) {
    if (code < 0x80) return QChar(code);
    const Table& t = table();
    if (code < 0x100) return QChar(t.single[code]);
    const uchar lead = uchar(code >> 8);
    if (!isLeadByte(lead)) return QChar(NoChar);
    return QChar(t.pairs[(lead - 0x81) * 256 + (code & 0xFF)]);
}

QString bytesToText(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    const Table* t = nullptr;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        if (b < 0x80) {
            o[n++] = b;
            continue;
        }
        if (!t) t = &table();
        if (isLeadByte(b) && i + 1 < size) {
            o[n++] = t->pairs[(b - 0x81) * 256 + uchar(data[i + 1])];
            ++i;
        } else {
            o[n++] = t->single[b];
        }
    }
    out.truncate(n);
    return out;
}

} // namespace gbk
