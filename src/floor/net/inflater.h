#pragma once

#include <QByteArray>

#include <memory>

namespace net {

// Streaming decoder of an HTTP Content-Encoding: gzip, deflate (with or
// without the zlib wrapper) or identity. Output is appended to the caller's
// buffer and stops at a limit, so a small compressed body cannot blow up in
// memory.
class Inflater {
public:
    enum class Result {
        Ok,       // all input taken, more may follow
        Done,     // the compressed stream ended (bytes after it are ignored)
        Failed,   // not a valid stream of that encoding
        OverLimit // the output would pass the limit
    };

    // An encoding name as sent ("gzip", "x-gzip", "deflate", "identity", "";
    // case ignored). isSupported() is false for any other.
    explicit Inflater(const QByteArray& encoding);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool isSupported() const { return m_kind != Kind::Unsupported; }
    bool isIdentity() const { return m_kind == Kind::Identity; }

    // Decodes the next input, appending to out while out stays within limit bytes.
    Result feed(const char* data, qsizetype size, QByteArray& out, qint64 limit);
    Result feed(const QByteArray& data, QByteArray& out, qint64 limit) {
        return feed(data.constData(), data.size(), out, limit);
    }
    // Whether everything fed so far is a whole stream: a compressed stream
    // that reached its end, or no input at all (an empty body).
    bool isComplete() const;

private:
    enum class Kind { Identity, Gzip, Deflate, Unsupported };
    struct Stream;

    Result start(const char* data, qsizetype size);

    Kind m_kind;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_pending; // the first byte of a deflate body, until the wrapper is known
    qint64 m_fed = 0;
    bool m_done = false;
    bool m_failed = false;
};

} // namespace net
