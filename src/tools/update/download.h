#pragma once

#include <QString>
#include <functional>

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

} // namespace update
