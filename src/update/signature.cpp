#include "update/signature.h"

#include <sodium.h>

// The release key's public half as 64 hex digits; the build may name another
// key (TARNICK_RELEASE_PUBLIC_KEY) without a change to the code.
#ifndef TARNICK_RELEASE_PUBLIC_KEY
#define TARNICK_RELEASE_PUBLIC_KEY                                                                 \
    "88eed346772ae2c9aac2695105347eb561d4c24f08fec23b5d754741fd5b78e1"
#endif

namespace update {

QByteArray releasePublicKey() {
    return QByteArray::fromHex(TARNICK_RELEASE_PUBLIC_KEY);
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

} // namespace update
