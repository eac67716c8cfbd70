#include "net/secretstore.h"

#include "app/librarylookup.h"

#include <QPointer>
#include <QTimer>

namespace net {

namespace {

// Stands in for the store when its library is missing: says why, every time.
class MissingStore final : public SecretStore {
public:
    explicit MissingStore(QString reason) : m_reason(std::move(reason)) {}

    void read(const QString&, QObject* context, ReadDone done) override {
        QTimer::singleShot(0, context, [done = std::move(done), reason = m_reason] {
            done(false, QString(), reason);
        });
    }
    void write(const QString&, const QString&, QObject* context, WriteDone done) override {
        QTimer::singleShot(0, context,
                           [done = std::move(done), reason = m_reason] { done(false, reason); });
    }

private:
    QString m_reason;
};

} // namespace

SecretStore* secretStore() {
    static SecretStore* const instance = []() -> SecretStore* {
        QString error;
        if (auto* store =
                programPlugin<SecretStore>(QStringLiteral("libtarnick_keychain.so"), &error))
            return store;
        qWarning("tarnick: no secret store: %s", qPrintable(error));
        return new MissingStore(error); // lives as long as the program
    }();
    return instance;
}

} // namespace net
