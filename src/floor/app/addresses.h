#pragma once

#include <QString>
#include <QStringList>

// The frequent-address list and the default address, kept in section
// "common" of config.ini as "urls" (joined by "|") and "defUrl"; and the
// sites the program has kept a section for.
namespace addresses {

// The stored "urls" value as it stands; empty when none is stored.
QString storedList(const QString& configPath);
// The stored list, in order; empty when none is stored.
QStringList frequent(const QString& configPath);
// The stored default address, or the empty text.
QString defaultAddress(const QString& configPath);
// Replaces the stored list.
void saveFrequent(const QStringList& list, const QString& configPath);
void saveDefault(const QString& address, const QString& configPath);

// An address without control characters (line breaks, tabs and the like)
// or Unicode line and paragraph separators. No address holds them, and a
// site's section in config.ini is named by its address: every form of an
// address made from the address box or the command line (typedAddress, the
// site query's normalizeAddress, the keyword tab's siteKey) starts here, so
// the name written and the name looked for are the same.
QString withoutControls(const QString& text);

// An address as the user typed it, as it is listed: control characters
// dropped, spaces trimmed, a leading "http://" (any case) dropped.
QString typedAddress(const QString& text);

// The names of the site sections of config.ini (every section but the
// program's own, "common" and "pacing"),
// in file order, read from the header lines as they stand: a line that
// starts with "[" and ends with "]". Empty when there is no file.
QStringList siteSections(const QString& configPath);

// The site sections whose history may go: those whose name does not occur
// anywhere in the stored frequent list (a plain, case-sensitive search).
QStringList cleanupCandidates(const QString& configPath);
// Deletes a site's section, with everything it held.
void removeSite(const QString& section, const QString& configPath);

} // namespace addresses
