#include "text/gbk.h"

#include "text/ascii.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>

namespace gbk {

namespace {

constexpr char16_t NoChar = 0xFFFD;

// The character of every single byte and lead/trail pair, and the code of
// every character, built once on first use. Codes of characters that no code
// decodes to are asked of the converter the first time they are met and kept.
// Decoding only reads the tables and may run on any thread once they are
// built; encoding fills in codes and runs on the UI thread only.
struct Table {
    std::array<char16_t, 256> single{};
    std::unique_ptr<char16_t[]> pairs{new char16_t[126 * 256]};
    std::unique_ptr<quint16[]> codes{new quint16[0x10000]()}; // 0: not known yet
    QStringEncoder encoder{"GBK", QStringConverter::Flag::Stateless};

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
        // Every lead byte with every trail byte that can end a character, in
        // one call per lead byte: each pair gives exactly one character. A
        // converter that says otherwise is asked pair by pair.
        QByteArray run;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            char16_t* row = &pairs[(lead - 0x81) * 256];
            run.clear();
            for (int trail = 0; trail < 256; ++trail) {
                row[trail] = NoChar;
                if (isTrailByte(uchar(trail))) run.append(char(lead)).append(char(trail));
            }
            dec.resetState();
            const QString chars = dec.decode(run);
            if (chars.size() * 2 == run.size()) {
                for (qsizetype i = 0; i < chars.size(); ++i)
                    row[uchar(run[2 * i + 1])] =
                        chars[i].unicode() == 0x1A ? NoChar : chars[i].unicode();
            } else {
                for (int trail = 0; trail < 256; ++trail)
                    if (isTrailByte(uchar(trail))) {
                        const char two[2] = {char(lead), char(trail)};
                        row[trail] = one(two, 2);
                    }
            }
        }
        for (int b = 0xFF; b >= 0x80; --b)
            if (single[b] != NoChar) codes[single[b]] = quint16(b);
        for (int i = 126 * 256 - 1; i >= 0; --i)
            if (pairs[i] != NoChar) codes[pairs[i]] = quint16(((i / 256 + 0x81) << 8) | (i % 256));
    }

    // Whether a byte can follow a lead byte as the second half of a character.
    static bool isTrailByte(uchar b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

    // The code of a character (not a surrogate); "?" for one GBK cannot hold.
    quint16 codeOf(char16_t c) {
        quint16& code = codes[c];
        if (code == 0) {
            const QChar ch(c);
            const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
            if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2) {
                code = '?';
                // The error flag sticks: start the next question afresh.
                encoder = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
            } else {
                code = bytes.size() == 1 ? uchar(bytes[0])
                                         : quint16((uchar(bytes[0]) << 8) | uchar(bytes[1]));
            }
        }
        return code;
    }
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

QByteArray encode(const QString& text) {
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && p[i].unicode() < 0x80)
        ++i;
    if (i == n) return text.toLatin1();
    QByteArray out(n * 2, Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype k = 0; k < i; ++k)
        *o++ = char(p[k].unicode());
    Table& t = table();
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            *o++ = char(c);
        } else if (p[i].isSurrogate()) {
            // Outside the code page's reach: one "?" for the whole pair.
            *o++ = '?';
            if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) ++i;
        } else {
            const quint16 code = t.codeOf(c);
            if (code > 0xFF) *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
    }
    out.truncate(o - out.constData());
    return out;
}

QChar* Decoder::appendToBuffer(QChar* out, const char* data, qsizetype size) {
    char16_t* o = reinterpret_cast<char16_t*>(out);
    const uchar* p = reinterpret_cast<const uchar*>(data);
    const uchar* const end = p + size;
    const Table* t = nullptr;
    if (m_lead && p < end) {
        // The character cut off at the end of the last piece.
        t = &table();
        if (Table::isTrailByte(*p)) {
            *o++ = t->pairs[(m_lead - 0x81) * 256 + *p];
            ++p;
        } else {
            *o++ = NoChar;
        }
        m_lead = 0;
    }
    while (p < end) {
        text::widenAscii(p, end, o);
        // Up to the next plain ASCII byte, or the end.
        while (p < end) {
            const uchar b = *p;
            if (b < 0x80) {
                *o++ = b;
                ++p;
                break;
            }
            if (!t) t = &table();
            if (!isLeadByte(b)) {
                *o++ = t->single[b];
                ++p;
            } else if (p + 1 == end) {
                m_lead = b;
                ++p;
            } else if (Table::isTrailByte(p[1])) {
                *o++ = t->pairs[(b - 0x81) * 256 + p[1]];
                p += 2;
            } else {
                // The next byte is read on its own.
                *o++ = NoChar;
                ++p;
            }
        }
    }
    return reinterpret_cast<QChar*>(o);
}

QString Decoder::decode(const char* data, qsizetype size) {
    QString out(requiredSpace(size), Qt::Uninitialized);
    out.truncate(appendToBuffer(out.data(), data, size) - out.constData());
    return out;
}

QString decode(const char* data, qsizetype size) {
    return Decoder().decode(data, size);
}

QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}

QString decode(const QList<QByteArray>& pieces) {
    if (pieces.size() == 1) return decode(pieces.first());
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    QString out(Decoder::requiredSpace(size), Qt::Uninitialized);
    Decoder d;
    QChar* end = out.data();
    for (const QByteArray& piece : pieces)
        end = d.appendToBuffer(end, piece.constData(), piece.size());
    out.truncate(end - out.constData());
    return out;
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
