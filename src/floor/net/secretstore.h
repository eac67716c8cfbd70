#pragma once

// The desktop's secret store, where the program keeps what it must not write
// to a file (the proxy password). It lives in a plugin of its own,
// libtarnick_keychain.so, loaded the first time a secret is read or written,
// so that start-up neither loads it nor waits for the store.
#include <QObject>
#include <QString>

#include <functional>

namespace net {

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text (empty when nothing is stored under the key), or why the
    // store could not be asked (none runs, it is locked and stays so, ...).
    using ReadDone = std::function<void(bool ok, const QString& value, const QString& error)>;
    using WriteDone = std::function<void(bool ok, const QString& error)>;

    // Each answers once, through the event loop of the calling thread, unless
    // context is destroyed first.
    virtual void read(const QString& key, QObject* context, ReadDone done) = 0;
    // An empty value removes the key.
    virtual void write(const QString& key, const QString& value, QObject* context,
                       WriteDone done) = 0;
};

// The program's secret store, loaded on first use; when its library cannot be
// loaded, a store whose every call fails with the reason.
SecretStore* secretStore();

} // namespace net

#define TarnickSecretStoreIid "org.tarnick.SecretStore/1"
Q_DECLARE_INTERFACE(net::SecretStore, TarnickSecretStoreIid)
