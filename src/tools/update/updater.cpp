#include "update/updater.h"

#include "app/dialogs.h"
#include "app/paths.h"
#include "net/hosts.h"
#include "net/transferslot.h"
#include "update/download.h"
#include "update/process.h"
#include "update/signature.h"
#include "update/version.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace update {

namespace {
constexpr int ServerPort = 81;
}

Updater::Updater(net::TransferSlot* slot, QObject* parent)
    : QObject(parent), m_slot(slot), m_running(runningVersion()), m_publicKey(releasePublicKey()),
      m_runner(ProcessRunner::system()), m_ownExecutable(QCoreApplication::applicationFilePath()),
      m_maxDownloadBytes(MaxDownloadBytes) {
    connect(m_slot, &net::TransferSlot::finished, this, &Updater::onTransferFinished);
}

Updater::~Updater() {
    // The handed-over executable is running from its directory: it stays.
    if (!m_handedOver) discardDownload();
}

QString Updater::serverBase() {
    return hosts::base(hosts::Role::MakerUpdate) + QStringLiteral(":%1").arg(ServerPort);
}

QString Updater::failureText() {
    return QStringLiteral("后台升级失败！\r\n请关闭网络加速软件\r\n或者等网速流畅后再试。");
}

QString Updater::unconfiguredText() {
    return QStringLiteral("未配置升级签名");
}

QString Updater::packageManagedText() {
    return QStringLiteral("发现新版本，请用系统的软件包管理器升级");
}

bool Updater::isPackageManaged() const {
    return paths::isInstalledLocation(QFileInfo(m_ownExecutable).absolutePath());
}

void Updater::checkForUpdate() {
    // Without a release key no download could be checked, so none is made;
    // an installed package only looks, and needs no key for that.
    if (!isPackageManaged() && m_publicKey.size() != PublicKeySize) {
        setStatus(unconfiguredText());
        return;
    }
    startPhase(Phase::Version, serverBase() + versionPath());
}

QString Updater::phaseTag(Phase phase) {
    switch (phase) {
    case Phase::Version:
        return QStringLiteral("1");
    case Phase::Download:
        return QStringLiteral("5");
    case Phase::Signature:
        break;
    }
    return QStringLiteral("6");
}

void Updater::startPhase(Phase phase, const QString& url) {
    m_phase = phase;
    m_slot->setTag(phaseTag(phase));
    m_slot->issue(url);
}

void Updater::setStatus(const QString& text) {
    m_status = text;
    emit statusChanged(text);
}

void Updater::onTransferFinished(const net::TransferResult& result) {
    if (result.answered()) {
        switch (m_phase) {
        case Phase::Version:
            onVersion(result);
            return;
        case Phase::Download:
            onDownload(result);
            return;
        case Phase::Signature:
            onSignature(result);
            return;
        }
        return;
    }
    // Without an answer the version check stays silent. A download or its
    // signature that fails (refused, cut short, over its size, timed out)
    // ends the update with the box.
    if (m_phase != Phase::Version) refuse();
}

void Updater::onVersion(const net::TransferResult& result) {
    setStatus(QStringLiteral("连接成功，获取版本..."));
    const QString v = result.gbkText();
    switch (compareVersion(v, m_running)) {
    case VersionOutcome::Unreachable:
        setStatus(QStringLiteral("无法连接到升级服务器。"));
        return;
    case VersionOutcome::Current:
        setStatus(QStringLiteral("已经是最新版本"));
        return;
    case VersionOutcome::Newer:
        break;
    }
    // The package manager replaces an installed program, never the program itself.
    if (isPackageManaged()) {
        setStatus(packageManagedText());
        return;
    }
    m_announcedVersion = v.trimmed();
    setStatus(QStringLiteral("发现新版本，准备更新..."));
    prepareForDownload(m_slot);
    m_slot->setMaxBodyBytes(m_maxDownloadBytes);
    startPhase(Phase::Download, serverBase() + downloadPath());
}

void Updater::onDownload(const net::TransferResult& result) {
    // An error page is no release.
    if (!net::isSuccess(result.status)) {
        refuse();
        return;
    }
    const qint64 length = announcedLength(QString::fromLatin1(result.header("Content-Length")));
    if (length <= 0) return;

    discardDownload();
    m_downloadDir = makeDownloadDir(paths::tempDir());
    if (m_downloadDir.isEmpty()) {
        refuse();
        return;
    }
    m_target = m_downloadDir + QLatin1Char('/') + programFileName();
    QFile file(m_target);
    if (!createPrivateFile(file)) {
        refuse();
        return;
    }
    setStatus(QStringLiteral("开始下载，文件大小：") + QString::number(length));
    writeInPieces(result, file, [this, length](qint64 n) {
        setStatus(QStringLiteral("  正在下载，已完成：") +
                  QString::number(piecePercentCut(n, length)) + QStringLiteral("%"));
    });
    file.close();
    if (file.error() != QFileDevice::NoError || QFileInfo(m_target).size() != length) {
        refuse();
        return;
    }
    // Nothing downloaded is run unchecked: its signature comes next, a small
    // file fetched under the usual deadline.
    m_slot->setDeadlineMs(net::TransferSlot::DefaultDeadlineMs);
    m_slot->setMaxBodyBytes(MaxSignatureFileBytes);
    startPhase(Phase::Signature, serverBase() + signaturePath());
}

void Updater::onSignature(const net::TransferResult& result) {
    if (!net::isSuccess(result.status)) {
        refuse();
        return;
    }
    const QByteArray signatureFile = result.body();
    // The file in this download's own directory is checked as it lies on
    // disk, and that file is what starts.
    const std::optional<ReleaseManifest> release =
        verifyDownload(m_target, programFileName(), signatureFile, m_publicKey);
    // The signed version must be the one announced, and newer than this one:
    // an older signed release offered as new is refused.
    const auto signedVersion = release ? parseVersion(release->version) : std::nullopt;
    if (!release || signedVersion != parseVersion(m_announcedVersion) ||
        !isGreaterVersion(release->version, m_running)) {
        refuse();
        return;
    }

    // Made executable for its owner alone; started directly with the old
    // executable's path as an argument of its own, so spaces need no care.
    QFile::setPermissions(m_target,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!m_runner->startDetached(m_target, {QStringLiteral("/update"), m_ownExecutable})) {
        refuse();
        return;
    }
    m_handedOver = true;
    m_runner->quitApplication();
}

void Updater::discardDownload() {
    removeDownloadDir(m_downloadDir);
    m_downloadDir.clear();
}

void Updater::refuse() {
    // A failed or unverified download is not left lying about.
    discardDownload();
    dialogs::message(failureText(), QString(), 0, dialogs::Icon::Critical);
}

} // namespace update
