#include "update/download.h"
#include "update/process.h"
#include "update/runtime.h"
#include "update/signature.h"
#include "update/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

using update::VersionOutcome;
Q_DECLARE_METATYPE(update::VersionOutcome)

namespace {

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.close();
    return perms == QFile::Permissions() || QFile::setPermissions(path, perms);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

struct KeyPair {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    KeyPair() {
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
};

// Runs the signing script; returns its exit code and puts its output in out.
int signRelease(const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral(SIGN_RELEASE), args);
    if (!p.waitForFinished(30000)) return -1;
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestUpdateLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void runningVersionIsTheBuildVersion() {
        QCOMPARE(update::runningVersion(), QStringLiteral(TARNICK_VERSION));
    }

    void compareVersion_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("running");
        QTest::addColumn<VersionOutcome>("outcome");
        const auto U = VersionOutcome::Unreachable;
        const auto C = VersionOutcome::Current;
        const auto N = VersionOutcome::Newer;
        QTest::newRow("same text") << "1.0.0"
                                   << "1.0.0" << C;
        QTest::newRow("empty") << ""
                               << "1.0.0" << U;
        QTest::newRow("ten characters") << "1.0.000001"
                                        << "1.0.0" << U;
        QTest::newRow("nine characters") << "1.0.00001"
                                         << "1.0.0" << N;
        QTest::newRow("error page") << "<html>not found</html>"
                                    << "1.0.0" << U;
        QTest::newRow("major up, rest down") << "2.0.0"
                                             << "1.5.7" << N;
        QTest::newRow("major down, rest up") << "0.9.9"
                                             << "1.0.0" << C;
        QTest::newRow("2.0.0 over 1.9.9") << "2.0.0"
                                          << "1.9.9" << N;
        QTest::newRow("numbers, not text") << "10.0.0"
                                           << "9.0.0" << N;
        QTest::newRow("minor up") << "1.6.0"
                                  << "1.5.7" << N;
        QTest::newRow("minor down") << "1.4.9"
                                    << "1.5.7" << C;
        QTest::newRow("revision up") << "1.5.8"
                                     << "1.5.7" << N;
        QTest::newRow("revision equal, text differs") << "01.5.7"
                                                      << "1.5.7" << C;
        QTest::newRow("revision down") << "1.5.6"
                                       << "1.5.7" << C;
        QTest::newRow("line break after") << "1.0.1\r\n"
                                          << "1.0.0" << N;
        QTest::newRow("same with line break") << "1.0.0\n"
                                              << "1.0.0" << C;
        QTest::newRow("later parts not read") << "2.x"
                                              << "1.0.0" << N;
        QTest::newRow("major only, newer") << "2"
                                           << "1.0.0" << N;
        QTest::newRow("major only, same") << "1"
                                          << "1.0.0" << C;
        QTest::newRow("missing revision") << "1.0"
                                          << "1.0.0" << C;
        QTest::newRow("letters") << "a.b.c"
                                 << "1.0.0" << C;
        QTest::newRow("letter in minor") << "1.x.0"
                                         << "1.0.0" << C;
        QTest::newRow("sign") << "1.0.+1"
                              << "1.0.0" << C;
        QTest::newRow("empty part") << "1..1"
                                    << "1.0.0" << C;
        QTest::newRow("extra part") << "1.0.1.5"
                                    << "1.0.0" << N;
        QTest::newRow("huge number") << "999999999"
                                     << "1.0.0" << N;
    }
    void compareVersion() {
        QFETCH(QString, server);
        QFETCH(QString, running);
        QFETCH(VersionOutcome, outcome);
        QCOMPARE(update::compareVersion(server, running), outcome);
    }

    void announcedLength_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<qint64>("length");
        QTest::newRow("number") << "1500" << qint64(1500);
        QTest::newRow("blanks") << " 1500 " << qint64(1500);
        QTest::newRow("missing") << "" << qint64(0);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("text") << "abc" << qint64(0);
        QTest::newRow("digits then text") << "12abc" << qint64(12);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("beyond any file") << "99999999999999999999" << qint64(0);
        QTest::newRow("large file") << "5000000000" << qint64(5000000000);
    }
    void announcedLength() {
        QFETCH(QString, header);
        QFETCH(qint64, length);
        QCOMPARE(update::announcedLength(header), length);
    }

    void percentIsCutNotRounded_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<double>("exact");
        QTest::newRow("1 of 1500") << qint64(1) << qint64(1500) << qint64(68) << 68.2666;
        QTest::newRow("2 of 1500, past 100") << qint64(2) << qint64(1500) << qint64(136) << 136.533;
        QTest::newRow("1 of 1024") << qint64(1) << qint64(1024) << qint64(100) << 100.0;
        QTest::newRow("2 of 3000, .67 cut") << qint64(2) << qint64(3000) << qint64(68) << 68.2666;
        QTest::newRow("unknown length") << qint64(1) << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("big file") << qint64(4000000) << qint64(5000000000) << qint64(81) << 81.92;
    }
    void percentIsCutNotRounded() {
        QFETCH(qint64, n);
        QFETCH(qint64, length);
        QFETCH(qint64, cut);
        QFETCH(double, exact);
        QCOMPARE(update::piecePercentCut(n, length), cut);
        QVERIFY(qAbs(update::piecePercent(n, length) - exact) < 0.001);
    }

    void leftoversAreRemovedOnlyByFullPath() {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(writeFile(QStringLiteral("tarnick"), "keep", QFile::ReadOwner));
        const bool relativeRemoved = update::removeLeftover(QStringLiteral("tarnick"));
        QFile relative(QStringLiteral("tarnick"));
        const bool relativeCreated = update::createPrivateFile(relative);
        QDir::setCurrent(previous);
        QVERIFY(!relativeRemoved);
        QVERIFY(!relativeCreated);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("tarnick"))), QByteArray("keep"));

        // A read-only leftover goes; the new file is its owner's alone.
        QVERIFY(update::removeLeftover(dir.filePath(QStringLiteral("tarnick"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("tarnick"))));
        QVERIFY(update::removeLeftover(dir.filePath(QStringLiteral("never there"))));
        QFile fresh(dir.filePath(QStringLiteral("fresh")));
        QVERIFY(update::createPrivateFile(fresh));
        fresh.close();
        QCOMPARE(fresh.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void signatureChecks() {
        const KeyPair key;
        const KeyPair other;
        const QByteArray data = QByteArray("new executable").repeated(100);
        const QByteArray sig = key.sign(data);
        QVERIFY(update::verifySignature(data, sig, key.publicKey));
        QVERIFY(update::verifySignature({}, key.sign({}), key.publicKey));

        QByteArray changed = data;
        changed[500] = changed[500] ^ 1;
        QVERIFY(!update::verifySignature(changed, sig, key.publicKey));
        QByteArray badSig = sig;
        badSig[10] = badSig[10] ^ 1;
        QVERIFY(!update::verifySignature(data, badSig, key.publicKey));
        QVERIFY(!update::verifySignature(data, sig, other.publicKey));
        QVERIFY(!update::verifySignature(data, other.sign(data), key.publicKey));
        QVERIFY(!update::verifySignature(data, sig.left(63), key.publicKey));
        QVERIFY(!update::verifySignature(data, sig + '\0', key.publicKey));
        QVERIFY(!update::verifySignature(data, {}, key.publicKey));
        QVERIFY(!update::verifySignature(data, sig, key.publicKey.left(31)));
        QVERIFY(!update::verifySignature(data, sig, {}));
    }

    void builtInKeyIsAKey() {
        const QByteArray key = update::releasePublicKey();
        QCOMPARE(key.size(), update::PublicKeySize);
        QVERIFY(key != QByteArray(update::PublicKeySize, '\0'));
    }

    void signReleaseScriptMakesSignaturesTheProgramAccepts() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString key = dir.filePath(QStringLiteral("release key.pem"));
        QByteArray out;
        QCOMPARE(signRelease({QStringLiteral("--new-key"), key}, &out), 0);
        const QByteArray publicKey = QByteArray::fromHex(out.trimmed());
        QCOMPARE(publicKey.size(), update::PublicKeySize);
        QCOMPARE(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // An existing key is never overwritten.
        const QByteArray keyText = readFile(key);
        QVERIFY(signRelease({QStringLiteral("--new-key"), key}) != 0);
        QCOMPARE(readFile(key), keyText);
        QCOMPARE(signRelease({QStringLiteral("--public-key"), key}, &out), 0);
        QCOMPARE(QByteArray::fromHex(out.trimmed()), publicKey);

        const QString exe = dir.filePath(QStringLiteral("tarnick"));
        QByteArray program(300000, '\0');
        for (int i = 0; i < program.size(); ++i)
            program[i] = char(i * 7 + i / 13);
        QVERIFY(writeFile(exe, program));
        QCOMPARE(signRelease({exe, key}), 0);
        const QByteArray sig = readFile(exe + QStringLiteral(".sig"));
        QCOMPARE(sig.size(), update::SignatureSize);
        QVERIFY(update::verifySignature(program, sig, publicKey));
        program[0] = 'X';
        QVERIFY(!update::verifySignature(program, sig, publicKey));

        // Another output name; and a file that is no key signs nothing.
        const QString elsewhere = dir.filePath(QStringLiteral("out.sig"));
        QCOMPARE(signRelease({exe, key, elsewhere}), 0);
        QCOMPARE(readFile(elsewhere).size(), update::SignatureSize);
        const QString notKey = dir.filePath(QStringLiteral("not-a-key"));
        QVERIFY(writeFile(notKey, "secret"));
        const QString refused = dir.filePath(QStringLiteral("refused.sig"));
        QVERIFY(signRelease({exe, notKey, refused}) != 0);
        QVERIFY(!QFile::exists(refused));
        QVERIFY(signRelease({dir.filePath(QStringLiteral("missing")), key}) != 0);
    }

    void runtimePackagesAndCommands() {
        QCOMPARE(update::runtimeAddress(0),
                 QStringLiteral("http://download.microsoft.com/download/5/6/7/"
                                "567758a3-759e-473e-bf8f-52154438565a/dotnetfx.exe"));
        QCOMPARE(update::runtimeAddress(1),
                 QStringLiteral("http://download.microsoft.com/download/a/3/f/"
                                "a3f1bf98-18f3-4036-9b68-8e6de530ce0a/NetFx64.exe"));
        const QString t = QStringLiteral("/tmp/u x/");
        const update::Command unpack32 = update::unpackCommand(0, t);
        QCOMPARE(unpack32.program, QStringLiteral("/tmp/u x/dotnetfx.exe"));
        QCOMPARE(unpack32.arguments, QStringList({"/c", "/t:/tmp/u x/dotnetfx"}));
        const update::Command unpack64 = update::unpackCommand(1, t);
        QCOMPARE(unpack64.program, QStringLiteral("/tmp/u x/NetFx64.exe"));
        QCOMPARE(unpack64.arguments, QStringList({"/c", "/t:/tmp/u x/NetFx64"}));
        QCOMPARE(update::installCommand(0, t).program,
                 QStringLiteral("/tmp/u x/dotnetfx/install.exe"));
        QCOMPARE(update::installCommand(1, t).program,
                 QStringLiteral("/tmp/u x/NetFx64/install.exe"));
        QCOMPARE(update::installCommand(1, t).arguments, QStringList{"/q"});
        const update::Command restart = update::restartCommand("/opt/tarnick", "www.a.com x");
        QCOMPARE(restart.program, QStringLiteral("/opt/tarnick"));
        QCOMPARE(restart.arguments, QStringList{"query|www.a.com x"});
    }

    void systemArchitecture_data() {
        QTest::addColumn<QString>("arch");
        QTest::addColumn<bool>("is64");
        QTest::newRow("x86_64") << "x86_64" << true;
        QTest::newRow("arm64") << "arm64" << true;
        QTest::newRow("power64") << "power64" << true;
        QTest::newRow("i386") << "i386" << false;
        QTest::newRow("arm") << "arm" << false;
        QTest::newRow("unknown") << "" << false;
    }
    void systemArchitecture() {
        QFETCH(QString, arch);
        QFETCH(bool, is64);
        QCOMPARE(update::isNative64Bit(arch), is64);
    }

    void runnerReportsExitCodes() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("args"));
        const QString script = dir.filePath(QStringLiteral("step"));
        QVERIFY(writeFile(script,
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) +
                              "'\nexit $1\n",
                          Executable));
        update::ProcessRunner runner;
        QCOMPARE(runner.run(script, {"0", "/t:a b"}), 0);
        QCOMPARE(readFile(log), QByteArray("0\n/t:a b\n"));
        QCOMPARE(runner.run(script, {"3"}), 3);

        const QString killed = dir.filePath(QStringLiteral("killed"));
        QVERIFY(writeFile(killed, "#!/bin/sh\nkill -9 $$\n", Executable));
        QCOMPARE(runner.run(killed, {}), -1);
        // Neither a missing program nor a file that is not executable starts.
        QCOMPARE(runner.run(dir.filePath(QStringLiteral("missing")), {}), -1);
        const QString plain = dir.filePath(QStringLiteral("plain.exe"));
        QVERIFY(writeFile(plain, "#!/bin/sh\nexit 0\n"));
        QCOMPARE(runner.run(plain, {}), -1);
    }

    void runnerStartsWithSeparateArguments() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("args"));
        const QString script = dir.filePath(QStringLiteral("new tarnick"));
        QVERIFY(writeFile(script,
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) +
                              ".tmp'\nmv '" + QFile::encodeName(log) + ".tmp' '" +
                              QFile::encodeName(log) + "'\n",
                          Executable));
        update::ProcessRunner runner;
        QVERIFY(runner.startDetached(script, {"/update", "/opt/my apps/tarnick; rm -rf x"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QCOMPARE(readFile(log), QByteArray("/update\n/opt/my apps/tarnick; rm -rf x\n"));
        QVERIFY(!runner.startDetached(dir.filePath(QStringLiteral("missing")), {}));
    }
};

QTEST_GUILESS_MAIN(TestUpdateLogic)
#include "test_update_logic.moc"
