#pragma once

#include "services/figures.h"

#include "services/slottable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace services {
class Definitions;
}

// Reading the figures out of the sixteen answers of a site query. Each
// function takes the decoded body of one slot and returns what its cells show;
// the panel applies that to the screen and records the history. The rules
// are the services' definitions; the functions without a SiteRules read as
// the built-in file says.
namespace site {

enum class Outcome {
    Found,    // a figure was read; value holds it
    NoResult, // the service said it has nothing; value is "0"
    NotFound, // neither; value is "NA" and nothing is recorded
};

struct CountResult {
    Outcome outcome = Outcome::NotFound;
    QString value = NotAvailable;
};

// The rules of one count: how its answer is cleaned and read. Which cell
// and history key the count fills is the slot table's. Every member has an
// initialiser, so a rule names only what it sets.
struct CountRule {
    int slot = 0;
    QStringList removals{};     // removed from the body, in this order
    bool youdaoCleanup = false; // "共约" -> "共", then every "共" -> "共约"
    QStringList patterns{};     // tried in order until one matches
    bool chineseCount = false;  // the cell is chineseCountValue(submatch)
    QStringList notices{};      // any of them present: the service has nothing
};

struct SogouRank;

// The reading rules of the sixteen slots as a definitions object gives them
// (the fields "decoding", "removals", "cleanup", "patterns", "countForm",
// "notices" and "rankRemovals", "rankPatterns", "rankNotices"), the patterns
// compiled once per definitions object. Immutable: readers on any thread
// share it.
class SiteRules {
public:
    explicit SiteRules(const services::Definitions& definitions);
    ~SiteRules();
    SiteRules(const SiteRules&) = delete;
    SiteRules& operator=(const SiteRules&) = delete;

    // The rules of a definitions object, made on first use and kept with it.
    static const SiteRules& of(const services::Definitions& definitions);
    // The rules of the built-in file.
    static const SiteRules& builtIn();

    Decoding decoding(int slot) const;
    // The count rule of a count slot (4 to 16, and 2 for the Sogou backlink
    // half); null for any other slot.
    const CountRule* countRule(int slot) const;
    // The count of slot's answer; nothing found for a slot without a count.
    CountResult parseCount(int slot, QString&& body, QString* cleaned = nullptr) const;
    // The rank of slot 1 or 3 (the last match of the first matching pattern).
    CountResult parseRank(int slot, const QString& body) const;
    // The Sogou rank "n/m" of slot 2.
    SogouRank parseSogouRank(int slot, const QString& body) const;

    struct Slot;

private:
    const Slot* slot(int slot) const;
    std::array<std::unique_ptr<Slot>, SiteSlotCount> m_slots;
};

// The rule of a count slot: 4 to 16, and 2 for the Sogou backlink half.
// Null for any other slot.
const CountRule* countRule(int slot);

// The body after a rule's clean-up; a body passed in whole is cleaned where
// it stands.
QString cleanBody(const CountRule& rule, QString body);

// The count procedure on a raw body: clean-up, patterns in order (the last
// match of the first matching pattern decides), then the no-result notices.
// cleaned, when given, receives the cleaned body.
CountResult parseCount(const CountRule& rule, const QString& body, QString* cleaned = nullptr);
CountResult parseCount(const CountRule& rule, QString&& body, QString* cleaned = nullptr);
CountResult parseCount(int slot, const QString& body, QString* cleaned = nullptr);

// Slot 1: the Alexa rank from the data endpoint's reply.
CountResult parseAlexa(const QString& body);
// Slot 3: the ChinaRank from the overview page.
CountResult parseChinaRank(const QString& body);

// Slot 2, first half: the Sogou rank "n/m".
struct SogouRank {
    Outcome outcome = Outcome::NotFound;
    QString caption = NotAvailable; // shown on the bar: "4/100", "0" or "NA"
    std::optional<int> barValue;    // fill of the bar, when the rank gave one
    QString historyValue;           // the rank number alone ("4"), what is recorded
};
SogouRank parseSogouRank(const QString& body);

// Slot 4: the Baidu snapshot of the site's own entry in the cleaned body.
struct Snapshot {
    bool found = false;
    QString date;    // "2010-1-15"
    QString verdict; // "首页在第一位" / "首页不在第一位"
    // Balloon text: verdict, CR LF, "快照日期：", date.
    QString tipText() const;
};
Snapshot baiduSnapshot(const QString& cleanedBody, const QString& searchUrl);

// Balloon of the Baidu count box before anything is known.
inline const QString SnapshotTitle = QStringLiteral("百度快照");
inline const QString SnapshotNone = QStringLiteral("\r\n没有发现快照");

// A count written with the Chinese units 亿 and 万 as a number: "3亿2000万"
// is 320000000, "12万3456" 123456, "1.5亿" 150000000; without units the
// leading number.
double chineseCountValue(const QString& text);

// Plain decimal text of a count: up to 15 significant digits, no exponent, no
// group separators.
QString formatCount(double value);

} // namespace site
