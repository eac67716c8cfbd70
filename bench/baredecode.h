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

} // namespace bench
