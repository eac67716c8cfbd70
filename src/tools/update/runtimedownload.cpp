#include "update/runtimedownload.h"

#include "app/paths.h"
#include "net/transferslot.h"
#include "update/process.h"
#include "update/runtime.h"
#include "update/signature.h"

#include <QCoreApplication>

namespace update {

RuntimeDownload::RuntimeDownload(net::SlotGroup* transfers, QObject* parent)
    : QObject(parent), m_slots(transfers), m_runner(ProcessRunner::system()),
      m_ownExecutable(QCoreApplication::applicationFilePath()), m_publicKey(releasePublicKey()) {
    connect(m_slots, &net::SlotGroup::finished, this, &RuntimeDownload::onTransferFinished);
    connect(m_slots, &net::SlotGroup::received, this, &RuntimeDownload::onReceived);
    connect(&m_download, &SignedDownload::progress, this, &RuntimeDownload::progress);
}

RuntimeDownload::~RuntimeDownload() {
    // No answer may arrive for an engine that is gone.
    cancel();
    // A step of the installation may still be running from the directory.
    if (m_installing) m_download.keep();
}

net::TransferSlot* RuntimeDownload::slot() const {
    return m_slots ? m_slots->at(SlotIndex) : nullptr;
}

void RuntimeDownload::enter(Phase phase) {
    emit phaseChanged(phase);
}

void RuntimeDownload::fail(Failure kind) {
    m_download.discard();
    m_verified = false;
    m_awaiting = Awaiting::Nothing;
    // Last: a handler may start again, or delete this object.
    emit failed(kind);
}

void RuntimeDownload::start(int bit) {
    m_bit = bit;
    // Packages a former download left in the temporary directory itself.
    const QString temp = paths::tempDir();
    if (bit == 0) removeLeftover(temp + runtimePackage(0).fileName);
    removeLeftover(temp + runtimePackage(1).fileName);
    m_download.discard();
    m_verified = false;
    m_awaiting = Awaiting::Nothing;
    // Without a release key no package could be checked, and an unchecked
    // one is never run: nothing is fetched.
    if (m_publicKey.size() != PublicKeySize) {
        fail(Failure::NoKey);
        return;
    }
    net::TransferSlot* s = slot();
    if (!s) return;
    m_awaiting = Awaiting::Package;
    enter(Phase::Downloading);
    SignedDownload::fetchFile(s, runtimeAddress(bit));
}

void RuntimeDownload::cancel() {
    if (m_awaiting == Awaiting::Nothing) return;
    m_awaiting = Awaiting::Nothing;
    if (net::TransferSlot* s = slot()) s->cancel();
}

void RuntimeDownload::onReceived(int index, qint64 bytes, qint64 total) {
    // The package's progress while it arrives.
    if (index == SlotIndex && m_awaiting == Awaiting::Package && total > 0)
        emit progress(bytes / PieceSize, total);
}

void RuntimeDownload::onTransferFinished(const net::TransferResult& result) {
    if (result.index != SlotIndex) return;
    const Awaiting awaited = m_awaiting;
    m_awaiting = Awaiting::Nothing;
    switch (awaited) {
    case Awaiting::Nothing:
        return;
    case Awaiting::Package:
        if (result.answered())
            onPackage(result);
        else
            fail(Failure::Unanswered);
        return;
    case Awaiting::Signature:
        // No signature, no installation.
        onSignature(result);
        return;
    }
}

void RuntimeDownload::onPackage(const net::TransferResult& result) {
    switch (m_download.write(result, runtimePackage(m_bit).fileName)) {
    case SignedDownload::Write::NoLength:
        return;
    case SignedDownload::Write::Failed:
        fail(Failure::WrongLength);
        return;
    case SignedDownload::Write::Written:
        break;
    }
    net::TransferSlot* s = slot();
    if (!s) return;
    m_awaiting = Awaiting::Signature;
    enter(Phase::FetchingSignature);
    SignedDownload::fetchSignature(s, runtimeSignatureAddress(m_bit));
}

void RuntimeDownload::onSignature(const net::TransferResult& result) {
    // Checked as the package lies on disk in its own directory, right before
    // that very file is run.
    m_verified = m_download.verify(result, m_publicKey).has_value();
    if (!m_verified) {
        fail(Failure::Unverified);
        return;
    }
    install();
}

void RuntimeDownload::install() {
    // Only a package whose signature verified is ever run.
    if (!m_verified || m_download.directory().isEmpty()) {
        fail(Failure::Unverified);
        return;
    }
    QPointer<RuntimeDownload> self(this);
    ProcessRunner* runner = m_runner;
    const QString temp = m_download.directory() + QLatin1Char('/');
    const int bit = m_bit;
    const QString address = m_address ? m_address() : QString();
    const QString own = m_ownExecutable;

    // A step that cannot start or reports a failure ends here: the program is
    // not restarted on a runtime that is not there.
    auto failed = [&] {
        if (!self) return;
        m_installing = false;
        fail(Failure::InstallFailed);
    };
    m_installing = true;
    enter(Phase::Unpacking);
    const Command unpack = unpackCommand(bit, temp);
    if (runner->run(unpack.program, unpack.arguments) != 0) return failed();
    // Gone while unpacking: the user no longer wants it installed.
    if (!self) return;
    enter(Phase::Installing);
    const Command install = installCommand(bit, temp);
    if (runner->run(install.program, install.arguments) != 0) return failed();
    if (!self) return;
    m_installing = false;
    emit done();

    const Command restart = restartCommand(own, address);
    if (runner->startDetached(restart.program, restart.arguments)) runner->quitApplication();
}

} // namespace update
