/*
 * Unit tests for the updater's pure logic and its file, signature and process helpers, run with Qt
 * Test. Data-driven cases pair a `_data` slot that fills named columns with a slot of the same
 * name that reads them through QFETCH and checks one update function. File-system cases work
 * inside a QTemporaryDir, so every created file and directory goes away when the test ends. The
 * signing tests use TestKey to build manifests and signatures, and they run the external
 * release-signing script to check that its output passes the program's own verifier.
 */
#include "testkey.h"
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

#include <sys/stat.h>

using update::VersionOutcome;
// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can hold a VersionOutcome column.
Q_DECLARE_METATYPE(update::VersionOutcome)

namespace {

// Returns false if the file cannot be opened or fewer bytes are written than given. With the
// default empty permissions the mode is left as the file was created; otherwise it is set after
// closing.
bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.close();
    // An empty permission set means "leave as created", so setPermissions is only called for a
    // non-empty set.
    return perms == QFile::Permissions() || QFile::setPermissions(path, perms);
}

// An unreadable or missing file yields an empty array, so a comparison against expected content
// fails instead of throwing.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Owner read, write and execute with nothing for group or others, enough for the shell scripts
// below to be started directly.
const QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Uses lstat, so a symbolic link reports its own mode, not its target's. The mask keeps the
// permission bits plus setuid, setgid and sticky; -1 means the path could not be examined.
int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_mode & 07777;
}

// Runs the signing script; returns its exit code and puts its output in out.
int signRelease(const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral(SIGN_RELEASE), args);
    // A script still running after 30 seconds counts as a failure (-1), and its output is not
    // read.
    if (!p.waitForFinished(30000)) return -1;
    if (out) *out = p.readAllStandardOutput();
    // A crash is reported as -1, so callers that only check for a nonzero result treat it as a
    // refusal.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestUpdateLogic : public QObject {
    Q_OBJECT

private slots:
    // TARNICK_VERSION comes from the build, so this ties the version the updater reports to the
    // one the build was given.
    void runningVersionIsTheBuildVersion() {
        QCOMPARE(update::runningVersion(), QStringLiteral(TARNICK_VERSION));
    }

    // The server column holds the raw reply text; running is the installed version. Per the rows,
    // an empty reply or one longer than nine characters is Unreachable, so "1.0.000001" (ten)
    // fails where "1.0.00001" (nine) is Newer. Parts compare as numbers from the left, and the
    // first greater part decides. Short replies that cannot be read, or that are not greater, are
    // Current rather than Unreachable.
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
        // The major part 2 beats 1, so the unreadable "x" after it never matters.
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
        // The minor part "x" does not make the reply Unreachable or Newer; a reply that is not
        // clearly greater stays Current.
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

    // Unlike the lenient reply comparison above, parseVersion accepts exactly three dot-separated
    // parts of plain digits. Per the rows, a part of ten digits, a sign, an empty part or a
    // trailing line break is refused. isGreaterVersion is false whenever the release is malformed,
    // so a bad signed version can never count as newer.
    void signedVersionsAreStrict_data() {
        // Releases are judged by the exact form major.minor.revision.
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<bool>("greater");
        QTest::newRow("revision up") << "1.0.1"
                                     << "1.0.0" << true << true;
        QTest::newRow("same") << "1.0.0"
                              << "1.0.0" << true << false;
        QTest::newRow("older") << "0.9.9"
                               << "1.0.0" << true << false;
        QTest::newRow("numbers, not text") << "10.0.0"
                                           << "9.9.9" << true << true;
        QTest::newRow("minor down, major up") << "2.0.0"
                                              << "1.9.9" << true << true;
        // Leading zeros parse to the same number, so 01.0.0 is well-formed but equals 1.0.0 and is
        // not greater.
        QTest::newRow("leading zero is the same number") << "01.0.0"
                                                         << "1.0.0" << true << false;
        QTest::newRow("two parts") << "1.1"
                                   << "1.0.0" << false << false;
        QTest::newRow("four parts") << "1.0.0.1"
                                    << "1.0.0" << false << false;
        QTest::newRow("line break") << "1.0.1\n"
                                    << "1.0.0" << false << false;
        QTest::newRow("sign") << "1.0.+1"
                              << "1.0.0" << false << false;
        QTest::newRow("ten digits") << "1.0.1000000000"
                                    << "1.0.0" << false << false;
        QTest::newRow("empty part") << "1..1"
                                    << "1.0.0" << false << false;
    }
    void signedVersionsAreStrict() {
        QFETCH(QString, release);
        QFETCH(QString, running);
        QFETCH(bool, wellFormed);
        QFETCH(bool, greater);
        QCOMPARE(update::parseVersion(release).has_value(), wellFormed);
        QCOMPARE(update::isGreaterVersion(release, running), greater);
    }

    // The header text is trimmed and its leading digits are read. Anything without leading digits,
    // a negative value, zero, or a number too big for qint64 gives 0, which the percent functions
    // below treat as an unknown length.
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
        // Five billion does not fit 32 bits, so this row checks that the length is kept in 64
        // bits.
        QTest::newRow("large file") << "5000000000" << qint64(5000000000);
    }
    void announcedLength() {
        QFETCH(QString, header);
        QFETCH(qint64, length);
        QCOMPARE(update::announcedLength(header), length);
    }

    // The exact values in the rows equal n × 1024 × 100 / length. For 1 of 1500 that is 102400 /
    // 1500 = 68.2666, cut to 68. The result is not capped: 2 of 1500 gives 136.53, cut to 136. A
    // length of 0 gives 0 for both.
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
        // 4000000 × 102400 / 5000000000 = 81.92, cut to 81. The product is about 4e11, past 32
        // bits, so the arithmetic must be done in 64 bits.
        QTest::newRow("big file") << qint64(4000000) << qint64(5000000000) << qint64(81) << 81.92;
    }
    void percentIsCutNotRounded() {
        QFETCH(qint64, n);
        QFETCH(qint64, length);
        QFETCH(qint64, cut);
        QFETCH(double, exact);
        QCOMPARE(update::piecePercentCut(n, length), cut);
        // The exact percentage is compared within 0.001, because the row values are rounded.
        QVERIFY(qAbs(update::piecePercent(n, length) - exact) < 0.001);
    }

    // The working directory is switched into the temporary directory, so a relative name would
    // resolve to the real file there. Both helpers must still refuse relative paths. It is
    // restored before any QVERIFY, since a failed check returns from the slot and would leave the
    // process in the deleted directory.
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
        // The relative calls must neither delete nor truncate the file, so its original content is
        // checked.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("tarnick"))), QByteArray("keep"));

        // A read-only leftover goes; the new file is its owner's alone.
        QVERIFY(update::removeLeftover(dir.filePath(QStringLiteral("tarnick"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("tarnick"))));
        // Removing a path that does not exist counts as success, so cleanup may run whether or not
        // an earlier download left anything.
        QVERIFY(update::removeLeftover(dir.filePath(QStringLiteral("never there"))));
        QFile fresh(dir.filePath(QStringLiteral("fresh")));
        QVERIFY(update::createPrivateFile(fresh));
        fresh.close();
        // Qt's User flags mirror the Owner flags for the current user, so they are masked out
        // first. What remains must be exactly owner read and write.
        QCOMPARE(fresh.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void downloadDirectoriesAreFreshAndPrivate() {
        QTemporaryDir dir;
        // The parent is passed with a trailing slash. Relative and empty parents are refused with
        // an empty result.
        const QString parent = dir.path() + QLatin1Char('/');
        const QString first = update::makeDownloadDir(parent);
        const QString second = update::makeDownloadDir(parent);
        QVERIFY(!first.isEmpty());
        // Two calls on the same parent must give different directories, each directly under the
        // parent, with mode 0700.
        QVERIFY(first != second);
        QCOMPARE(QFileInfo(first).absolutePath(), dir.path());
        QCOMPARE(modeOf(first), 0700);
        QVERIFY(update::makeDownloadDir(QStringLiteral("relative/")).isEmpty());
        QVERIFY(update::makeDownloadDir(QString()).isEmpty());

        // Removed with what it holds; a link inside goes, its target stays.
        const QString outside = dir.filePath(QStringLiteral("outside"));
        // A directory outside the download directory is filled first, so the test can check that
        // removal does not follow the symbolic link into it.
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeFile(outside + QStringLiteral("/keep"), "keep"));
        QVERIFY(QDir().mkpath(first + QStringLiteral("/sub")));
        QVERIFY(writeFile(first + QStringLiteral("/sub/package"), "p"));
        QVERIFY(QFile::link(outside, first + QStringLiteral("/link")));
        // The removal must delete the nested file and the link itself but leave the link's target
        // and the second download directory alone.
        update::removeDownloadDir(first);
        QVERIFY(!QFileInfo::exists(first));
        QCOMPARE(readFile(outside + QStringLiteral("/keep")), QByteArray("keep"));
        QVERIFY(QFileInfo::exists(second));
    }

    // Each TestKey makes its own key pair, so other acts as a wrong key. Empty data still has a
    // valid signature. Flipping one bit of the data or the signature must fail. A signature one
    // byte short (63) or one byte long, an empty signature, a key one byte short (31) or an empty
    // key is refused.
    void signatureChecks() {
        const TestKey key;
        const TestKey other;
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

    void releaseKeyIsTheConfiguredOne() {
        // No key of its own: the build's TARNICK_RELEASE_PUBLIC_KEY or none.
        const QByteArray configured = QByteArray::fromHex(CONFIGURED_RELEASE_KEY);
        QCOMPARE(update::releasePublicKey(), configured);
        QVERIFY(configured.isEmpty() || configured.size() == update::PublicKeySize);
    }

    // from and to give a byte replacement. With resign true it is made in the manifest, which is
    // then signed again, so only the form is wrong. With resign false it is made in the finished
    // signature file, so the signature no longer matches. The first row uses empty strings and
    // expects the file as written to be accepted.
    void signatureFileForm_data() {
        // Each a change to a good signature file, signed again, so that only
        // its form is wrong; plus changes made after signing.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("resign");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as written") << QByteArray() << QByteArray() << true << true;
        QTest::newRow("other format number")
            << QByteArray("release 1") << QByteArray("release 2") << true << false;
        // Lines must end with a bare line feed; a carriage return before it makes the file
        // unreadable even with a valid signature.
        QTest::newRow("CR LF") << QByteArray("\n") << QByteArray("\r\n") << true << false;
        QTest::newRow("two-part version")
            << QByteArray("version 1.0.1") << QByteArray("version 1.1") << true << false;
        QTest::newRow("name with a slash")
            << QByteArray("file tarnick") << QByteArray("file ../tarnick") << true << false;
        QTest::newRow("empty name")
            << QByteArray("file tarnick") << QByteArray("file ") << true << false;
        QTest::newRow("lines swapped")
            << QByteArray("file tarnick\nversion 1.0.1")
            << QByteArray("version 1.0.1\nfile tarnick") << true << false;
        const QByteArray digest =
            QCryptographicHash::hash("the program", QCryptographicHash::Sha256).toHex();
        // The manifest carries the SHA-256 digest as lower-case hex; the same digest in upper case
        // is refused.
        QTest::newRow("upper-case digest") << digest << digest.toUpper() << true << false;
        QTest::newRow("version changed after signing")
            << QByteArray("version 1.0.1") << QByteArray("version 9.9.9") << false << false;
        QTest::newRow("name changed after signing")
            << QByteArray("file tarnick") << QByteArray("file tarnicl") << false << false;
    }
    void signatureFileForm() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, resign);
        QFETCH(bool, accepted);
        const TestKey key;
        const QByteArray bytes("the program");
        QByteArray manifest = TestKey::manifest("tarnick", "1.0.1", bytes);
        QByteArray file = key.signatureFile(manifest);
        if (resign) {
            manifest.replace(from, to);
            file = key.signatureFile(manifest);
        } else {
            file.replace(from, to);
        }
        // readSignatureFile gives an empty optional on any refusal. When it accepts, the file
        // name, version and raw digest bytes come back from the manifest.
        const auto read = update::readSignatureFile(file, key.publicKey);
        QCOMPARE(read.has_value(), accepted);
        if (!accepted) return;
        QCOMPARE(read->file, QStringLiteral("tarnick"));
        QCOMPARE(read->version, QStringLiteral("1.0.1"));
        QCOMPARE(read->sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        // An accepted file must still fail under a fresh key, an empty key, or with a line feed
        // added after signing.
        QVERIFY(!update::readSignatureFile(file, TestKey().publicKey));
        QVERIFY(!update::readSignatureFile(file, QByteArray()));
        QVERIFY(!update::readSignatureFile(file + "\n", key.publicKey));
    }

    void signReleaseScriptMakesSignaturesTheProgramAccepts() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString key = dir.filePath(QStringLiteral("release key.pem"));
        QByteArray out;
        // --new-key writes a private key file and prints the public key as hex, which must decode
        // to PublicKeySize bytes. The key file must not be readable by group or others.
        QCOMPARE(signRelease({QStringLiteral("--new-key"), key}, &out), 0);
        const QByteArray publicKey = QByteArray::fromHex(out.trimmed());
        QCOMPARE(publicKey.size(), update::PublicKeySize);
        QCOMPARE(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // An existing key is never overwritten.
        const QByteArray keyText = readFile(key);
        // A second --new-key on the same path must fail and leave the file byte for byte as it
        // was.
        QVERIFY(signRelease({QStringLiteral("--new-key"), key}) != 0);
        QCOMPARE(readFile(key), keyText);
        QCOMPARE(signRelease({QStringLiteral("--public-key"), key}, &out), 0);
        QCOMPARE(QByteArray::fromHex(out.trimmed()), publicKey);

        const QString exe = dir.filePath(QStringLiteral("tarnick"));
        // Fills 300000 bytes with a pattern from the index, so that changing a single byte later
        // gives a different digest.
        QByteArray program(300000, '\0');
        for (int i = 0; i < program.size(); ++i)
            program[i] = char(i * 7 + i / 13);
        QVERIFY(writeFile(exe, program));
        // With no output path, the script writes the signature next to the executable as exe +
        // ".sig".
        QCOMPARE(signRelease({exe, key, QStringLiteral("1.2.3")}), 0);
        const QByteArray sigFile = readFile(exe + QStringLiteral(".sig"));
        const auto release =
            update::verifyDownload(exe, QStringLiteral("tarnick"), sigFile, publicKey);
        QVERIFY(release);
        QCOMPARE(release->version, QStringLiteral("1.2.3"));
        // Signed for that name and those bytes only.
        QVERIFY(!update::verifyDownload(exe, QStringLiteral("dotnetfx.exe"), sigFile, publicKey));
        program[0] = 'X';
        QVERIFY(writeFile(exe, program));
        QVERIFY(!update::verifyDownload(exe, QStringLiteral("tarnick"), sigFile, publicKey));

        // Another output name; a runtime package signed under its own name.
        const QString package = dir.filePath(QStringLiteral("NetFx64.exe"));
        QVERIFY(writeFile(package, "package"));
        const QString elsewhere = dir.filePath(QStringLiteral("out.sig"));
        // A fourth argument chooses the output path. The version here has the three-part numeric
        // form the script requires.
        QCOMPARE(signRelease({package, key, QStringLiteral("2.0.50727"), elsewhere}), 0);
        QVERIFY(update::verifyDownload(package, QStringLiteral("NetFx64.exe"), readFile(elsewhere),
                                       publicKey));

        // Refused: no version, a version of another form, a file that is no
        // key, a missing file; none writes a signature.
        const QString refused = dir.filePath(QStringLiteral("refused.sig"));
        QVERIFY(signRelease({exe, key}) != 0);
        QVERIFY(signRelease({exe, key, QStringLiteral("1.2"), refused}) != 0);
        // A version holding a line feed could add a forged manifest line, so the script must
        // refuse it like any other malformed version.
        QVERIFY(signRelease({exe, key, QStringLiteral("1.2.3\nversion 9.9.9"), refused}) != 0);
        const QString notKey = dir.filePath(QStringLiteral("not-a-key"));
        QVERIFY(writeFile(notKey, "secret"));
        QVERIFY(signRelease({exe, notKey, QStringLiteral("1.2.3"), refused}) != 0);
        QVERIFY(signRelease(
                    {dir.filePath(QStringLiteral("missing")), key, QStringLiteral("1.2.3")}) != 0);
        // None of the refused runs may leave a partial signature at the chosen output path.
        QVERIFY(!QFile::exists(refused));
    }

    // Index 0 selects the 32-bit runtime package and index 1 the 64-bit one. The temporary path
    // ends in a slash, since it is joined directly with the package name. Each package unpacks
    // into a directory named after it without ".exe", given as one "/t:" argument with its space
    // kept.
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
        // The restart command keeps the text as a single argument prefixed with "query|", so the
        // space in it does not split it into two arguments.
        const update::Command restart = update::restartCommand("/opt/tarnick", "www.a.com x");
        QCOMPARE(restart.program, QStringLiteral("/opt/tarnick"));
        QCOMPARE(restart.arguments, QStringList{"query|www.a.com x"});
    }

    // Per the rows, the listed 64-bit names are recognised, while i386, arm and an empty name
    // count as 32-bit.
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
        // The script writes each argument on its own line into the log and exits with its first
        // argument, so both argument passing and exit codes can be checked.
        QVERIFY(writeFile(script,
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) +
                              "'\nexit $1\n",
                          Executable));
        update::ProcessRunner runner;
        // The argument holding a space must arrive as one argument, as the second log line shows.
        QCOMPARE(runner.run(script, {"0", "/t:a b"}), 0);
        QCOMPARE(readFile(log), QByteArray("0\n/t:a b\n"));
        QCOMPARE(runner.run(script, {"3"}), 3);

        const QString killed = dir.filePath(QStringLiteral("killed"));
        // The script kills itself with a signal, so there is no exit code; run reports -1, the
        // same as a failed start.
        QVERIFY(writeFile(killed, "#!/bin/sh\nkill -9 $$\n", Executable));
        QCOMPARE(runner.run(killed, {}), -1);
        // Neither a missing program nor a file that is not executable starts.
        QCOMPARE(runner.run(dir.filePath(QStringLiteral("missing")), {}), -1);
        const QString plain = dir.filePath(QStringLiteral("plain.exe"));
        // Written without execute permission, so run must report -1 even though the content is a
        // valid script.
        QVERIFY(writeFile(plain, "#!/bin/sh\nexit 0\n"));
        QCOMPARE(runner.run(plain, {}), -1);
    }

    void runnerStartsWithSeparateArguments() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("args"));
        const QString script = dir.filePath(QStringLiteral("new tarnick"));
        // The script writes to a .tmp file and then renames it, so the log only appears once it is
        // complete and the wait below never reads a half-written file.
        QVERIFY(writeFile(script,
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) +
                              ".tmp'\nmv '" + QFile::encodeName(log) + ".tmp' '" +
                              QFile::encodeName(log) + "'\n",
                          Executable));
        update::ProcessRunner runner;
        // The second argument holds spaces and shell characters; it must come through verbatim as
        // one argument, showing that no shell parses it.
        QVERIFY(runner.startDetached(script, {"/update", "/opt/my apps/tarnick; rm -rf x"}));
        // startDetached does not wait for the child, so the test polls for the log for up to ten
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QCOMPARE(readFile(log), QByteArray("/update\n/opt/my apps/tarnick; rm -rf x\n"));
        // A missing program must make startDetached return false rather than report a start.
        QVERIFY(!runner.startDetached(dir.filePath(QStringLiteral("missing")), {}));
    }
};

// Starts the tests without a GUI application. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestUpdateLogic)
#include "test_update_logic.moc"
