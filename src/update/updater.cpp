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
      m_runner(ProcessRunner::system()), m_ownExecutable(QCoreApplication::applicationFilePath()) {
    connect(m_slot, &net::TransferSlot::stateChanged, this, &Updater::onStateChanged);
}

QString Updater::serverBase() {
    return hosts::base(hosts::Role::MakerUpdate) + QStringLiteral(":%1").arg(ServerPort);
}

QString Updater::downloadTarget() {
    return paths::tempDir() + QStringLiteral("tarnick");
}

QString Updater::failureText() {
    return QStringLiteral("后台升级失败！\r\n请关闭网络加速软件\r\n或者等网速流畅后再试。");
}

void Updater::checkForUpdate() {
    m_slot->setTag(VersionPhase);
    m_slot->issue(serverBase() + versionPath());
}

void Updater::setStatus(const QString& text) {
    m_status = text;
    emit statusChanged(text);
}

void Updater::onStateChanged(int, int state) {
    const QString phase = m_slot->tag();
    // Without an answer the check stays silent; only a signature that cannot
    // be fetched refuses the download it belongs to.
    if (state != net::StateCompleted) {
        if (state == net::StateError && phase == SignaturePhase) refuse();
        return;
    }
    if (phase == VersionPhase)
        onVersion();
    else if (phase == SignaturePhase)
        onSignature();
    else
        onDownload();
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
    setStatus(QStringLiteral("发现新版本，准备更新..."));
    m_slot->setTag(DownloadPhase);
    prepareForDownload(m_slot);
    m_slot->issue(serverBase() + downloadPath());
}

void Updater::onDownload() {
    const qint64 length = announcedLength(m_slot->responseHeader(QStringLiteral("Content-Length")));
    if (length <= 0) return;
    m_announced = length;

    const QString target = downloadTarget();
    QFile file(target);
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
        removeLeftover(target);
        return;
    }
    if (QFileInfo(target).size() != length) {
        refuse();
        return;
    }
    // Nothing downloaded is run unchecked: its signature comes next.
    m_slot->setTag(SignaturePhase);
    m_slot->issue(serverBase() + signaturePath());
}

void Updater::onSignature() {
    const QByteArray signature = net::collectBytes(m_slot);
    const QString target = downloadTarget();
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse();
        return;
    }
    const QByteArray executable = file.readAll();
    file.close();
    if (executable.size() != m_announced || !verifySignature(executable, signature, m_publicKey)) {
        refuse();
        return;
    }

    // Made executable for its owner alone; started directly with the old
    // executable's path as an argument of its own, so spaces need no care.
    QFile::setPermissions(target,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!m_runner->startDetached(target, {QStringLiteral("/update"), m_ownExecutable})) {
        refuse();
        return;
    }
    m_runner->quitApplication();
}

void Updater::refuse() {
    // An unverified executable is not left lying about.
    removeLeftover(downloadTarget());
    dialogs::message(failureText(), QString(), 0, dialogs::Icon::Critical);
}

} // namespace update
