/*
 * Converts GBK bytes to UTF-16 through tables that Qt's GBK decoder fills once, on first use: one
 * entry per single byte and one per lead/trail pair, with U+FFFD wherever the decoder gives no
 * single character. gbkChar looks up one code, and gbkBytesToText reads a whole run, taking a lead
 * byte and the byte after it as a pair. trimSpaces and isBlank treat only U+0020 as a space.
 */
#include "tools/gbkchars.h"

#include <QStringDecoder>

#include <array>
#include <memory>

namespace tools {

namespace {

constexpr char16_t kNoChar = 0xFFFD;

// Characters of every lead/trail pair (lead 0x81..0xFE) and of every single
// byte, built once.
struct Table {
    std::array<char16_t, 256> single{};
    std::unique_ptr<char16_t[]> pairs{new char16_t[126 * 256]};

    Table() {
        QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
        // Resetting before each decode keeps the state of one sequence from reaching the next.
        auto one = [&dec](const char* bytes, qsizetype n) -> char16_t {
            // hasError() stays set once raised, so judge by the output alone:
            // one character, not a replacement.
            dec.resetState();
            const QString s = dec.decode(QByteArrayView(bytes, n));
            if (s.size() != 1 || s.at(0).unicode() == 0x1A) return kNoChar;
            return s.at(0).unicode();
        };
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            // A lead byte alone is no character, and bytes below 0x80 are their own code without
            // going through the decoder.
            single[b] = b < 0x80 ? char16_t(b) : (isGbkLead(uchar(b)) ? kNoChar : one(&c, 1));
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0; trail < 256; ++trail) {
                const char two[2] = {char(lead), char(trail)};
                pairs[(lead - 0x81) * 256 + trail] = one(two, 2);
            }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

} // namespace

QChar gbkChar(quint16 code) {
    if (code < 0x80) return QChar(code);
    const Table& t = table();
    if (code < 0x100) return QChar(t.single[code]);
    const uchar lead = uchar(code >> 8);
    if (!isGbkLead(lead)) return QChar(kNoChar);
    // Example: 0xB0A1 has lead 0xB0, so row 47 and column 0xA1, which is entry 47 * 256 + 161 =
    // 12193.
    return QChar(t.pairs[(lead - 0x81) * 256 + (code & 0xFF)]);
}

QString gbkBytesToText(const char* data, qsizetype size) {
    // Each byte yields at most one character, so size characters are enough; the unused end is cut
    // off below.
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
        // Text of ASCII alone never builds the table.
        if (!t) t = &table();
        // A lead byte in the last position has no trail, so it reads as its single entry, U+FFFD.
        if (isGbkLead(b) && i + 1 < size) {
            o[n++] = t->pairs[(b - 0x81) * 256 + uchar(data[i + 1])];
            ++i;
        } else {
            o[n++] = t->single[b];
        }
    }
    out.truncate(n);
    return out;
}

QString trimSpaces(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && text.at(a) == u' ')
        ++a;
    while (b > a && text.at(b - 1) == u' ')
        --b;
    return (a == 0 && b == text.size()) ? text : text.mid(a, b - a);
}

bool isBlank(const QString& text) {
    for (QChar c : text)
        if (c != u' ') return false;
    return true;
}

} // namespace tools
