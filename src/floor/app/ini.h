#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// config.ini with private-profile semantics: the file is GBK, section and key
// names are compared without regard to case, a missing key reads as the empty
// text. A null key (QString()) deletes the whole section, a null value deletes
// the key; an empty but non-null text is stored as an empty value. Lines the
// program does not own (comments, other sections) are kept on every write.
//
// Names are looked for as they are stored: on one line (a line break in a
// name is written as a blank), in GBK, without the blanks around them. A name
// that does not come back from the file unchanged still finds its own section
// and key on the next read and write.
//
// Writes go to a sibling temporary file that replaces the file, under a lock
// file, so a crash or a second instance never leaves the file half-written;
// the temporary file of a writer killed midway is removed by the next write.
// The rewrite streams: the file is read twice line by line (once to find what
// the change touches, once to copy it with the change made), so a write holds
// a buffer and the longest line in memory, whatever the file's size.
//
// Writers take their turns in the order they arrived. A writer waits for the
// one ahead of it as long as that one lives, since rewriting a large history
// takes a while; the lock of a writer that died is taken over at once. Only a
// writer that keeps the lock far longer than any rewrite of the file takes
// (a stopped process, a hung drive) is given up on, and the write fails.
//
// A settings file the user made read-only is left as it is: writing to it
// fails, as does writing where config.ini is a directory, cannot be read, or
// lies in a directory that cannot be written.

// Longest value a read returns, in GBK bytes.
constexpr int IniReadCap = 10239;

QString readIni(const QString& section, const QString& key, const QString& path);

// A write that did not reach the file.
struct IniFailure {
    QString path;   // the settings file, as the caller named it
    QString reason; // why, in words for the user
    // An earlier write to the same file failed too, and none has succeeded since.
    bool repeated = false;

    // "无法保存设置文件：<path>（<reason>）"
    QString message() const;
};

// Both return true when the file holds the change, or when there was nothing
// to change (deleting what is not there); false when the write failed. A
// failed write is always reported as well: callers need not look at the
// result.
//
// By default the user sees the notice of a failed write through the dialog
// seam (information icon, OK, no caption, closes by itself after 5 s), once
// for a file until a write to it succeeds again: a settings file that cannot
// be written shows one box, not one for every key or every query. While an
// IniFailureLog lives, failures go to it instead.
bool writeIni(const QString& section, const QString& key, const QString& value,
              const QString& path);

// One key of a batch for editIni: update gets the key's current value, as
// readIni reads it, and returns the new one (null deletes the key).
struct IniEdit {
    QString section;
    QString key;
    std::function<QString(const QString& current)> update;
};
// Several keys rewritten in order under one lock and one replacement of the
// file, so that recording many figures costs one write. Edits with a null
// section or key are skipped. A key the batch adds goes after the last key
// its section keeps.
bool editIni(const QList<IniEdit>& edits, const QString& path);

// Whether a write to the file could be made now, changing nothing: the same
// lock and checks as a write (a regular file that the user lets be written
// and that can be read, in a directory that can be written; a missing file
// counts). A failure is reported as a failed write is, so that a caller can
// say at once that what it is about to record will not be kept.
bool checkIniWritable(const QString& path);

// Collects every failed write made while it lives, in place of the notice,
// for a caller that reports failures itself (the command line). The one
// installed before it comes back when it goes.
class IniFailureLog {
public:
    IniFailureLog();
    ~IniFailureLog();
    IniFailureLog(const IniFailureLog&) = delete;
    IniFailureLog& operator=(const IniFailureLog&) = delete;

    void add(const IniFailure& failure) { m_failures.append(failure); }
    bool isEmpty() const { return m_failures.isEmpty(); }
    const QList<IniFailure>& failures() const { return m_failures; }
    // The failures' messages, each once, in the order they first came.
    QStringList messages() const;

private:
    QList<IniFailure> m_failures;
    IniFailureLog* m_previous;
};
