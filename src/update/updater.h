#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace net {
class TransferSlot;
}

namespace update {

class ProcessRunner;

// The self-update on the update slot: asks the update server for its version,
// downloads a newer executable with its detached signature into the private
// temporary directory, checks length and signature, and hands over to it
// ("/update" and the running executable's path) before the program ends.
// Every step reports its text through statusChanged(); a refused download
// shows the error box and the program keeps running.
class Updater : public QObject {
    Q_OBJECT
public:
    // Tags of the slot while a phase runs.
    static inline const QString VersionPhase = QStringLiteral("1");
    static inline const QString DownloadPhase = QStringLiteral("5");
    static inline const QString SignaturePhase = QStringLiteral("6");

    explicit Updater(net::TransferSlot* slot, QObject* parent = nullptr);

    // Starts the version check (once per start of the program).
    void checkForUpdate();

    QString status() const { return m_status; }

    // "http://" + the update server + ":81"; the paths below go after it.
    static QString serverBase();
    static QString versionPath() { return QStringLiteral("/tarnick/tarnick.txt"); }
    static QString downloadPath() { return QStringLiteral("/tarnick/tarnick.rar"); }
    // The detached signature of the download.
    static QString signaturePath() { return downloadPath() + QStringLiteral(".sig"); }
    // Where the new executable is written.
    static QString downloadTarget();
    // The text of the error box of a refused download.
    static QString failureText();

    // What the program is, for tests: version text, the key releases are
    // signed with, how programs are started, and the executable to replace.
    void setRunningVersion(const QString& version) { m_running = version; }
    void setPublicKey(const QByteArray& key) { m_publicKey = key; }
    void setRunner(ProcessRunner* runner) { m_runner = runner; }
    void setOwnExecutable(const QString& path) { m_ownExecutable = path; }

signals:
    void statusChanged(const QString& text);

private:
    void onStateChanged(int index, int state);
    void onVersion();
    void onDownload();
    void onSignature();
    void refuse();
    void setStatus(const QString& text);

    net::TransferSlot* m_slot;
    QString m_status;
    QString m_running;
    QByteArray m_publicKey;
    ProcessRunner* m_runner;
    QString m_ownExecutable;
    qint64 m_announced = 0;
};

} // namespace update
