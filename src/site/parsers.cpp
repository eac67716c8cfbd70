#include "site/parsers.h"

#include "site/history.h"
#include "text/pattern.h"
#include "text/replace.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace site {

namespace {

const QString YiUnit = QStringLiteral("亿");
const QString WanUnit = QStringLiteral("万");

// The literal text every match of a dialect pattern begins with ("" when the
// pattern starts with a class, group or escape).
QString literalPrefix(const QString& dialect) {
    static const QString meta = QStringLiteral("\\[](){}.*+?|^$");
    QString out;
    for (QChar c : dialect) {
        if (meta.contains(c)) break;
        out += c;
    }
    // A quantifier after the last character makes that character optional.
    if (out.size() < dialect.size() && !out.isEmpty()) {
        const QChar next = dialect.at(out.size());
        if (next == u'*' || next == u'?' || next == u'{') out.chop(1);
    }
    return out;
}

bool caseless(QChar c) {
    return c.toLower() == c && c.toUpper() == c;
}

// The longest run of caseless characters in text ("" when there is none).
QString longestCaselessRun(const QString& text, qsizetype* at = nullptr) {
    QString best;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!caseless(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && caseless(text.at(j)))
            ++j;
        if (j - i > best.size()) {
            best = text.mid(i, j - i);
            if (at) *at = i;
        }
        i = j;
    }
    return best;
}

// The last run of plain characters that every match of a dialect pattern
// holds: outside classes, escapes and groups, not made optional by a
// quantifier. "" when the pattern has alternatives or optional groups.
QString requiredLiteral(const QString& dialect) {
    if (dialect.contains(u'|')) return {};
    for (const char* optional : {")*", ")?", "){"})
        if (dialect.contains(QLatin1String(optional))) return {};
    QString last, run;
    auto flush = [&] {
        if (!run.isEmpty()) last = run;
        run.clear();
    };
    for (qsizetype i = 0; i < dialect.size(); ++i) {
        const QChar c = dialect.at(i);
        if (c == u'\\') {
            flush();
            i += (i + 5 < dialect.size() && dialect.at(i + 1) == u'u') ? 5 : 1;
        } else if (c == u'[') {
            flush();
            while (++i < dialect.size() && dialect.at(i) != u']')
                if (dialect.at(i) == u'\\') ++i;
        } else if (c == u'*' || c == u'?' || c == u'{') {
            // The character before is optional.
            run.chop(1);
            flush();
            if (c == u'{')
                while (i < dialect.size() && dialect.at(i) != u'}')
                    ++i;
        } else if (QStringLiteral("+().^$}]").contains(c)) {
            flush();
        } else {
            run += c;
        }
    }
    flush();
    return last;
}

// The position of the first occurrence of needle at or after from, found by
// scanning for its first character (which the library does far faster than a
// whole-text search); -1 when there is none.
qsizetype findText(const QString& text, const QString& needle, qsizetype from) {
    const QChar first = needle.front();
    const QStringView rest = QStringView(needle).mid(1);
    qsizetype pos = text.indexOf(first, from);
    while (pos >= 0) {
        if (pos + needle.size() <= text.size() &&
            QStringView(text).mid(pos + 1, rest.size()) == rest)
            return pos;
        pos = text.indexOf(first, pos + 1);
    }
    return -1;
}

// A pattern with the literal its matches start with. Matching starts at the
// first place that literal occurs, and a body without it is not searched at
// all: the same matches, found without running the expression over the whole
// body. The literal is looked for by its longest run of characters that have
// no case, so the search itself can be exact.
struct Scan {
    explicit Scan(const QString& dialect)
        : pattern(dialect), prefix(literalPrefix(dialect)),
          anchor(longestCaselessRun(prefix, &anchorAt)),
          required(longestCaselessRun(requiredLiteral(dialect))) {}

    QRegularExpressionMatchIterator matches(const QString& subject) const {
        if (anchor.isEmpty()) return pattern.regex().globalMatch(subject);
        qsizetype pos = findText(subject, anchor, anchorAt);
        while (pos >= 0) {
            const qsizetype start = pos - anchorAt;
            if (QStringView(subject)
                    .mid(start, prefix.size())
                    .compare(prefix, Qt::CaseInsensitive) == 0) {
                // A body that lacks what every match holds is not searched:
                // near-matches would each run the expression to the line's end.
                if (!required.isEmpty() && findText(subject, required, start) < 0) break;
                return pattern.regex().globalMatch(subject, start);
            }
            pos = findText(subject, anchor, pos + 1);
        }
        return pattern.regex().globalMatch(QString());
    }

    Pattern pattern;
    QString prefix;
    qsizetype anchorAt = 0;
    QString anchor;
    QString required; // caseless characters every match holds
};

// Every occurrence of any character of chars taken out; the text itself
// (no copy) when none occurs.
QString removeChars(const QString& text, const QString& chars) {
    qsizetype first = -1;
    for (QChar c : chars) {
        const qsizetype at = text.indexOf(c);
        if (at >= 0 && (first < 0 || at < first)) first = at;
    }
    if (first < 0) return text;
    QString out(text.size(), Qt::Uninitialized);
    const QChar* src = text.constData();
    QChar* dst = out.data();
    std::copy(src, src + first, dst);
    qsizetype n = first;
    const qsizetype size = text.size();
    if (chars.size() <= 3) {
        // The usual case, one to three characters, without a lookup per character.
        const char16_t c0 = chars.at(0).unicode();
        const char16_t c1 = chars.size() > 1 ? chars.at(1).unicode() : c0;
        const char16_t c2 = chars.size() > 2 ? chars.at(2).unicode() : c0;
        const char16_t* in = reinterpret_cast<const char16_t*>(src);
        char16_t* outp = reinterpret_cast<char16_t*>(dst);
        qsizetype i = first;
#ifdef __SSE2__
        // Eight characters at a time: a block holding none of them is copied
        // whole, the others character by character.
        const __m128i v0 = _mm_set1_epi16(short(c0)), v1 = _mm_set1_epi16(short(c1)),
                      v2 = _mm_set1_epi16(short(c2));
        for (; i + 8 <= size; i += 8) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, v0), _mm_cmpeq_epi16(w, v1)),
                             _mm_cmpeq_epi16(w, v2));
            if (_mm_movemask_epi8(hit) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(outp + n), w);
                n += 8;
                continue;
            }
            for (qsizetype k = i; k < i + 8; ++k) {
                const char16_t ch = in[k];
                outp[n] = ch;
                n += (ch != c0) & (ch != c1) & (ch != c2);
            }
        }
#endif
        for (; i < size; ++i) {
            const char16_t ch = in[i];
            outp[n] = ch;
            n += (ch != c0) & (ch != c1) & (ch != c2);
        }
    } else {
        for (qsizetype i = first; i < size; ++i)
            if (!chars.contains(src[i])) dst[n++] = src[i];
    }
    out.truncate(n);
    return out;
}

struct CompiledRule {
    CountRule rule;
    std::vector<Scan> patterns;
};

std::vector<CompiledRule> buildRules() {
    const QString baiduPattern = QStringLiteral("找到相关[\\u4e00-\\u9fa5]+([0-9]+)");
    const QStringList googleRemovals{QStringLiteral("<b>"), QStringLiteral("</b>"),
                                     QStringLiteral("."), QStringLiteral(","), QStringLiteral(" ")};
    const QStringList yahooRemovals{QStringLiteral("<strong>"), QStringLiteral("</strong>")};
    const QStringList yahooNotices{QStringLiteral("没有搜索到结果。"),
                                   QStringLiteral("网址输入不正确")};
    const QString sogouPattern =
        QStringLiteral("找[\\u4e00-\\u9fa5] ([0-9]+) .*个[\\u4e00-\\u9fa5]+");
    const QString sosoPattern =
        QStringLiteral("搜索到[\\u4e00-\\u9fa5]([0-9]+)项[\\u4e00-\\u9fa5]+");
    const QString youdaoPattern = QStringLiteral("共约(.*)条结果");
    const QString bingPattern = QStringLiteral("共 ([0-9]+) 条结果");
    const QStringList comma{QStringLiteral(",")};

    const QString nothingFoundFor = QStringLiteral("抱歉，没有找到与");
    const QStringList googleNotices{QStringLiteral("请检查输入字词有无错误")};
    const QStringList sosoNotices{QStringLiteral("抱歉，找不到与")};
    const QStringList bingNotices{QStringLiteral("找不到包含")};

    const std::vector<CountRule> rules{
        {.slot = 2,
         .removals = comma,
         .patterns = {sogouPattern},
         .notices = {QStringLiteral("未收录？")}},
        {.slot = 4, .removals = comma, .patterns = {baiduPattern}, .notices = {nothingFoundFor}},
        {.slot = 5, .removals = comma, .patterns = {baiduPattern}, .notices = {nothingFoundFor}},
        {.slot = 6,
         .removals = googleRemovals,
         .patterns = {QStringLiteral("获得[\\u4e00-\\u9fa5]+([0-9]+)[\\u4e00-\\u9fa5]+"),
                      QStringLiteral("来自\\w*的第[0-9]-[0-9]+个结果，共有([0-9]+)个"),
                      QStringLiteral("找到约\\s*([0-9]+)\\s*条结果")},
         .notices = googleNotices},
        {.slot = 7,
         .removals = googleRemovals,
         .patterns = {QStringLiteral("有([0-9]+)条链[\\u4e00-\\u9fa5]+"),
                      QStringLiteral("获得约([0-9]+)条[\\u4e00-\\u9fa5]+")},
         .notices = googleNotices},
        {.slot = 8,
         .removals = yahooRemovals,
         .patterns = {QStringLiteral("被收录的网页： 共 ([0-9]+) 条")},
         .notices = yahooNotices},
        {.slot = 9,
         .removals = yahooRemovals,
         .patterns = {QStringLiteral("链向该地址的网页： 共 ([0-9]+) 条")},
         .notices = yahooNotices},
        {.slot = 10,
         .removals = comma,
         .patterns = {sogouPattern},
         .notices = {QStringLiteral("没有找到“")}},
        {.slot = 11, .removals = comma, .patterns = {sosoPattern}, .notices = sosoNotices},
        {.slot = 12, .removals = comma, .patterns = {sosoPattern}, .notices = sosoNotices},
        {.slot = 13,
         .youdaoCleanup = true,
         .patterns = {youdaoPattern},
         .chineseCount = true,
         .notices = {nothingFoundFor}},
        {.slot = 14,
         .youdaoCleanup = true,
         .patterns = {youdaoPattern},
         .chineseCount = true,
         .notices = {QStringLiteral("抱歉，没有找到链接到")}},
        {.slot = 15, .removals = comma, .patterns = {bingPattern}, .notices = bingNotices},
        {.slot = 16, .removals = comma, .patterns = {bingPattern}, .notices = bingNotices},
    };
    std::vector<CompiledRule> out;
    for (const CountRule& r : rules) {
        CompiledRule c{r, {}};
        for (const QString& p : r.patterns)
            c.patterns.emplace_back(p);
        out.push_back(std::move(c));
    }
    return out;
}

const std::vector<CompiledRule>& compiledRules() {
    static const std::vector<CompiledRule> rules = buildRules();
    return rules;
}

const CompiledRule* compiledRule(int slot) {
    for (const CompiledRule& c : compiledRules())
        if (c.rule.slot == slot) return &c;
    return nullptr;
}

// Group 1 of the last match, or a null text when there is none.
QString lastCapture(const Scan& pattern, const QString& subject) {
    QString last;
    auto it = pattern.matches(subject);
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

bool containsAny(const QString& body, const QStringList& notices) {
    for (const QString& n : notices)
        if (body.contains(n, Qt::CaseSensitive)) return true;
    return false;
}

CountResult countFromCleaned(const CompiledRule& c, const QString& body) {
    CountResult r;
    for (const Scan& p : c.patterns) {
        bool set = false;
        QString cell;
        auto it = p.matches(body);
        while (it.hasNext()) {
            const QString sub = it.next().captured(1);
            if (c.rule.chineseCount) {
                const double v = chineseCountValue(sub);
                // A count too large for a number leaves the cell as it was.
                if (!std::isfinite(v)) continue;
                cell = formatCount(v);
            } else {
                cell = sub;
            }
            set = true;
        }
        if (set) {
            r.outcome = Outcome::Found;
            r.value = cell;
            return r;
        }
    }
    if (containsAny(body, c.rule.notices)) {
        r.outcome = Outcome::NoResult;
        r.value = QStringLiteral("0");
    }
    return r;
}

CountResult rankFrom(const QString& body, const Scan& pattern) {
    const QString b = removeChars(body, QStringLiteral("\""));
    CountResult r;
    const QString last = lastCapture(pattern, b);
    if (!last.isNull()) {
        r.outcome = Outcome::Found;
        r.value = last;
    }
    return r;
}

} // namespace

const CountRule* countRule(int slot) {
    const CompiledRule* c = compiledRule(slot);
    return c ? &c->rule : nullptr;
}

QString cleanBody(const CountRule& rule, const QString& body) {
    QString b = body;
    // Runs of one-character removals go in one pass: taking a character out
    // cannot make another single character appear, so the result is the same
    // as removing them one after the other.
    QString singles;
    auto flush = [&] {
        if (!singles.isEmpty()) b = removeChars(b, singles);
        singles.clear();
    };
    for (const QString& r : rule.removals) {
        if (r.size() == 1) {
            singles += r;
            continue;
        }
        flush();
        b = text::replaceText(b, r, QString());
    }
    flush();
    if (rule.youdaoCleanup) {
        // Both "共约 N 条结果" and "共 N 条结果" end up in the first form.
        b = text::replaceText(b, QStringLiteral("共约"), QStringLiteral("共"));
        b = text::replaceText(b, QStringLiteral("共"), QStringLiteral("共约"));
    }
    return b;
}

CountResult parseCount(const CountRule& rule, const QString& body, QString* cleaned) {
    const CompiledRule* c = compiledRule(rule.slot);
    const QString b = cleanBody(rule, body);
    if (cleaned) *cleaned = b;
    if (c && &c->rule == &rule) return countFromCleaned(*c, b);
    CompiledRule own{rule, {}};
    for (const QString& p : rule.patterns)
        own.patterns.emplace_back(p);
    return countFromCleaned(own, b);
}

CountResult parseCount(int slot, const QString& body, QString* cleaned) {
    const CountRule* rule = countRule(slot);
    if (!rule) {
        if (cleaned) *cleaned = body;
        return {};
    }
    return parseCount(*rule, body, cleaned);
}

CountResult parseAlexa(const QString& body) {
    static const Scan pattern(QStringLiteral(" text=([0-9]+)"));
    return rankFrom(body, pattern);
}

CountResult parseChinaRank(const QString& body) {
    static const Scan pattern(QStringLiteral("当前排名：</span><span class=rank_font_y2>([0-9]+)"));
    return rankFrom(body, pattern);
}

SogouRank parseSogouRank(const QString& body) {
    static const Scan pattern(QStringLiteral("搜狗评级:([0-9]+/[0-9]+)"));
    SogouRank r;
    bool found = false;
    auto it = pattern.matches(body);
    while (it.hasNext()) {
        const QString sub = it.next().captured(1);
        found = true;
        r.caption = sub;
        const QStringList parts = sub.split(u'/');
        if (parts.size() >= 2) {
            // The bar takes a 16-bit whole number; a larger rank leaves it as it was.
            bool ok = false;
            const int v = parts.first().toInt(&ok);
            if (ok && v <= 32767) r.barValue = v;
        }
        r.historyValue = parts.first();
    }
    if (found) {
        r.outcome = Outcome::Found;
    } else if (body.contains(QStringLiteral("未收录？"))) {
        r.outcome = Outcome::NoResult;
        r.caption = QStringLiteral("0");
        r.historyValue = QStringLiteral("0");
    }
    return r;
}

QString Snapshot::tipText() const {
    return verdict + QStringLiteral("\r\n快照日期：") + date;
}

Snapshot baiduSnapshot(const QString& cleanedBody, const QString& searchUrl) {
    Snapshot s;
    // The address goes into the pattern as it stands; an address that makes no
    // valid pattern finds nothing.
    const Pattern pattern(searchUrl.toLower() + QStringLiteral("/\\s*([0-9]+-[0-9]+-[0-9]+)"));
    if (!pattern.isValid()) return s;
    qsizetype offset = -1;
    auto it = pattern.regex().globalMatch(cleanedBody);
    while (it.hasNext()) {
        const auto m = it.next();
        s.date = m.captured(1);
        offset = m.capturedStart(0);
    }
    if (offset < 0) return s;
    s.found = true;
    static const Pattern snapshotLink(QStringLiteral("百度快照"));
    const bool earlier = snapshotLink.test(cleanedBody.left(offset));
    s.verdict = earlier ? QStringLiteral("首页不在第一位") : QStringLiteral("首页在第一位");
    return s;
}

double chineseCountValue(const QString& text) {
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
    if (!rest.isEmpty()) total += leadingNumber(rest);
    return total;
}

QString formatCount(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == 0) return QStringLiteral("0");
    // Fifteen significant digits in scientific form, then written out plainly.
    char buf[64];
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
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int point = exponent + 1; // digits before the decimal point
    std::string out;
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
