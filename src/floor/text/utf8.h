#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// UTF-8 pages to text. The result is always exactly what QString::fromUtf8
// makes of the same bytes; well-formed text (the pages met day to day) is read
// by a faster loop of its own, anything else (a malformed or cut-off sequence,
// a noncharacter, a byte order mark at the start) by Qt's decoder.
namespace utf8 {

QString decode(const QByteArray& bytes);
// The bytes given as pieces one after the other, decoded as if joined,
// without joining them.
QString decode(const QList<QByteArray>& pieces);

} // namespace utf8
