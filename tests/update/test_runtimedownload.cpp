/*
 * Drives update::RuntimeDownload end to end without a window. FixtureProxy answers the download
 * host with a package and its signature file, which a TestKey signs. RecordingRunner records the
 * unpack and install runs and runs shell scripts in place of the named programs, and a separate
 * SlotGroup supplies the transfer slot. Every signal the engine sends is turned into text in
 * m_events, so each test checks the order of phases, progress and the final done or failure. init
 * points TMPDIR and paths at a fresh temporary directory, which lets leftovers() show what the
 * engine removes.
 */
#include "app/paths.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "recordingrunner.h"
#include "testkey.h"
#include "update/runtimedownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using Reply = FixtureProxy::Reply;
using update::RuntimeDownload;

namespace {

// Host and paths of the two packages; in the tests below start(0) asks for Path32 and start(1) for
// Path64.
const QString DownloadHost = QStringLiteral("download.microsoft.com");
const QString Path32 =
    QStringLiteral("/download/5/6/7/567758a3-759e-473e-bf8f-52154438565a/dotnetfx.exe");
const QString Path64 =
    QStringLiteral("/download/a/3/f/a3f1bf98-18f3-4036-9b68-8e6de530ce0a/NetFx64.exe");

// A complete answer with a binary content type.
Reply binary(const QByteArray& body) {
    return Reply::ok(body, "application/octet-stream");
}

// Announces one length and sends another body, in chunked framing: the
// transfer itself completes.
Reply announcing(qint64 announced, const QByteArray& body) {
    // Example: a 1,000-byte body is sent as "3e8\r\n", then the bytes, then the closing
    // zero-length chunk. Chunked framing decides where the body ends, so the Content-Length header
    // only states a length and does not cut the transfer.
    Reply r;
    r.body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    r.header("Content-Length", QByteArray::number(announced));
    r.header("Transfer-Encoding", "chunked");
    return r;
}

template <class E> QString nameOf(E value) {
    // Needs the enum to be registered with Q_ENUM; yields names such as "Downloading" or
    // "WrongLength", which the expected event strings use.
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

} // namespace

class TestRuntimeDownload : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FixtureProxy> m_proxy;
    std::unique_ptr<RecordingRunner> m_runner;
    std::unique_ptr<net::SlotGroup> m_slots;
    // A QPointer, so tests that delete the engine leave it null and the delete in cleanup does
    // nothing.
    QPointer<RuntimeDownload> m_engine;
    std::unique_ptr<TestKey> m_key;
    QString m_ownExe;
    // Read through the address source each time the engine asks; one test changes it mid-run to
    // show when it is read.
    QString m_address;
    // What the engine reported, in order: "phase X", "failed X", "done", and
    // "n%" for progress.
    QStringList m_events;

    // Builds a fresh engine bound to the test's slot group, runner, executable path and key, and
    // connects each of its four signals to append text to m_events. The new engine is also kept in
    // m_engine.
    RuntimeDownload* makeEngine() {
        m_engine = new RuntimeDownload(m_slots.get());
        m_engine->setRunner(m_runner.get());
        m_engine->setOwnExecutable(m_ownExe);
        m_engine->setPublicKey(m_key->publicKey);
        // The lambda reads m_address at call time, not when the engine is made.
        m_engine->setAddressSource([this] { return m_address; });
        connect(m_engine, &RuntimeDownload::phaseChanged, this,
                [this](RuntimeDownload::Phase p) { m_events << "phase " + nameOf(p); });
        connect(m_engine, &RuntimeDownload::failed, this,
                [this](RuntimeDownload::Failure f) { m_events << "failed " + nameOf(f); });
        connect(m_engine, &RuntimeDownload::done, this, [this] { m_events << "done"; });
        // Progress is turned into a percentage by the same piecePercentCut the program uses. Only
        // changes are recorded, so repeated equal percentages add a single entry.
        connect(m_engine, &RuntimeDownload::progress, this, [this](qint64 pieces, qint64 length) {
            const QString p = QString::number(update::piecePercentCut(pieces, length)) + '%';
            if (m_events.isEmpty() || m_events.last() != p) m_events << p;
        });
        return m_engine;
    }
    void routeSigned(const QString& path, const QByteArray& package, const Reply& download) {
        m_proxy->route(DownloadHost, path, download);
        // The signature names the last path component, e.g. "NetFx64.exe", which TestKey binds
        // into the signature file together with a version.
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        m_proxy->route(DownloadHost, path + QStringLiteral(".sig"),
                       binary(m_key->signatureFile(name, QStringLiteral("2.0.50727"), package)));
    }
    // Everything under the temporary directory, hidden and system entries included, so any file or
    // folder the engine leaves behind is counted.
    QStringList leftovers() const {
        return QDir(paths::tempDir())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QStringList pathsAsked() const {
        QStringList out;
        for (const auto& r : m_proxy->requestsTo(DownloadHost))
            out << QString::fromLatin1(r.pathAndQuery);
        out.removeDuplicates(); // a connection closed unanswered may be asked again
        return out;
    }
    // A stand-in for a step of the installation that waits a while, then
    // exits with code.
    QString standIn(const QString& name, int code, const QByteArray& wait = "0") const {
        // Writes a shell script that runs sleep with `wait` as its argument and then exits with
        // code. It gets owner read, write and execute so the runner can start it, and a failed
        // write aborts the whole run.
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        f.write("#!/bin/sh\nsleep " + wait + "\nexit " + QByteArray::number(code) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The keys follow RecordingRunner's matching: the package name matches the downloaded file in
    // any directory, and "folder/install.exe" matches the installer inside the unpacked folder.
    void standInsFor(const QString& package, const QString& folder) {
        m_runner->standIns[package] = standIn(QStringLiteral("unpack"), 0);
        m_runner->standIns[folder + QStringLiteral("/install.exe")] =
            standIn(QStringLiteral("install"), 0);
    }
    // Waits for the engine's last word: done or failed.
    bool waitForEnd() {
        // Polls for up to 20 s. Only the last event counts, so a failure that is followed by a
        // restart keeps the wait going until the restart ends.
        return QTest::qWaitFor(
            [this] {
                return !m_events.isEmpty() &&
                       (m_events.last() == "done" || m_events.last().startsWith("failed"));
            },
            20000);
    }

private slots:
    // One key pair serves the whole run; each test makes its signatures from it.
    void initTestCase() { m_key = std::make_unique<TestKey>(); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // TMPDIR and paths::init both point at the fresh directory. The check below makes sure the
        // program's temporary directory lies inside it, or leftovers() would miss files.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        paths::init(m_dir->path());
        QVERIFY(paths::tempDir().startsWith(m_dir->path()));
        m_ownExe = m_dir->filePath(QStringLiteral("tarnick"));
        m_address = QStringLiteral("www.example.com");
        m_proxy = std::make_unique<FixtureProxy>();
        m_proxy->install();
        m_runner = std::make_unique<RecordingRunner>();
        // A fresh slot group for each test, so a busy slot never carries over.
        m_slots = std::make_unique<net::SlotGroup>(QStringLiteral("Inet1"), 1, 22);
        m_events.clear();
    }

    void cleanup() {
        // The engine is deleted first, while the slot group, runner and proxy it was given still
        // exist.
        delete m_engine;
        m_slots.reset();
        m_runner.reset();
        m_proxy.reset();
        m_dir.reset();
    }

    void verifiedPackageIsInstalledAndTheProgramRestarted() {
        const QByteArray package(3000, 'p');
        // The 3,000 bytes are sent in pieces of up to 1,100 bytes, a while apart, so progress is
        // reported more than once.
        routeSigned(Path64, package, Reply::inPieces(package, 1100, 100));
        standInsFor(QStringLiteral("NetFx64.exe"), QStringLiteral("NetFx64"));
        // 1 selects the 64-bit package, which matches the Path64 routed above.
        makeEngine()->start(1);
        // start() takes the slot at once, before the event loop runs.
        QVERIFY(m_slots->at(RuntimeDownload::SlotIndex)->isBusy());
        // The address as it is when the program restarts, not when it started.
        m_address = QStringLiteral("www.later.com");
        QVERIFY(waitForEnd());

        // Exactly the package and then its signature, in that order.
        QCOMPARE(pathsAsked(), QStringList({Path64, Path64 + QStringLiteral(".sig")}));
        QStringList steps = m_events.filter(QRegularExpression(QStringLiteral("^(phase|done)")));
        QCOMPARE(steps, QStringList({"phase Downloading", "phase FetchingSignature",
                                     "phase Unpacking", "phase Installing", "done"}));
        // The share that came while the package arrived, then counted again
        // while it is written, up to its last piece.
        const QStringList shares = m_events.mid(1, m_events.indexOf("phase FetchingSignature") - 1);
        // Percentages count 1,024-byte pieces of the 3,000-byte package: one piece gives 1024 ×
        // 100 / 3000 ≈ 34 and two give 68. The partial third piece counts whole, 3072 × 100 / 3000
        // ≈ 102, which is why the last share is above 100.
        QVERIFY2(shares.contains("34%") && shares.contains("68%"), qPrintable(shares.join(' ')));
        QCOMPARE(shares.last(), QStringLiteral("102%"));
        // The package sits in a directory of its own; both runs and the unpack target are expected
        // inside it.
        const QString dir = QFileInfo(m_engine->packageFile()).absolutePath();
        QCOMPARE(m_runner->ran.size(), 2);
        QCOMPARE(m_runner->ran[0].program, dir + QStringLiteral("/NetFx64.exe"));
        // Unpacking runs as "<package> /c /t:<dir>/NetFx64"; the second step is install.exe inside
        // that folder.
        QCOMPARE(m_runner->ran[0].arguments,
                 QStringList({"/c", QStringLiteral("/t:") + dir + QStringLiteral("/NetFx64")}));
        QCOMPARE(m_runner->ran[1].program, dir + QStringLiteral("/NetFx64/install.exe"));
        QCOMPARE(m_runner->started.size(), 1);
        QCOMPARE(m_runner->started[0].program, m_ownExe);
        QCOMPARE(m_runner->started[0].arguments, QStringList{"query|www.later.com"});
        // quitApplication is only counted, so the test program keeps running.
        QCOMPARE(m_runner->quits, 1);
        // The download goes with the engine.
        QVERIFY(!leftovers().isEmpty());
        // Deleting the engine removes its download directory.
        delete m_engine;
        QCOMPARE(leftovers(), QStringList());
    }

    // Each row is a signature answer that must fail to verify: other bytes, a foreign key, the
    // other package's name, a correct file behind a 500 status, and a file cut off after 50 bytes.
    void badSignatureRunsNothing_data() {
        QTest::addColumn<Reply>("signature");
        const QByteArray package = QByteArray("MZ").repeated(600);
        QTest::newRow("signature of other bytes")
            << binary(m_key->signatureFile("dotnetfx.exe", "2.0.0", package + "x"));
        QTest::newRow("signed by another key")
            << binary(TestKey().signatureFile("dotnetfx.exe", "2.0.0", package));
        QTest::newRow("the other package's signature")
            << binary(m_key->signatureFile("NetFx64.exe", "2.0.0", package));
        QTest::newRow("signed page behind an error status")
            << Reply::withStatus(500, m_key->signatureFile("dotnetfx.exe", "2.0.0", package));
        QTest::newRow("signature cut short")
            << Reply::truncated(m_key->signatureFile("dotnetfx.exe", "2.0.0", package), 50);
    }
    void badSignatureRunsNothing() {
        QFETCH(Reply, signature);
        // The same 1,200 bytes the rows signed or altered.
        m_proxy->route(DownloadHost, Path32, binary(QByteArray("MZ").repeated(600)));
        m_proxy->route(DownloadHost, Path32 + QStringLiteral(".sig"), signature);
        standInsFor(QStringLiteral("dotnetfx.exe"), QStringLiteral("dotnetfx"));
        // 0 selects the 32-bit package.
        makeEngine()->start(0);
        QVERIFY(waitForEnd());
        QCOMPARE(m_events.last(), QStringLiteral("failed Unverified"));
        QVERIFY(!m_events.contains(QStringLiteral("phase Unpacking")));
        QCOMPARE(pathsAsked(), QStringList({Path32, Path32 + QStringLiteral(".sig")}));
        QVERIFY(m_runner->ran.isEmpty());
        QVERIFY(m_runner->started.isEmpty());
        QCOMPARE(leftovers(), QStringList());
        // A failed check also clears packageFile.
        QCOMPARE(m_engine->packageFile(), QString());
        // Nor does asking for the installation run anything.
        m_events.clear();
        // Calling install() after that failure only repeats the Unverified failure and starts
        // nothing.
        m_engine->install();
        QCOMPARE(m_events, QStringList{"failed Unverified"});
        QVERIFY(m_runner->ran.isEmpty());
    }

    void withoutKeyNothingIsFetched() {
        m_proxy->route(DownloadHost, Path32, binary("MZ"));
        // The empty key replaces the real one that makeEngine set.
        makeEngine()->setPublicKey(QByteArray());
        m_engine->start(0);
        // The NoKey failure is reported inside start(), before any event loop runs, so no waiting
        // is needed.
        QCOMPARE(m_events, QStringList{"failed NoKey"});
        QVERIFY(!m_slots->at(RuntimeDownload::SlotIndex)->isBusy());
        // Without a key not even the package is requested.
        QCOMPARE(m_proxy->requestCount(), 0);
    }

    // Rows: a connection closed after 700 of 1,500 bytes, a chunked body of 1,000 bytes under an
    // announced 1,500, and a 1,500-byte body under an announced 1,000.
    void packageCutShort_data() {
        QTest::addColumn<Reply>("download");
        QTest::addColumn<QString>("failure");
        const QByteArray package = QByteArray("MZ").repeated(750);
        // The transfer itself fails: said so, never taken for a package.
        QTest::newRow("connection closed mid-body")
            << Reply::truncated(package, 700) << "failed Unanswered";
        // It completes, with another length than its header announced.
        QTest::newRow("shorter than announced")
            << announcing(1500, package.left(1000)) << "failed WrongLength";
        QTest::newRow("longer than announced") << announcing(1000, package) << "failed WrongLength";
    }
    void packageCutShort() {
        QFETCH(Reply, download);
        QFETCH(QString, failure);
        m_proxy->route(DownloadHost, Path32, download);
        makeEngine()->start(0);
        // Waits on the slot group's finished signal, so the wait ends when the transfer ends,
        // whatever the engine reports.
        QSignalSpy ended(m_slots.get(), &net::SlotGroup::finished);
        QVERIFY(ended.wait(20000));
        // By the time the slot group reports the transfer finished, the failure is already the
        // last event.
        QCOMPARE(m_events.last(), failure);
        // No signature is asked for and nothing is left or run.
        QCOMPARE(pathsAsked(), QStringList{Path32});
        QCOMPARE(leftovers(), QStringList());
        QVERIFY(m_runner->ran.isEmpty());
    }

    void startAgainFromTheFailure() {
        // The first answer comes up short; the retry, asked for while the
        // failure is reported, gets the whole package.
        const QByteArray package = QByteArray("MZ").repeated(750);
        // The first answer announces 2,000 bytes but carries 1,500, which gives WrongLength.
        routeSigned(Path32, package, announcing(2000, package));
        standInsFor(QStringLiteral("dotnetfx.exe"), QStringLiteral("dotnetfx"));
        makeEngine();
        int retries = 0;
        connect(m_engine, &RuntimeDownload::failed, this, [&](RuntimeDownload::Failure f) {
            // retries++ returns the old value, so only the first WrongLength reroutes and
            // restarts. A second one would end the run as a failure at waitForEnd.
            if (f != RuntimeDownload::Failure::WrongLength || retries++) return;
            m_proxy->route(DownloadHost, Path32, binary(package));
            // start(0) is called from inside the failed handler, while the engine is still
            // reporting the failure.
            m_engine->start(0);
        });
        m_engine->start(0);
        QVERIFY(waitForEnd());
        QCOMPARE(m_events.last(), QStringLiteral("done"));
        QCOMPARE(retries, 1);
        // Exactly one failure. pathsAsked removes the repeated package request, so the retry shows
        // as a single Path32.
        QCOMPARE(m_events.count(QStringLiteral("failed WrongLength")), 1);
        QCOMPARE(pathsAsked(), QStringList({Path32, Path32 + QStringLiteral(".sig")}));
        QCOMPARE(m_runner->ran.size(), 2);
    }

    void cancelledDownloadDeliversNothing() {
        // 20,000 bytes in 500-byte pieces keep the transfer open long enough to cancel it
        // mid-body.
        m_proxy->route(DownloadHost, Path32, Reply::inPieces(QByteArray(20000, 'p'), 500, 50));
        makeEngine()->start(0);
        // cancel() is called only once the proxy has seen the request.
        QVERIFY(m_proxy->waitForRequests(1));
        m_engine->cancel();
        // Cancelling frees the slot at once.
        QVERIFY(!m_slots->at(RuntimeDownload::SlotIndex)->isBusy());
        m_events.clear();
        // An answer on the slot that the engine did not ask for is not taken
        // for the package.
        m_proxy->route(DownloadHost, Path64, binary("MZ"));
        QSignalSpy ended(m_slots.get(), &net::SlotGroup::finished);
        // A new request is issued directly on the engine's slot, for the other package, to show
        // that the engine ignores a transfer it did not start.
        m_slots->at(RuntimeDownload::SlotIndex)
            ->issue(QStringLiteral("http://") + DownloadHost + Path64);
        QVERIFY(ended.wait(20000));
        // No event at all, and nothing is written to the temporary directory.
        QCOMPARE(m_events, QStringList());
        QCOMPARE(leftovers(), QStringList());
    }

    void deletedWhileUnpackingTouchesNothingMore() {
        const QByteArray package = QByteArray("MZ").repeated(600);
        routeSigned(Path32, package, binary(package));
        // The unpack script sleeps half a second, longer than the 100 ms after which the engine is
        // deleted once Unpacking is announced.
        m_runner->standIns[QStringLiteral("dotnetfx.exe")] =
            standIn(QStringLiteral("unpack"), 0, "0.5");
        m_runner->standIns[QStringLiteral("dotnetfx/install.exe")] =
            standIn(QStringLiteral("install"), 0);
        makeEngine();
        connect(m_engine, &RuntimeDownload::phaseChanged, this, [this](RuntimeDownload::Phase p) {
            if (p == RuntimeDownload::Phase::Unpacking)
                QTimer::singleShot(100, this, [this] { delete m_engine; });
        });
        m_engine->start(0);
        // The QPointer turns null once the timer has deleted the engine.
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->ran.size(), 1, 20000);
        // Waits past the script's half second, so any step queued after unpacking would have had
        // time to run.
        QTest::qWait(1000); // the unpack step ends meanwhile
        // Nothing more ran, and the directory the step ran from is still there.
        QCOMPARE(m_runner->ran.size(), 1);
        QVERIFY(m_runner->started.isEmpty());
        QVERIFY(!m_events.contains(QStringLiteral("phase Installing")));
        QCOMPARE(leftovers().size(), 1);
        QVERIFY(QFileInfo::exists(m_runner->ran[0].program));
    }
};

// Guiless: the engine needs an event loop but no widgets.
QTEST_GUILESS_MAIN(TestRuntimeDownload)
#include "test_runtimedownload.moc"
