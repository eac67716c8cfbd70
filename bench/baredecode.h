#pragma once

// The bare decode every "against its decode" goal is stated against: the
// page's bytes through Qt's own GBK converter and nothing more. The program
// decodes GBK with a faster table of its own; a baseline that moved with it
// would turn that gain into a worse ratio for everything measured against it.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace bench {

inline QString bareGbkDecode(const QByteArray& bytes) {
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// The same for UTF-8 pages: Qt's own decode (the program reads well-formed
// UTF-8 with a faster loop of its own).
inline QString bareUtf8Decode(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

} // namespace bench
