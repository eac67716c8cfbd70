#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <sodium.h>

// A release key pair made for one test, and signature files in the form the
// program reads and scripts/sign-release writes, built here by hand.
struct TestKey {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};

    TestKey() {
        if (sodium_init() < 0) qFatal("no libsodium");
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    QByteArray sign(const QByteArray& data) const {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }

    // The signed lines of bytes released as name and version.
    static QByteArray manifest(const QString& name, const QString& version,
                               const QByteArray& bytes) {
        return "tarnick-release 1\nfile " + name.toLatin1() + "\nversion " + version.toLatin1() +
               "\nsha256 " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() +
               "\n";
    }
    // Those lines with their signature: the whole signature file.
    QByteArray signatureFile(const QByteArray& manifestText) const {
        return manifestText + "signature " + sign(manifestText).toHex() + "\n";
    }
    QByteArray signatureFile(const QString& name, const QString& version,
                             const QByteArray& bytes) const {
        return signatureFile(manifest(name, version, bytes));
    }
};
