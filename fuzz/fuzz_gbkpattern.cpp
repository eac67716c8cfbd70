// GBK coding and the pattern dialect. The first line of the input is a
// pattern (built from an address or keyword, it is never escaped and may be
// invalid), the rest the subject it runs on.
#include "text/gbk.h"
#include "text/pattern.h"
#include "text/spaces.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString text = gbk::decode(bytes);
    const QByteArray again = gbk::encode(text);
    // Decoding what encoding made is lossless.
    if (gbk::decode(again) != gbk::decode(gbk::encode(gbk::decode(again)))) std::abort();
    (void)gbk::bytesToText(bytes.constData(), bytes.size());
    for (qsizetype i = 0; i < text.size() && i < 64; ++i) {
        const qint16 code = gbk::code(text.at(i));
        (void)gbk::fromCode(code);
    }
    (void)text::trimSpaces(text);

    const qsizetype nl = bytes.indexOf('\n');
    const QByteArray head = nl < 0 ? bytes : bytes.left(nl);
    const QByteArray rest = nl < 0 ? QByteArray() : bytes.mid(nl + 1);
    const Pattern pattern(QString::fromUtf8(head));
    const QString subject = gbk::decode(rest);
    const int n = pattern.count(subject);
    if (!pattern.isValid() && n != 0) std::abort();
    if (pattern.matches(subject).size() != n) std::abort();
    (void)pattern.captures(subject, 1);
    (void)pattern.firstPosition(subject);
    (void)pattern.replaceAll(subject, QStringLiteral("[\\1]"));
    return 0;
}
