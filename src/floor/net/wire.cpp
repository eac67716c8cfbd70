/*
 * Keeps the proxy choice and loads the wire plugin on the first call to wire(). The function-local
 * static is built only once, so setUseSystemProxy() after that first call no longer changes the
 * wire, and a failed load stays null.
 */
#include "net/wire.h"

#include "app/librarylookup.h"

#include <QtGlobal>

namespace net {

namespace {
bool useSystemProxy = false;
} // namespace

void setUseSystemProxy(bool on) {
    useSystemProxy = on;
}

Wire* wire() {
    static Wire* const instance = []() -> Wire* {
        QString error;
        auto* provider = programPlugin<WireProvider>(QStringLiteral("libtarnick_wire.so"), &error);
        if (!provider) {
            qWarning("tarnick: no network: %s", qPrintable(error));
            return nullptr;
        }
        return provider->wire(useSystemProxy);
    }();
    return instance;
}

} // namespace net
