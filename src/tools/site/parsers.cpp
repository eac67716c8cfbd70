/*
 * Reads site-query figures out of answer pages using rules taken from the service definitions.
 * SiteRules prepares, for each site slot, the decoding, the count rule with its compiled patterns,
 * and the rank removals, patterns and notices. A count is read by cleaning the body (removals,
 * then the optional Youdao rewrite) and trying the patterns in order. A rank is read the same way
 * with its own removals and patterns. When no pattern matches, a notice text found in the page
 * gives a no-result outcome with value "0". Free functions wrap the built-in rules and read the
 * Baidu snapshot date. They also turn counts written with Chinese units into numbers and write
 * numbers out without exponents.
 */
#include "site/parsers.h"

#include "services/definitions.h"
#include "site/history.h"
#include "text/pattern.h"
#include "text/patternscan.h"
#include "text/replace.h"
#include "text/search.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace site {

namespace {

const QString YiUnit = QStringLiteral("亿");
const QString WanUnit = QStringLiteral("万");

// A count rule kept together with its patterns compiled, in the same order as rule.patterns.
struct CompiledRule {
    CountRule rule;
    std::vector<PatternScan> patterns;
};

CompiledRule compiled(const CountRule& rule) {
    CompiledRule c{rule, {}};
    c.patterns.reserve(size_t(rule.patterns.size()));
    for (const QString& p : rule.patterns)
        c.patterns.emplace_back(p);
    return c;
}

} // namespace

// One slot's rules, compiled.
struct SiteRules::Slot {
    // UTF-8 is the decoding whenever the slot has no definition.
    Decoding decoding = Decoding::Utf8;
    std::optional<CompiledRule> count;
    // The rank: removed from the body (single characters all taken out in
    // one pass), patterns, notices.
    QStringList rankRemovals;
    // Left empty when any removal is longer than one character; rankBody then removes the strings
    // one by one.
    QString rankChars; // the removals when every one is a single character
    std::vector<PatternScan> rankPatterns;
    QStringList rankNotices;
};

// Every slot of the slot table gets a Slot, even when its definition is missing. Such a Slot keeps
// the defaults: UTF-8, no count rule and no rank rules. Only slots that have a count key get a
// count rule.
SiteRules::SiteRules(const services::Definitions& definitions) {
    for (const SiteSlot& entry : slotTable()) {
        auto s = std::make_unique<Slot>();
        if (const services::Definition* d = definitions.find(QString::fromLatin1(entry.name))) {
            s->decoding = decodingNamed(d->text(QStringLiteral("decoding")));
            if (entry.countKey) {
                CountRule r;
                r.slot = entry.slot;
                r.removals = d->list(QStringLiteral("removals"));
                r.youdaoCleanup = d->text(QStringLiteral("cleanup")) == QLatin1String("youdao");
                r.patterns = d->list(QStringLiteral("patterns"));
                r.chineseCount = d->text(QStringLiteral("countForm")) == QLatin1String("chinese");
                r.notices = d->list(QStringLiteral("notices"));
                s->count = compiled(r);
            }
            s->rankRemovals = d->list(QStringLiteral("rankRemovals"));
            // Example: removals {",", " "} give rankChars ", ", while {",", "&nbsp;"} leave it
            // empty.
            bool chars = true;
            for (const QString& r : std::as_const(s->rankRemovals)) {
                chars = chars && r.size() == 1;
                s->rankChars += r;
            }
            if (!chars) s->rankChars.clear();
            for (const QString& p : d->list(QStringLiteral("rankPatterns")))
                s->rankPatterns.emplace_back(p);
            s->rankNotices = d->list(QStringLiteral("rankNotices"));
        }
        // The array position is the slot number less FirstSiteSlot, the same mapping slot() uses.
        m_slots[size_t(entry.slot - FirstSiteSlot)] = std::move(s);
    }
}

SiteRules::~SiteRules() = default;

const SiteRules& SiteRules::of(const services::Definitions& definitions) {
    return definitions.derived<SiteRules>();
}

const SiteRules& SiteRules::builtIn() {
    // The built-in definitions live as long as the program.
    return of(*services::Definitions::builtIn());
}

const SiteRules::Slot* SiteRules::slot(int slot) const {
    // Slots outside the site range give null. Callers then fall back to UTF-8, no count rule or an
    // empty result.
    if (slot < FirstSiteSlot || slot > LastSiteSlot) return nullptr;
    return m_slots[size_t(slot - FirstSiteSlot)].get();
}

Decoding SiteRules::decoding(int slot) const {
    const Slot* s = this->slot(slot);
    return s ? s->decoding : Decoding::Utf8;
}

const CountRule* SiteRules::countRule(int slot) const {
    const Slot* s = this->slot(slot);
    // Null both for an unknown slot and for a slot without a count key or definition.
    return s && s->count ? &s->count->rule : nullptr;
}

namespace {

// The scan stops at the first notice found in the body.
bool containsAny(const QString& body, const QStringList& notices) {
    for (const QString& n : notices)
        if (text::indexOf(body, n) >= 0) return true;
    return false;
}

// "共约" -> "共", then every "共" -> "共约", in one pass: each "共" ends up
// followed by one "约", which takes the place of a "约" that followed it.
QString youdaoForm(const QString& body) {
    const QStringView all(body);
    qsizetype at = all.indexOf(u'共');
    if (at < 0) return body;
    QString out;
    // Leaves room for up to 64 inserted characters before the string must grow.
    out.reserve(body.size() + 64);
    qsizetype copied = 0;
    // Example: "共约5条" copies "共", adds "约", skips the old "约" and then copies "5条", giving "共约5条";
    // "共5条" gives "共约5条" as well.
    while (at >= 0) {
        out.append(all.mid(copied, at + 1 - copied));
        out.append(u'约');
        copied = at + 1;
        if (copied < all.size() && all[copied] == u'约') ++copied;
        at = all.indexOf(u'共', copied);
    }
    out.append(all.mid(copied));
    return out;
}

CountResult countFromCleaned(const CompiledRule& c, const QString& body) {
    CountResult r;
    // Patterns are tried in order, and the first one with an accepted match decides. Within that
    // pattern, the capture of the last accepted match is kept.
    for (const PatternScan& p : c.patterns) {
        bool set = false;
        QString cell;
        p.forEachMatch(body, [&](const QRegularExpressionMatch& m) {
            const QString sub = m.captured(1);
            if (c.rule.chineseCount) {
                // In the Chinese form, "1亿2000万" is read as 120000000 and written back out
                // plainly.
                const double v = chineseCountValue(sub);
                // A count too large for a number leaves the cell as it was.
                if (!std::isfinite(v)) return;
                cell = formatCount(v);
            } else {
                cell = sub;
            }
            // set is raised only once a cell has been taken. A pattern whose matches were all too
            // large therefore falls through to the next pattern.
            set = true;
        });
        if (set) {
            r.outcome = Outcome::Found;
            r.value = cell;
            return r;
        }
    }
    // Notices are checked only when no pattern matched. Without a notice, the result stays
    // default-constructed.
    if (containsAny(body, c.rule.notices)) {
        r.outcome = Outcome::NoResult;
        r.value = QStringLiteral("0");
    }
    return r;
}

} // namespace

const CountRule* countRule(int slot) {
    return SiteRules::builtIn().countRule(slot);
}

QString cleanBody(const CountRule& rule, QString body) {
    // Removals are taken out first, so the Youdao rewrite sees the body without them.
    text::removeAllInPlace(body, rule.removals);
    // Both "共约 N 条结果" and "共 N 条结果" end up in the first form.
    return rule.youdaoCleanup ? youdaoForm(body) : body;
}

CountResult parseCount(const CountRule& rule, const QString& body, QString* cleaned) {
    // Copies the body and uses the overload that takes it by value.
    return parseCount(rule, QString(body), cleaned);
}

CountResult parseCount(const CountRule& rule, QString&& body, QString* cleaned) {
    // A rule of the built-in rules has its patterns compiled already.
    if (&rule == countRule(rule.slot))
        return SiteRules::builtIn().parseCount(rule.slot, std::move(body), cleaned);
    const QString b = cleanBody(rule, std::move(body));
    if (cleaned) *cleaned = b;
    return countFromCleaned(compiled(rule), b);
}

CountResult parseCount(int slot, const QString& body, QString* cleaned) {
    return SiteRules::builtIn().parseCount(slot, QString(body), cleaned);
}

CountResult SiteRules::parseCount(int slot, QString&& body, QString* cleaned) const {
    const Slot* s = this->slot(slot);
    if (!s || !s->count) {
        // Without a count rule, the body is handed back uncleaned.
        if (cleaned) *cleaned = std::move(body);
        return {};
    }
    const QString b = cleanBody(s->count->rule, std::move(body));
    if (cleaned) *cleaned = b;
    return countFromCleaned(*s->count, b);
}

namespace {

// A rank page with the slot's removals taken out.
QString rankBody(const SiteRules::Slot& s, const QString& body) {
    // Single-character removals are all taken out in one pass when possible; otherwise each string
    // is removed in turn.
    return s.rankChars.isEmpty() ? text::removeAll(body, s.rankRemovals)
                                 : text::removeChars(body, s.rankChars);
}

} // namespace

CountResult SiteRules::parseRank(int slot, const QString& body) const {
    CountResult r;
    const Slot* s = this->slot(slot);
    if (!s) return r;
    const QString b = rankBody(*s, body);
    // As with counts, the first pattern that matches decides, and the last of its matches gives
    // the value.
    for (const PatternScan& p : s->rankPatterns) {
        bool found = false;
        QString last;
        p.forEachMatch(b, [&](const QRegularExpressionMatch& m) {
            found = true;
            last = m.captured(1);
        });
        if (found) {
            r.outcome = Outcome::Found;
            r.value = last;
            return r;
        }
    }
    if (containsAny(b, s->rankNotices)) {
        r.outcome = Outcome::NoResult;
        r.value = QStringLiteral("0");
    }
    return r;
}

SogouRank SiteRules::parseSogouRank(int slot, const QString& body) const {
    SogouRank r;
    const Slot* s = this->slot(slot);
    if (!s) return r;
    const QString b = rankBody(*s, body);
    for (const PatternScan& p : s->rankPatterns) {
        bool found = false;
        p.forEachMatch(b, [&](const QRegularExpressionMatch& m) {
            const QString sub = m.captured(1);
            found = true;
            r.caption = sub;
            // Example: "12/100" sets the caption to "12/100", barValue to 12 and historyValue to
            // "12". A capture without "/" leaves barValue unchanged, and historyValue becomes the
            // whole text.
            const QStringList parts = sub.split(u'/');
            if (parts.size() >= 2) {
                // The bar takes a 16-bit whole number; a larger rank leaves it as it was.
                bool ok = false;
                const int v = parts.first().toInt(&ok);
                if (ok && v <= 32767) r.barValue = v;
            }
            r.historyValue = parts.first();
        });
        if (found) {
            r.outcome = Outcome::Found;
            return r;
        }
    }
    if (containsAny(b, s->rankNotices)) {
        r.outcome = Outcome::NoResult;
        r.caption = QStringLiteral("0");
        r.historyValue = QStringLiteral("0");
    }
    return r;
}

CountResult parseAlexa(const QString& body) {
    return SiteRules::builtIn().parseRank(1, body);
}

CountResult parseChinaRank(const QString& body) {
    return SiteRules::builtIn().parseRank(3, body);
}

SogouRank parseSogouRank(const QString& body) {
    return SiteRules::builtIn().parseSogouRank(2, body);
}

QString Snapshot::tipText() const {
    // The verdict, then CR LF, then the snapshot date after its label.
    return verdict + QStringLiteral("\r\n快照日期：") + date;
}

Snapshot baiduSnapshot(const QString& cleanedBody, const QString& searchUrl) {
    Snapshot s;
    // The address goes into the pattern as it stands; an address that makes no
    // valid pattern finds nothing.
    const Pattern pattern(searchUrl.toLower() + QStringLiteral("/\\s*([0-9]+-[0-9]+-[0-9]+)"));
    if (!pattern.isValid()) return s;
    // The expression would check the whole body on its first search and find
    // nothing in one that is not well-formed UTF-16; that check is made once.
    if (text::firstInvalidUtf16(cleanedBody) >= 0) return s;
    // The last match decides; only its date is copied out.
    QRegularExpressionMatch last;
    // The subject check is skipped because the body was checked once above.
    auto it = pattern.regex().globalMatch(cleanedBody, 0, QRegularExpression::NormalMatch,
                                          QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch()) return s;
    const qsizetype offset = last.capturedStart(0);
    s.date = last.captured(1);
    s.found = true;
    // The link text has no case: a plain search, without copying what stands before.
    const bool earlier = text::indexOf(QStringView(cleanedBody).left(offset), u"百度快照") >= 0;
    // A "百度快照" link before the last match means another result comes first.
    s.verdict = earlier ? QStringLiteral("首页不在第一位") : QStringLiteral("首页在第一位");
    return s;
}

double chineseCountValue(const QString& text) {
    // Example: "3亿5000万12" gives 3×100000000 + 5000×10000 + 12 = 350000012. Text with neither unit
    // is simply its leading number.
    if (!text.contains(YiUnit) && !text.contains(WanUnit)) return leadingNumber(text);
    double total = 0;
    QString rest = text;
    qsizetype at = rest.indexOf(YiUnit);
    if (at >= 0) {
        total += leadingNumber(rest.left(at)) * 100000000.0;
        rest = rest.mid(at + YiUnit.size());
    }
    at = rest.indexOf(WanUnit);
    if (at >= 0) {
        total += leadingNumber(rest.left(at)) * 10000.0;
        rest = rest.mid(at + WanUnit.size());
    }
    // Whatever follows the last unit is added as it stands.
    if (!rest.isEmpty()) total += leadingNumber(rest);
    return total;
}

QString formatCount(double value) {
    // Infinity and NaN are written the way QString::number writes them.
    if (!std::isfinite(value)) return QString::number(value);
    // This also turns -0.0 into "0".
    if (value == 0) return QStringLiteral("0");
    // Fifteen significant digits in scientific form, then written out plainly.
    char buf[64];
    // Precision 14 in scientific form gives 15 significant digits. For example, 123456789 becomes
    // "1.23456789000000e+08".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const size_t e = sci.find('e');
    std::string mant = sci.substr(0, e);
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string sign;
    if (!mant.empty() && mant.front() == '-') {
        sign = "-";
        mant.erase(0, 1);
    }
    std::string digits;
    for (char ch : mant)
        if (ch != '.') digits.push_back(ch);
    // Trailing zeros are dropped but at least one digit is kept. "123456789000000" becomes
    // "123456789", and with point 9 the result is "123456789".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int point = exponent + 1; // digits before the decimal point
    std::string out;
    // Example: 0.05 gives digits "5" with point -1, so the result is "0." + "0" + "5" = "0.05".
    // 1.5e20 gives digits "15" with point 21, so 19 zeros are appended.
    if (point <= 0) {
        out = "0." + std::string(size_t(-point), '0') + digits;
    } else if (size_t(point) >= digits.size()) {
        out = digits + std::string(size_t(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    }
    return QString::fromLatin1(sign + out);
}

} // namespace site
