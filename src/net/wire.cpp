/*
 * Builds the program's single network object on the first call to wire(), through a factory found
 * in a separately loaded library. setUseSystemProxy only counts if it is called before that first
 * call.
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
        using Factory = Wire* (*)(bool);
        QString error;
        const auto factory = reinterpret_cast<Factory>(
            programLibraryEntry(QStringLiteral("libtarnick_wire.so"), WireFactory, &error));
        // A failed lookup is cached too, so every later call also returns null.
        if (!factory) {
            qWarning("tarnick: no network: %s", qPrintable(error));
            return nullptr;
        }
        return factory(useSystemProxy);
    }();
    return instance;
}

} // namespace net
