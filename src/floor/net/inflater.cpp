/*
 * Decodes an HTTP body chunk by chunk with zlib, for gzip or deflate, or passes it through
 * unchanged for identity. The encoding is fixed once in the constructor. The zlib stream is
 * created lazily on the first feed() with data, through start(). Each feed() appends decoded bytes
 * to the caller's buffer until a byte limit is reached. The flags for stream end, failure and
 * bytes fed are what isComplete() uses to judge the body.
 */
#include "net/inflater.h"

#include <zlib.h>

namespace net {

// Ties the zlib state to this object's lifetime. inflateEnd runs only if inflateInit2 succeeded,
// which is what ok records.
struct Inflater::Stream {
    z_stream z{};
    explicit Stream(int windowBits) { ok = inflateInit2(&z, windowBits) == Z_OK; }
    ~Stream() {
        if (ok) inflateEnd(&z);
    }
    bool ok = false;
};

Inflater::Inflater(const QByteArray& encoding) {
    const QByteArray e = encoding.trimmed().toLower();
    if (e.isEmpty() || e == "identity")
        m_kind = Kind::Identity;
    else if (e == "gzip" || e == "x-gzip")
        m_kind = Kind::Gzip;
    else if (e == "deflate")
        m_kind = Kind::Deflate;
    else
        m_kind = Kind::Unsupported;
}

Inflater::~Inflater() = default;

bool Inflater::isComplete() const {
    if (m_kind == Kind::Identity || m_fed == 0) return true;
    return m_done && !m_failed;
}

Inflater::Result Inflater::start(const char* data, qsizetype size) {
    // "deflate" should carry the zlib wrapper, but many servers send the raw
    // stream; the first two bytes tell which (a wrapper header is a multiple
    // of 31 with compression method 8).
    m_pending.append(data, size);
    if (m_kind == Kind::Gzip) {
        // 15 + 32 asks zlib to detect the header itself, so a gzip header or a zlib header both
        // decode.
        m_stream = std::make_unique<Stream>(15 + 32); // gzip, or a zlib stream mislabelled
    } else {
        // With fewer than two bytes the wrapper check can't be made yet. Returning Ok without a
        // stream keeps the bytes in m_pending, and feed() waits for more.
        if (m_pending.size() < 2) return Result::Ok;
        const auto cmf = uchar(m_pending[0]);
        const auto flg = uchar(m_pending[1]);
        // For example, the bytes 0x78 0x9C give a method nibble of 8, and 0x789C = 30876 = 31 ×
        // 996. That marks a wrapped stream, which uses windowBits 15; any other start means raw
        // deflate, which uses -15.
        const bool wrapped = (cmf & 0x0F) == 8 && (cmf * 256 + flg) % 31 == 0;
        m_stream = std::make_unique<Stream>(wrapped ? 15 : -15);
    }
    if (!m_stream->ok) {
        m_failed = true;
        return Result::Failed;
    }
    return Result::Ok;
}

Inflater::Result Inflater::feed(const char* data, qsizetype size, QByteArray& out, qint64 limit) {
    if (m_failed || m_kind == Kind::Unsupported) return Result::Failed;
    if (m_done) return Result::Done;
    // Empty chunks leave m_fed at 0, so an empty body still counts as complete.
    if (size <= 0) return Result::Ok;
    m_fed += size;
    if (m_kind == Kind::Identity) {
        if (out.size() + size > limit) return Result::OverLimit;
        out.append(data, size);
        return Result::Ok;
    }

    QByteArray input;
    if (!m_stream) {
        const Result r = start(data, size);
        if (r != Result::Ok || !m_stream) return r;
        // start() already appended the current chunk to m_pending. Moving m_pending out here means
        // the chunk is decoded exactly once, together with any byte held back earlier.
        input = std::exchange(m_pending, QByteArray());
        data = input.constData();
        size = input.size();
    }

    z_stream& z = m_stream->z;
    char buffer[64 * 1024];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int ret = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        // The limit is checked before appending. On OverLimit, out keeps the earlier output but
        // none of this round's.
        if (out.size() + produced > limit) return Result::OverLimit;
        out.append(buffer, produced);
        if (ret == Z_STREAM_END) {
            m_done = true;
            return Result::Done;
        }
        // Z_BUF_ERROR with no input left only means zlib needs the next chunk. It is not treated
        // as a failure.
        if (ret == Z_BUF_ERROR && z.avail_in == 0) break; // wants more input
        if (ret != Z_OK) {
            m_failed = true;
            return Result::Failed;
        }
    } while (z.avail_in > 0 || z.avail_out == 0);
    return Result::Ok;
}

} // namespace net
