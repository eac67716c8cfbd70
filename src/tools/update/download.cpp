#include "update/download.h"

#include "app/paths.h"
#include "net/transferslot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace update {

qint64 announcedLength(const QString& header) {
    const QString t = header.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9'))
        ++end;
    if (end == 0 || end > 18) return 0;
    return t.left(end).toLongLong();
}

double piecePercent(qint64 n, qint64 length) {
    if (length <= 0) return 0;
    return double(n) * PieceSize / double(length) * 100.0;
}

qint64 piecePercentCut(qint64 n, qint64 length) {
    if (length <= 0) return 0;
    // Whole numbers, so that 1,024 of 1,500 bytes is 68 and not 68.27 rounded.
    return n * PieceSize * 100 / length;
}

void writeInPieces(const net::TransferResult& result, QFile& file,
                   const std::function<void(qint64 n)>& progress) {
    const QByteArray body = result.body();
    qint64 n = 0;
    for (qsizetype at = 0; at < body.size(); at += PieceSize) {
        const QByteArrayView piece =
            QByteArrayView(body).sliced(at, qMin<qsizetype>(PieceSize, body.size() - at));
        file.write(piece.data(), piece.size());
        if (piece.size() < 2) return;
        progress(++n);
    }
}

bool removeLeftover(const QString& path) {
    // Without a temporary directory a name would be taken relative to
    // wherever the program was started: nothing there is touched.
    if (QDir::isRelativePath(path)) return false;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    // A read-only file is still removed: the directory decides, not the file.
    return QFile::remove(path);
}

bool createPrivateFile(QFile& file) {
    if (!removeLeftover(file.fileName())) return false;
    // NewOnly: never write through a file or link that appeared meanwhile.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString makeDownloadDir(const QString& parent) {
    if (parent.isEmpty() || QDir::isRelativePath(parent)) return QString();
    QByteArray templ = QFile::encodeName(parent + QStringLiteral("download-XXXXXX"));
    // mkdtemp creates the directory 0700 under a name nobody could foresee.
    if (!::mkdtemp(templ.data())) return QString();
    return QFile::decodeName(templ);
}

void removeDownloadDir(const QString& dir) {
    if (dir.isEmpty() || QDir::isRelativePath(dir)) return;
    QDir(dir).removeRecursively();
}

void prepareForDownload(net::TransferSlot* slot) {
    slot->setDeadlineMs(0);
    slot->setMaxBodyBytes(MaxDownloadBytes);
}

SignedDownload::SignedDownload(QObject* parent) : QObject(parent) {}

SignedDownload::~SignedDownload() {
    if (!m_kept) discard();
}

void SignedDownload::fetchFile(net::TransferSlot* slot, const QString& url, qint64 maxBytes) {
    prepareForDownload(slot);
    slot->setMaxBodyBytes(maxBytes);
    slot->issue(url);
}

void SignedDownload::fetchSignature(net::TransferSlot* slot, const QString& url) {
    // Nothing downloaded is run unchecked: its signature comes next, a small
    // file fetched under the usual deadline.
    slot->setDeadlineMs(net::TransferSlot::DefaultDeadlineMs);
    slot->setMaxBodyBytes(MaxSignatureFileBytes);
    slot->issue(url);
}

SignedDownload::Write SignedDownload::write(const net::TransferResult& result,
                                            const QString& fileName) {
    const qint64 length = announcedLength(QString::fromLatin1(result.header("Content-Length")));
    if (length <= 0) return Write::NoLength;

    discard();
    m_kept = false;
    m_fileName = fileName;
    m_dir = makeDownloadDir(paths::tempDir());
    const QString path = filePath();
    QFile file(path);
    if (path.isEmpty() || !createPrivateFile(file)) {
        discard();
        return Write::Failed;
    }
    emit writing(length);
    writeInPieces(result, file, [this, length](qint64 n) { emit progress(n, length); });
    file.close();
    if (file.error() != QFileDevice::NoError || QFileInfo(path).size() != length) {
        discard();
        return Write::Failed;
    }
    return Write::Written;
}

std::optional<ReleaseManifest> SignedDownload::verify(const net::TransferResult& result,
                                                      const QByteArray& publicKey) const {
    // An error page is no signature; the file in this download's own
    // directory is checked as it lies on disk, and that file is what starts.
    if (!result.answered() || !net::isSuccess(result.status) || m_dir.isEmpty()) return {};
    return verifyDownload(filePath(), m_fileName, result.body(), publicKey);
}

QString SignedDownload::filePath() const {
    if (m_dir.isEmpty()) return QString();
    return m_dir + QLatin1Char('/') + m_fileName;
}

void SignedDownload::discard() {
    removeDownloadDir(m_dir);
    m_dir.clear();
}

} // namespace update
