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
    connect(m_slot, &net::TransferSlot::stateChanged, this, &Updater::onStateChanged);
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
    m_slot->setTag(VersionPhase);
    m_slot->issue(serverBase() + versionPath());
}

void Updater::setStatus(const QString& text) {
    m_status = text;
    emit statusChanged(text);
}

void Updater::onStateChanged(int, int state) {
    const QString phase = m_slot->tag();
    if (state == net::StateCompleted) {
        if (phase == VersionPhase)
            onVersion();
        else if (phase == SignaturePhase)
            onSignature();
        else
            onDownload();
        return;
    }
    // Without an answer the version check stays silent. A download or its
    // signature that fails (refused, cut short, over its size, timed out)
    // ends the update with the box.
    if (state == net::StateError && phase != VersionPhase) refuse();
}

bool Updater::answered() const {
    // An error page is no release.
    const int status = m_slot->httpStatus();
    return status >= 200 && status < 300;
}

void Updater::onVersion() {
    setStatus(QStringLiteral("连接成功，获取版本..."));
    const QString v = net::collectText(m_slot);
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
    m_slot->setTag(DownloadPhase);
    prepareForDownload(m_slot);
    m_slot->setMaxBodyBytes(m_maxDownloadBytes);
    m_slot->issue(serverBase() + downloadPath());
}

void Updater::onDownload() {
    if (!answered()) {
        refuse();
        return;
    }
    const qint64 length = announcedLength(m_slot->responseHeader(QStringLiteral("Content-Length")));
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
    const bool whole = receiveInPieces(m_slot, file, [this, length](qint64 n) {
        setStatus(QStringLiteral("  正在下载，已完成：") +
                  QString::number(piecePercentCut(n, length)) + QStringLiteral("%"));
    });
    file.close();
    // Left by the unload of the window: the program is going away.
    if (!whole) {
        discardDownload();
        return;
    }
    if (file.error() != QFileDevice::NoError || QFileInfo(m_target).size() != length) {
        refuse();
        return;
    }
    // Nothing downloaded is run unchecked: its signature comes next, a small
    // file fetched under the usual deadline.
    m_slot->setTag(SignaturePhase);
    m_slot->setDeadlineMs(net::TransferSlot::DefaultDeadlineMs);
    m_slot->setMaxBodyBytes(MaxSignatureFileBytes);
    m_slot->issue(serverBase() + signaturePath());
}

void Updater::onSignature() {
    if (!answered()) {
        refuse();
        return;
    }
    const QByteArray signatureFile = net::collectBytes(m_slot, false);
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
