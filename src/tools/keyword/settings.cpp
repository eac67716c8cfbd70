/*
 * Keeps a site's keyword-tab settings in one config section named by its site key, and converts
 * between the engine ticks and the digit string stored for them. Loading reads five keys. Each
 * save function writes only its own keys, so paging, engines and history are saved independently.
 * The history is one comma-joined value that grows by appending.
 */
#include "keyword/settings.h"

#include "app/addresses.h"
#include "app/ini.h"
#include "text/spaces.h"

namespace keyword {

QString siteKey(const QString& address) {
    QString k = text::trimSpaces(addresses::withoutControls(address)).toLower();
    // Removes every occurrence, not only a leading one.
    k.remove(QStringLiteral("http://"));
    // Only one slash is dropped: "a.com//" becomes "a.com/".
    if (k.endsWith(u'/')) k.chop(1);
    return k;
}

QString engineDigits(const EngineTicks& ticks) {
    QString digits;
    for (int i = 0; i < EngineCount; ++i)
        if (ticks[size_t(i)]) digits += QChar(u'0' + i);
    return digits;
}

EngineTicks enginesOf(const QString& digits) {
    EngineTicks ticks{};
    for (QChar c : digits) {
        // A character below '0' gives a negative i and is skipped. A repeated digit just sets the
        // same tick again.
        const int i = c.unicode() - u'0';
        if (i >= 0 && i < EngineCount) ticks[size_t(i)] = true;
    }
    return ticks;
}

StoredSettings loadSettings(const QString& configPath, const QString& siteKey) {
    StoredSettings s;
    // A blank address names no section.
    if (siteKey.isEmpty()) return s;
    s.perPage = readIni(siteKey, keys::pageread, configPath);
    s.firstPage = readIni(siteKey, keys::pagefrom, configPath);
    s.lastPage = readIni(siteKey, keys::pageto, configPath);
    s.engines = text::trimSpaces(readIni(siteKey, keys::enginee, configPath));
    s.keywords = readIni(siteKey, keys::keywords, configPath);
    return s;
}

QStringList keywordList(const QString& history) {
    if (history.isEmpty()) return {};
    // Empty pieces stay: "a,,b" gives three entries, the middle one empty.
    return history.split(u',');
}

void saveKeywordPaging(const QString& configPath, const QString& siteKey, const QString& perPage,
                       const QString& firstPage, const QString& lastPage) {
    writeIni(siteKey, keys::pageread, perPage, configPath);
    writeIni(siteKey, keys::pagefrom, firstPage, configPath);
    writeIni(siteKey, keys::pageto, lastPage, configPath);
}

void saveKeywordEngines(const QString& configPath, const QString& siteKey,
                        const EngineTicks& ticks) {
    writeIni(siteKey, keys::enginee, engineDigits(ticks), configPath);
}

void saveKeywordHistory(const QString& configPath, const QString& siteKey, const QString& keyword) {
    const QString history = readIni(siteKey, keys::keywords, configPath);
    // A first keyword is written alone, so the stored history never starts with a comma.
    if (history.isEmpty()) {
        writeIni(siteKey, keys::keywords, keyword, configPath);
        return;
    }
    // Matching is exact and case-sensitive per piece, so "Foo" is appended even when "foo" is
    // present.
    if (keywordList(history).contains(keyword, Qt::CaseSensitive)) return;
    writeIni(siteKey, keys::keywords, history + u',' + keyword, configPath);
}

} // namespace keyword
