#include "update/signature.h"

#include "update/version.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <sodium.h>

namespace update {

QByteArray releasePublicKey() {
    // Set by the build from TARNICK_RELEASE_PUBLIC_KEY (64 hex digits). There
    // is deliberately no key to fall back on: a build nobody holds the secret
    // half for must not trust anything.
#ifdef TARNICK_RELEASE_PUBLIC_KEY
    return QByteArray::fromHex(TARNICK_RELEASE_PUBLIC_KEY);
#else
    return QByteArray();
#endif
}

bool verifySignature(const QByteArray& data, const QByteArray& signature,
                     const QByteArray& publicKey) {
    static_assert(PublicKeySize == crypto_sign_PUBLICKEYBYTES);
    static_assert(SignatureSize == crypto_sign_BYTES);
    if (signature.size() != SignatureSize || publicKey.size() != PublicKeySize) return false;
    // Safe to call again; fails only when no source of randomness exists,
    // which verification does not need but the library insists on.
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long long>(data.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

namespace {

// Exactly `digits` lower-case hex digits, as bytes; empty otherwise.
QByteArray strictHex(const QByteArray& text, qsizetype digits) {
    if (text.size() != digits) return QByteArray();
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return QByteArray();
    return QByteArray::fromHex(text);
}

// The value of a line "<name> <value>"; empty when the line is another one.
QByteArray valueOf(const QByteArray& line, const char* name) {
    const QByteArray lead = QByteArray(name) + ' ';
    return line.startsWith(lead) ? line.mid(lead.size()) : QByteArray();
}

bool plainName(const QByteArray& name) {
    if (name.isEmpty()) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-' || c == '+'))
            return false;
    return true;
}

} // namespace

std::optional<ReleaseManifest> readSignatureFile(const QByteArray& signatureFile,
                                                 const QByteArray& publicKey) {
    if (signatureFile.size() > MaxSignatureFileBytes || !signatureFile.endsWith('\n')) return {};
    const QList<QByteArray> lines = signatureFile.chopped(1).split('\n');
    if (lines.size() != 5) return {};
    const QByteArray signature = strictHex(valueOf(lines[4], "signature"), 2 * SignatureSize);
    const qsizetype signedBytes = signatureFile.size() - lines[4].size() - 1;
    if (!verifySignature(signatureFile.left(signedBytes), signature, publicKey)) return {};

    // Signed, and still read as strictly as if it were not.
    if (lines[0] != "tarnick-release 1") return {};
    const QByteArray file = valueOf(lines[1], "file");
    const QByteArray version = valueOf(lines[2], "version");
    const QByteArray digest = strictHex(valueOf(lines[3], "sha256"), 64);
    if (!plainName(file) || !parseVersion(QString::fromLatin1(version)) || digest.isEmpty())
        return {};
    return ReleaseManifest{QString::fromLatin1(file), QString::fromLatin1(version), digest};
}

QByteArray fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return QByteArray();
    return hash.result();
}

std::optional<ReleaseManifest> verifyDownload(const QString& path, const QString& fileName,
                                              const QByteArray& signatureFile,
                                              const QByteArray& publicKey) {
    std::optional<ReleaseManifest> manifest = readSignatureFile(signatureFile, publicKey);
    if (!manifest || manifest->file != fileName) return {};
    const QByteArray digest = fileSha256(path);
    if (digest.isEmpty() || digest != manifest->sha256) return {};
    return manifest;
}

} // namespace update
