// libtarnick_keychain.so: the secret store (net/secretstore.h) on the
// desktop's keyring through QtKeychain. A plugin, so that neither the
// library nor the D-Bus client it pulls in is loaded at start.
//
// Nothing falls back to a file: where no keyring answers, a call fails and
// says why.
#include "net/secretstore.h"

#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("tarnick");

class KeychainStore final : public QObject, public net::SecretStore {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TarnickSecretStoreIid)
    Q_INTERFACES(net::SecretStore)

public:
    void read(const QString& key, QObject* context, ReadDone done) override {
        auto* job = new QKeychain::ReadPasswordJob(Service, this);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        connect(job, &QKeychain::Job::finished, context,
                [done = std::move(done)](QKeychain::Job* j) {
                    auto* r = static_cast<QKeychain::ReadPasswordJob*>(j);
                    if (r->error() == QKeychain::NoError)
                        done(true, r->textData(), QString());
                    else if (r->error() == QKeychain::EntryNotFound)
                        done(true, QString(), QString());
                    else
                        done(false, QString(), r->errorString());
                });
        job->start();
    }

    void write(const QString& key, const QString& value, QObject* context,
               WriteDone done) override {
        QKeychain::Job* job = nullptr;
        if (value.isEmpty()) {
            auto* d = new QKeychain::DeletePasswordJob(Service, this);
            d->setKey(key);
            job = d;
        } else {
            auto* w = new QKeychain::WritePasswordJob(Service, this);
            w->setKey(key);
            w->setTextData(value);
            job = w;
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        const bool removing = value.isEmpty();
        connect(job, &QKeychain::Job::finished, context,
                [done = std::move(done), removing](QKeychain::Job* j) {
                    // Removing what is not there leaves the store as asked.
                    if (j->error() == QKeychain::NoError ||
                        (removing && j->error() == QKeychain::EntryNotFound))
                        done(true, QString());
                    else
                        done(false, j->errorString());
                });
        job->start();
    }
};

} // namespace

#include "keychainstore.moc"
