#pragma once

#include <QString>
#include <QStringList>

// The frequent-address list and the default address, kept in section
// "common" of config.ini as "urls" (joined by "|") and "defurl".
namespace addresses {

// The stored list, in order; empty when none is stored.
QStringList frequent(const QString& configPath);
// The stored default address, or the empty text.
QString defaultAddress(const QString& configPath);
// Replaces the stored list.
void saveFrequent(const QStringList& list, const QString& configPath);
void saveDefault(const QString& address, const QString& configPath);

} // namespace addresses
