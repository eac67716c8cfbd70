// The conversion tools on arbitrary text: download links and Base64, chr()
// codes, URL encodings, HTML/script, MD5. Encoders whose decoder is said to
// undo them are checked both ways.
#include "convert/asciiconv.h"
#include "convert/downloadlink.h"
#include "convert/htmljs.h"
#include "convert/md5tool.h"
#include "text/gbk.h"
#include "text/urlencode.h"

#include <cstdint>
#include <cstdlib>

namespace {

void convertAll(const QString& text) {
    (void)base64Decode(text);
    (void)thunderAddress(text);
    (void)flashgetAddress(text);
    (void)qqdlAddress(text);
    (void)thunderLink(text);
    (void)convertLinks({text, QString(), QString(), QString()});
    (void)convertLinks({QString(), text, QString(), QString()});
    (void)convertLinks({QString(), QString(), text, QString()});
    (void)convertLinks({QString(), QString(), QString(), text});
    QString chars;
    QString error;
    (void)chrCodesToChars(text, &chars, &error);
    (void)asciiConvert(text);
    (void)jsToHtml(htmlToJs(text));
    (void)urlDecodeGbk(text);
    (void)urlDecodeUtf8(text);
    (void)md5Display(text, true, false);

    if (urlDecodeUtf8(urlEncodeUtf8(text)) != text) std::abort();
    // GBK escapes can only give back what GBK holds.
    if (gbk::decode(gbk::encode(text)) == text && urlDecodeGbk(urlEncodeGbk(text)) != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    convertAll(QString::fromUtf8(bytes));
    convertAll(gbk::decode(bytes));
    (void)ansiBytesToText(bytes);
    return 0;
}
