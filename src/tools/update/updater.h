#pragma once

#include "update/download.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace net {
class TransferSlot;
struct TransferResult;
} // namespace net

namespace update {

class ProcessRunner;

// The self-update on the update slot: asks the update server for its version,
// downloads a newer executable into a directory made for this download alone,
// fetches its signature file, and hands over to it ("/update" and the running
// executable's path) before the program ends, but only when the release key
// signed exactly these bytes as this version and the version is newer than
// the running one. Every step reports its text through statusChanged(); a
// download that fails or is refused shows the error box (over the window of
// the updater's parent), leaves no file behind, and the program keeps
// running. A build without a release key
// fetches nothing; an installed package leaves updating to the system's
// package manager.
class Updater : public QObject {
    Q_OBJECT
public:
    // What the update slot is asked for; the slot carries the phase's tag
    // ("1", "5", "6") while it runs.
    enum class Phase { Version, Download, Signature };
    static QString phaseTag(Phase phase);

    explicit Updater(net::TransferSlot* slot, QObject* parent = nullptr);
    // A download not handed over goes with the program.
    ~Updater() override = default;

    // Starts the version check (once per start of the program).
    void checkForUpdate();

    QString status() const { return m_status; }

    // "http://" + the update server + ":81"; the paths below go after it.
    static QString serverBase();
    static QString versionPath() { return QStringLiteral("/tarnick/tarnick.txt"); }
    static QString downloadPath() { return QStringLiteral("/tarnick/tarnick.rar"); }
    // The signature file of the download.
    static QString signaturePath() { return downloadPath() + QStringLiteral(".sig"); }
    // The name the release is signed under and written as.
    static QString programFileName() { return QStringLiteral("tarnick"); }
    // Where the running download is written: programFileName() in a directory
    // of its own under the temporary directory; empty before a download.
    QString downloadTarget() const { return m_download.filePath(); }
    // The text of the error box of a failed or refused download.
    static QString failureText();
    // The status without a release key, and of an installed package that
    // sees a newer version.
    static QString unconfiguredText();
    static QString packageManagedText();

    // What the program is, for tests: version text, the key releases are
    // signed with, how programs are started, the executable to replace, and
    // the largest download taken.
    void setRunningVersion(const QString& version) { m_running = version; }
    void setPublicKey(const QByteArray& key) { m_publicKey = key; }
    void setRunner(ProcessRunner* runner) { m_runner = runner; }
    void setOwnExecutable(const QString& path) { m_ownExecutable = path; }
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownloadBytes = bytes; }

signals:
    void statusChanged(const QString& text);

private:
    void onTransferFinished(const net::TransferResult& result);
    void onVersion(const net::TransferResult& result);
    void onDownload(const net::TransferResult& result);
    void onSignature(const net::TransferResult& result);
    // The slot carries the phase's tag from here on.
    void enterPhase(Phase phase);
    // An executable under /usr or /opt belongs to the system's package manager.
    bool isPackageManaged() const;
    void refuse();
    void setStatus(const QString& text);

    net::TransferSlot* m_slot;
    QString m_status;
    QString m_running;
    QByteArray m_publicKey;
    ProcessRunner* m_runner;
    QString m_ownExecutable;
    qint64 m_maxDownloadBytes;
    QString m_announcedVersion;
    SignedDownload m_download;
    Phase m_phase = Phase::Version;
};

} // namespace update
