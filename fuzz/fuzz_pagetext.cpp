// A fetched body as the transfer slot hands it on: decompressed by the
// content decoder (as gzip and as deflate, with a cap), then turned into page
// text by the charset rule and read as UTF-8.
#include "net/inflater.h"
#include "net/transferslot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const char* encoding : {"gzip", "deflate", "identity"}) {
        // Fed in two pieces, as a body arrives in several.
        net::Inflater inflater(encoding);
        QByteArray out;
        const qint64 limit = 1024 * 1024;
        const qsizetype half = bytes.size() / 2;
        auto r = inflater.feed(bytes.constData(), half, out, limit);
        if (r == net::Inflater::Result::Ok)
            r = inflater.feed(bytes.constData() + half, bytes.size() - half, out, limit);
        if (out.size() > limit) std::abort(); // the cap is a promise
        if (r == net::Inflater::Result::Failed && inflater.isComplete()) std::abort();
    }

    bool wasGbk = false;
    const QString spaced = net::pageText(bytes, true, &wasGbk);
    const QString plain = net::pageText(bytes, false);
    // Ignoring spaces can only find the GBK declaration more often.
    bool plainGbk = false;
    net::pageText(bytes, false, &plainGbk);
    if (plainGbk && !wasGbk) std::abort();
    if (!plainGbk && !wasGbk && spaced != plain) std::abort();
    (void)net::utf8ToText(bytes);
    return 0;
}
