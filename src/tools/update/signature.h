#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace update {

// Sizes of the Ed25519 keys and signatures releases are signed with.
constexpr int PublicKeySize = 32;
constexpr int SignatureSize = 64;

// The public half of the release key the build was configured with
// (TARNICK_RELEASE_PUBLIC_KEY, 32 bytes); empty when none was. Without it
// nothing downloaded can be checked, so nothing downloaded is run.
QByteArray releasePublicKey();

// True when signature is a detached Ed25519 signature of data made with the
// secret key of publicKey. Anything of the wrong size is refused.
bool verifySignature(const QByteArray& data, const QByteArray& signature,
                     const QByteArray& publicKey);

// What the release key vouches for. The signature file published beside a
// download ("<download>.sig", written by scripts/sign-release) is the text
//
//   tarnick-release 1
//   file <name>
//   version <major>.<minor>.<revision>
//   sha256 <64 lower-case hex digits>
//   signature <128 lower-case hex digits>
//
// with every line ended by a line feed; the signature covers every byte before
// "signature". The version being signed with the bytes, an old release cannot
// be passed off as a newer one.
struct ReleaseManifest {
    QString file;
    QString version;
    QByteArray sha256; // 32 bytes
};

// Largest signature file read; a real one has some 250 bytes.
constexpr int MaxSignatureFileBytes = 4096;

// The manifest of a signature file whose signature verifies against
// publicKey and which has exactly the form above; nothing otherwise.
std::optional<ReleaseManifest> readSignatureFile(const QByteArray& signatureFile,
                                                 const QByteArray& publicKey);

// SHA-256 of what the file holds now (32 bytes); empty when it cannot be read.
QByteArray fileSha256(const QString& path);

// Checks the downloaded file at path against its signature file: the
// manifest must verify with publicKey, name fileName, and hold the digest of
// the file's bytes as they are on disk. Returns the manifest (its version is
// for the caller to judge), or nothing.
std::optional<ReleaseManifest> verifyDownload(const QString& path, const QString& fileName,
                                              const QByteArray& signatureFile,
                                              const QByteArray& publicKey);

} // namespace update
