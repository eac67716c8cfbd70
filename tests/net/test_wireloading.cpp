// The transfer slots load their HTTP stack, and Qt Network with it, when the
// first request goes out: the plugin beside the core library.
#include "net/transferslot.h"
#include "net/wire.h"

#include <QSignalSpy>
#include <QTest>

#include <dlfcn.h>

namespace {
bool loaded(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}
// Neither the plugin nor Qt Network, or both.
int networkLoaded() {
    return int(loaded("libtarnick_wire.so")) + int(loaded("libQt6Network.so.6"));
}
} // namespace

class TestWireLoading : public QObject {
    Q_OBJECT
private slots:
    void loadedWithTheFirstRequest() {
        QCOMPARE(networkLoaded(), 0);
        net::TransferSlot slot(3);
        QCOMPARE(networkLoaded(), 0);

        // Port 1 on loopback refuses the connection: a failed transfer, told
        // as one, through the stack that was just loaded.
        QSignalSpy spy(&slot, &net::TransferSlot::finished);
        QVERIFY(slot.issue(QStringLiteral("http://127.0.0.1:1/")));
        QVERIFY(slot.isBusy());
        QCOMPARE(networkLoaded(), 2);
        QVERIFY(net::wire() != nullptr);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.size(), 1);
        const auto result = spy.at(0).at(0).value<net::TransferResult>();
        QCOMPARE(result.index, 3);
        QCOMPARE(result.outcome, net::Outcome::NoAnswer);
        QVERIFY(!slot.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestWireLoading)
#include "test_wireloading.moc"
