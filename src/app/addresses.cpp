/*
 * Keeps the frequent-address list and the default address as two fixed keys of one section, read
 * and written through readIni and writeIni at the configPath each caller passes; the list is
 * stored as a single value joined by '|'.
 */
#include "app/addresses.h"

#include "app/ini.h"

namespace addresses {

namespace {
const QString Section = QStringLiteral("common");
const QString UrlsKey = QStringLiteral("urls");
const QString DefaultKey = QStringLiteral("defurl");
} // namespace

QStringList frequent(const QString& configPath) {
    const QString u = readIni(Section, UrlsKey, configPath);
    // An empty stored value gives an empty list, not a list holding one empty address.
    if (u.isEmpty()) return {};
    return u.split(u'|');
}

QString defaultAddress(const QString& configPath) {
    return readIni(Section, DefaultKey, configPath);
}

void saveFrequent(const QStringList& list, const QString& configPath) {
    writeIni(Section, UrlsKey, list.join(u'|'), configPath);
}

void saveDefault(const QString& address, const QString& configPath) {
    writeIni(Section, DefaultKey, address, configPath);
}

} // namespace addresses
