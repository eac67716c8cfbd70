#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The per-site memory of the keyword tab: one section of config.ini per site,
// named by its site key, holding the keyword history, the page range, the
// results per page and the chosen engines.
namespace keyword {

constexpr int EngineCount = 7;

namespace keys {
inline const QString pageread = QStringLiteral("pageread");
inline const QString pagefrom = QStringLiteral("pagefrom");
inline const QString pageto = QStringLiteral("pageto");
inline const QString enginee = QStringLiteral("enginee");
inline const QString keywords = QStringLiteral("keywords");
} // namespace keys

// The section name of an address and the text looked for in result pages:
// control characters dropped (addresses::withoutControls), blanks trimmed,
// lower case, every "http://" removed, one trailing "/"
// dropped. Patterns built from it are not escaped.
QString siteKey(const QString& address);

// Ticks of the seven engine boxes, index 0 (Baidu) to 6 (Bing).
using EngineTicks = std::array<bool, EngineCount>;

// "0246" for Baidu, Yahoo, Soso and Bing.
QString engineDigits(const EngineTicks& ticks);
// The engines a stored digit string names; characters that name no engine
// are skipped.
EngineTicks enginesOf(const QString& digits);

// A site's stored settings as the tab shows them; an empty text means the key
// was missing or empty.
struct StoredSettings {
    QString perPage;
    QString firstPage;
    QString lastPage;
    QString engines; // trimmed
    QString keywords;
};
StoredSettings loadSettings(const QString& configPath, const QString& siteKey);

// The keyword list of a stored history: the pieces between commas, empty
// pieces included; an empty history gives an empty list.
QStringList keywordList(const QString& history);

void saveKeywordPaging(const QString& configPath, const QString& siteKey, const QString& perPage,
                       const QString& firstPage, const QString& lastPage);
void saveKeywordEngines(const QString& configPath, const QString& siteKey,
                        const EngineTicks& ticks);
// Appends the keyword to the site's history unless one of its pieces already
// equals it exactly (case counts).
void saveKeywordHistory(const QString& configPath, const QString& siteKey, const QString& keyword);

} // namespace keyword
