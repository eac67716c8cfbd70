#include "text/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {

QByteArray encode(const QString& text) {
    QStringEncoder whole("GBK", QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError()) return out;
    // Some character has no place in the code page: go again character by
    // character and write "?" for each one that fails.
    out.clear();
    out.reserve(text.size() * 2);
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i].unicode() < 0x80) {
            out.append(char(p[i].unicode()));
            ++i;
            continue;
        }
        const qsizetype len =
            (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(QStringView(p + i, len));
        if (one.hasError() || bytes.isEmpty() || bytes.size() > 2)
            out.append('?');
        else
            out.append(bytes);
        i += len;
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
    const quint16 c = quint16(code);
    if (c < 0x80) return QString(QChar(c));
    if (c < 0x100) {
        const char one = char(c);
        return decode(&one, 1);
    }
    const char two[2] = {char(c >> 8), char(c & 0xFF)};
    return decode(two, 2);
}

} // namespace gbk
