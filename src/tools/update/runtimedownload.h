#pragma once

#include "update/download.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace net {
class SlotGroup;
struct TransferResult;
} // namespace net

namespace update {

class ProcessRunner;

// The download and installation of the runtime package, on transfer slot 17
// of the host's site slots: start() removes leftover packages from the
// temporary directory and downloads the package of the platform chosen into a
// directory of its own, checks its length and then its signature file
// (fetched beside it, in the self-update's form, against the same release
// key); a verified package is unpacked and installed and the program started
// again with the address box's text, then ended. Nothing is run without a
// valid signature, and a build without a release key fetches nothing. What
// it does shows in progress(), phaseChanged(), failed() and done(); a failure
// leaves no file behind. A download whose answer announces no length stops
// silently.
class RuntimeDownload : public QObject {
    Q_OBJECT
public:
    // The transfer slot of the site slots that carries the package.
    static constexpr int SlotIndex = 17;

    enum class Phase {
        Downloading,       // the package is on its way
        FetchingSignature, // its signature file is
        Unpacking,         // the verified package unpacks itself
        Installing,        // its installer runs
    };
    Q_ENUM(Phase)
    enum class Failure {
        NoKey,         // the build has no release key: nothing was fetched
        Unanswered,    // the package's transfer failed (refused, cut off, timed out)
        Unverified,    // no signature file came, or it does not vouch for the package
        WrongLength,   // the package came shorter or longer than announced, or could not be written
        InstallFailed, // unpacking or installing could not start or failed
    };
    Q_ENUM(Failure)

    // transfers: the host's site slots; they may go first when both close with
    // the program.
    explicit RuntimeDownload(net::SlotGroup* transfers, QObject* parent = nullptr);
    // Cancels the transfer; the download goes too, unless a step of the
    // installation is running from it.
    ~RuntimeDownload() override;

    // Starts (or starts again) the download of package bit (0: 32-bit,
    // 1: 64-bit), an earlier one discarded.
    void start(int bit);
    // Unpacks and installs the downloaded package, then restarts the
    // program; a package whose signature has not verified is never run
    // (failed(Unverified)). The event loop keeps running meanwhile, and this
    // object may be deleted then: it touches nothing of itself afterwards.
    void install();
    // Abandons the running transfer; nothing of it arrives any more.
    void cancel();

    // The package of the latest start(): 0 for the 32-bit one, 1 for the 64-bit one.
    int bit() const { return m_bit; }
    // Where the package is written; empty before a download and once discarded.
    QString packageFile() const { return m_download.filePath(); }

    // How programs are started (tests record it), which one restarts, the key
    // the package must be signed with, and where the address handed to the
    // restarted program is read when it restarts.
    void setRunner(ProcessRunner* runner) { m_runner = runner; }
    void setOwnExecutable(const QString& path) { m_ownExecutable = path; }
    void setPublicKey(const QByteArray& key) { m_publicKey = key; }
    void setAddressSource(std::function<QString()> address) { m_address = std::move(address); }

signals:
    // So many pieces (PieceSize bytes) of the package of length bytes have
    // arrived, or been written.
    void progress(qint64 pieces, qint64 length);
    void phaseChanged(update::RuntimeDownload::Phase phase);
    // The download or installation ended failed; after WrongLength the
    // caller may start() again.
    void failed(update::RuntimeDownload::Failure kind);
    // The runtime is installed; the program is restarted right after.
    void done();

private:
    void onTransferFinished(const net::TransferResult& result);
    void onReceived(int index, qint64 bytes, qint64 total);
    void onPackage(const net::TransferResult& result);
    void onSignature(const net::TransferResult& result);
    void enter(Phase phase);
    void fail(Failure kind);
    net::TransferSlot* slot() const;

    QPointer<net::SlotGroup> m_slots;
    ProcessRunner* m_runner;
    QString m_ownExecutable;
    QByteArray m_publicKey;
    std::function<QString()> m_address;
    int m_bit = 0;
    // Which answer of the slot is awaited, if any.
    enum class Awaiting { Nothing, Package, Signature };
    Awaiting m_awaiting = Awaiting::Nothing;
    SignedDownload m_download;
    bool m_verified = false;
    bool m_installing = false;
};

} // namespace update
