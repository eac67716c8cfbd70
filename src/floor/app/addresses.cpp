/*
 * Reads and writes the frequent-address list and the default address in the "common" section
 * through readIni and writeIni, and lists and deletes the per-site sections of the same file.
 * frequent splits the stored "|"-joined text and saveFrequent joins it back. typedAddress cleans
 * typed text through withoutControls. siteSections reads header lines straight from the
 * GBK-decoded file, and cleanupCandidates checks them against the raw stored list text.
 */
#include "app/addresses.h"

#include "app/ini.h"
#include "text/gbk.h"
#include "text/spaces.h"

#include <QFile>
#include <QRegularExpression>

namespace addresses {

namespace {
const QString Section = QStringLiteral("common");
const QString UrlsKey = QStringLiteral("urls");
// Key names are matched without regard to case; a new key is written with
// this spelling.
const QString DefaultKey = QStringLiteral("defUrl");
const QString Scheme = QStringLiteral("http://");
} // namespace

QString storedList(const QString& configPath) {
    return readIni(Section, UrlsKey, configPath);
}

QStringList frequent(const QString& configPath) {
    const QString u = storedList(configPath);
    // Checked first because splitting an empty text yields one empty entry, which would list a
    // blank address.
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

QString withoutControls(const QString& text) {
    QString out = text;
    out.removeIf([](QChar c) {
        const QChar::Category k = c.category();
        return k == QChar::Other_Control || k == QChar::Separator_Line ||
               k == QChar::Separator_Paragraph;
    });
    return out;
}

QString typedAddress(const QString& text) {
    const QString a = text::trimSpaces(withoutControls(text));
    return a.startsWith(Scheme, Qt::CaseInsensitive) ? a.mid(Scheme.size()) : a;
}

QStringList siteSections(const QString& configPath) {
    QFile f(configPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    for (const QString& line : gbk::decode(f.readAll()).split(lineBreak)) {
        // A header must fill the whole line, brackets included; the name is taken between them
        // without trimming, so "[ x ]" lists " x ".
        if (line.size() < 2 || !line.startsWith(u'[') || !line.endsWith(u']')) continue;
        // The program's own sections are no sites.
        static const QStringList own{QStringLiteral("[common]"), QStringLiteral("[pacing]"),
                                     QStringLiteral("[proxy]")};
        if (own.contains(line, Qt::CaseInsensitive)) continue;
        out.append(line.mid(1, line.size() - 2));
    }
    return out;
}

QStringList cleanupCandidates(const QString& configPath) {
    const QString urls = storedList(configPath);
    QStringList out;
    for (const QString& name : siteSections(configPath))
        if (!urls.contains(name)) out.append(name);
    return out;
}

// A null key makes writeIni drop the section with every copy of it, not a single key.
void removeSite(const QString& section, const QString& configPath) {
    // The settings file matches section names with the blanks around them
    // trimmed, so a header "[ name ]" names the section "name".
    writeIni(text::trimSpaces(section), QString(), QString(), configPath);
}

} // namespace addresses
