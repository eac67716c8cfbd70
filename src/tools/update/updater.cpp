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
    connect(&m_download, &SignedDownload::writing, this, [this](qint64 length) {
        setStatus(QStringLiteral("开始下载，文件大小：") + QString::number(length));
    });
    connect(&m_download, &SignedDownload::progress, this, [this](qint64 n, qint64 length) {
        setStatus(QStringLiteral("  正在下载，已完成：") +
                  QString::number(piecePercentCut(n, length)) + QStringLiteral("%"));
    });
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
    enterPhase(Phase::Version);
    m_slot->issue(serverBase() + versionPath());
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

void Updater::enterPhase(Phase phase) {
    m_phase = phase;
    m_slot->setTag(phaseTag(phase));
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
    enterPhase(Phase::Download);
    SignedDownload::fetchFile(m_slot, serverBase() + downloadPath(), m_maxDownloadBytes);
}

void Updater::onDownload(const net::TransferResult& result) {
    // An error page is no release.
    if (!net::isSuccess(result.status)) {
        refuse();
        return;
    }
    switch (m_download.write(result, programFileName())) {
    case SignedDownload::Write::NoLength:
        return;
    case SignedDownload::Write::Failed:
        refuse();
        return;
    case SignedDownload::Write::Written:
        break;
    }
    enterPhase(Phase::Signature);
    SignedDownload::fetchSignature(m_slot, serverBase() + signaturePath());
}

void Updater::onSignature(const net::TransferResult& result) {
    const std::optional<ReleaseManifest> release = m_download.verify(result, m_publicKey);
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
    const QString target = m_download.filePath();
    QFile::setPermissions(target,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!m_runner->startDetached(target, {QStringLiteral("/update"), m_ownExecutable})) {
        refuse();
        return;
    }
    // The handed-over executable is running from its directory: it stays.
    m_download.keep();
    m_runner->quitApplication();
}

void Updater::refuse() {
    // A failed or unverified download is not left lying about.
    m_download.discard();
    dialogs::Message m;
    m.text = failureText();
    m.icon = dialogs::Icon::Critical;
    // The box belongs to the window that holds the updater.
    m.owner = this;
    dialogs::show(m);
}

} // namespace update
