#pragma once

#include "update/signature.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QFile;
namespace net {
class TransferSlot;
struct TransferResult;
} // namespace net

namespace update {

// Pieces in which a download is written and its progress counted.
constexpr int PieceSize = 1024;

// Largest download a slot holds: room for the runtime packages and the
// program, far below what would strain memory.
constexpr qint64 MaxDownloadBytes = 256LL * 1024 * 1024;

// Readies slot for a large download: no whole-transfer deadline (a slow line
// still making progress is never cut off; the silence time-out stays) and
// room for MaxDownloadBytes.
void prepareForDownload(net::TransferSlot* slot);

// The number a "Content-Length" header announces: its leading digits after
// blanks; 0 when it holds none (or a number too large to be a length).
qint64 announcedLength(const QString& header);

// The progress of n pieces against the announced length, in per cent,
// unrounded (past 100 on the last piece, which is counted whole).
double piecePercent(qint64 n, qint64 length);
// The same cut to a whole number.
qint64 piecePercentCut(qint64 n, qint64 length);

// Writes the body of an answer into file piece by piece (PieceSize bytes).
// progress(n) follows every piece of two bytes or more (n pieces so far); a
// shorter last piece is written without a report.
void writeInPieces(const net::TransferResult& result, QFile& file,
                   const std::function<void(qint64 n)>& progress);

// Removes whatever is at path (a file, or a link someone left there) so that
// a download starts on a fresh file. False when something stays, and for a
// relative path, which is never touched.
bool removeLeftover(const QString& path);

// Opens path as a new file readable and writable by its owner alone.
bool createPrivateFile(QFile& file);

// A directory made for one download alone, under parent (the private
// temporary directory, ending with "/"): a fresh unguessable name, mode 0700,
// so that what is verified in it is what is started from it, whatever another
// instance downloads meanwhile. Without "/" at the end; empty when it cannot
// be made.
QString makeDownloadDir(const QString& parent);

// Removes such a directory with all it holds (links inside are removed, not
// followed). An empty or relative path is never touched.
void removeDownloadDir(const QString& dir);

// One signed download, the steps the self-update and the runtime download
// share: the file, written piece by piece from its answer into a directory
// made for it alone, then its signature file fetched from beside it and
// checked against the file as it lies on disk. Its owner feeds each answer
// of the slot to the step it asked for. The directory and all it holds go
// with this object unless kept.
class SignedDownload : public QObject {
    Q_OBJECT
public:
    explicit SignedDownload(QObject* parent = nullptr);
    ~SignedDownload() override;

    // Readies slot for the file (no whole-transfer deadline, room for
    // maxBytes) and asks it for url.
    static void fetchFile(net::TransferSlot* slot, const QString& url,
                          qint64 maxBytes = MaxDownloadBytes);
    // Readies slot for a signature file (the usual deadline, room for the
    // largest one) and asks it for url.
    static void fetchSignature(net::TransferSlot* slot, const QString& url);

    enum class Write {
        Written,  // the whole file, of the length announced
        NoLength, // no length announced: nothing was touched
        Failed,   // no directory or file could be made, or what was written
                  // is not the length announced: nothing is left
    };
    // Writes the body of the file's answer as fileName in a fresh directory,
    // the earlier download discarded. writing() comes once the file is
    // open, progress() after each piece.
    Write write(const net::TransferResult& result, const QString& fileName);

    // The manifest of the signature file's answer when it is an answered
    // success signed with publicKey that vouches for the written file, under
    // its name, with the bytes it has on disk now; nothing otherwise.
    std::optional<ReleaseManifest> verify(const net::TransferResult& result,
                                          const QByteArray& publicKey) const;

    // The written file, and the directory it lies in; empty before a
    // download and once discarded.
    QString filePath() const;
    QString directory() const { return m_dir; }
    // Removes the directory with all it holds.
    void discard();
    // The directory stays when this object goes: a program runs from it.
    void keep() { m_kept = true; }

signals:
    // The file of length bytes is being written.
    void writing(qint64 length);
    // So many pieces of it are written.
    void progress(qint64 pieces, qint64 length);

private:
    QString m_dir;
    QString m_fileName;
    bool m_kept = false;
};

} // namespace update
