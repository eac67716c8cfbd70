#pragma once

#include <QList>
#include <QString>
#include <functional>

// config.ini with private-profile semantics: the file is GBK, section and key
// names are compared without regard to case, a missing key reads as the empty
// text. A null key (QString()) deletes the whole section, a null value deletes
// the key; an empty but non-null text is stored as an empty value. Lines the
// program does not own (comments, other sections) are kept on every write.
// Writes go to a sibling temporary file that replaces the file, under a lock
// file, so a crash or a second instance never leaves the file half-written;
// the temporary file of a writer killed midway is removed by the next write.
// A writer waits up to 5 s for others, trying every few milliseconds, and
// writers take their turns in the order they arrived.

// Longest value a read returns, in GBK bytes.
constexpr int IniReadCap = 10239;

QString readIni(const QString& section, const QString& key, const QString& path);
void writeIni(const QString& section, const QString& key, const QString& value,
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
// section or key are skipped.
void editIni(const QList<IniEdit>& edits, const QString& path);
