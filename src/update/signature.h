#pragma once

#include <QByteArray>

namespace update {

// Sizes of the detached Ed25519 signatures that come with every release.
constexpr int PublicKeySize = 32;
constexpr int SignatureSize = 64;

// The public half of the release key, built into the program (32 bytes).
QByteArray releasePublicKey();

// True when signature is a detached Ed25519 signature of data made with the
// secret key of publicKey. Anything of the wrong size is refused.
bool verifySignature(const QByteArray& data, const QByteArray& signature,
                     const QByteArray& publicKey);

} // namespace update
