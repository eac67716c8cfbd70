#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

// Start-up steps that need no window.
namespace startup {

// The command line as one text: the arguments after the program name joined by " ".
QString commandLine(const QStringList& arguments);

// True when the first seven characters of the command line are "/update"
// (case-sensitive; "/updateX" counts too).
bool isHandOver(const QStringList& arguments);

// Hand-over mode of the self-update: the target (the old executable) is made
// writable, after a one-second wait the running executable is copied over it
// and the target is started. Only an existing regular file that is an
// executable of this program is replaced; anything else ends the hand-over
// with a message to err (standard error when none is given) and exit code 1.
// Once the target runs, a download directory the running executable came
// from (one under the temporary directory) is removed.
int runHandOver(const QStringList& arguments, const QString& ownExecutable,
                QTextStream* err = nullptr);

// The text built into every executable of this program, by which the
// hand-over knows one. The executable carries it whole (app/main.cpp), put
// together from these halves; the program's libraries only the halves, so
// none of them is taken for the program.
#define TARNICK_MARKER_HEAD "tarnick-program-marker:"
#define TARNICK_MARKER_TAIL "洛岑网络工具箱"
QByteArray programMarker();

// True when path is a regular file (not a link) that starts with an ELF
// header and carries programMarker().
bool isProgramExecutable(const QString& path);

// One embedded file: resource ":/embedded/<id>" written to targetPath when no
// file is there yet.
struct Release {
    int id;
    QString targetPath;
    QString registrationName;
};

// The files released at every start, in order.
QList<Release> releaseTable();

// Writes the resource unless a file exists at targetPath. On failure shows
// the message naming the target's directory and returns false.
bool releaseResource(int id, const QString& targetPath, const QString& registrationName);

// Releases the whole table in order (each failure shows its message once and
// the next release is still attempted).
void releaseAll();

// Returns once n seconds (may be fractional) have passed on a monotonic clock,
// keeping the event loop running.
void waitSeconds(double n);

// The heap keeps what a query frees for the next one: blocks up to 4 MB (a
// page, its text) come from the heap instead of mappings of their own, and
// up to 64 MB freed at its top stays with the process. Pages of a megabyte
// then cost no fresh pages of memory (each one zeroed by the system) on every
// query. Called once, first thing, before any thread starts.
void tuneHeap();

} // namespace startup
