#include "site/parsers.h"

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

struct CompiledRule {
    CountRule rule;
    std::vector<PatternScan> patterns;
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
QString lastCapture(const PatternScan& pattern, const QString& subject) {
    QString last;
    pattern.forEachMatch(subject, [&](const QRegularExpressionMatch& m) { last = m.captured(1); });
    return last;
}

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
    out.reserve(body.size() + 64);
    qsizetype copied = 0;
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
    for (const PatternScan& p : c.patterns) {
        bool set = false;
        QString cell;
        p.forEachMatch(body, [&](const QRegularExpressionMatch& m) {
            const QString sub = m.captured(1);
            if (c.rule.chineseCount) {
                const double v = chineseCountValue(sub);
                // A count too large for a number leaves the cell as it was.
                if (!std::isfinite(v)) return;
                cell = formatCount(v);
            } else {
                cell = sub;
            }
            set = true;
        });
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

CountResult rankFrom(const QString& body, const PatternScan& pattern) {
    const QString b = text::removeChars(body, QStringLiteral("\""));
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

QString cleanBody(const CountRule& rule, QString body) {
    text::removeAllInPlace(body, rule.removals);
    // Both "共约 N 条结果" and "共 N 条结果" end up in the first form.
    return rule.youdaoCleanup ? youdaoForm(body) : body;
}

CountResult parseCount(const CountRule& rule, const QString& body, QString* cleaned) {
    return parseCount(rule, QString(body), cleaned);
}

CountResult parseCount(const CountRule& rule, QString&& body, QString* cleaned) {
    const CompiledRule* c = compiledRule(rule.slot);
    const QString b = cleanBody(rule, std::move(body));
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
    static const PatternScan pattern(QStringLiteral(" text=([0-9]+)"));
    return rankFrom(body, pattern);
}

CountResult parseChinaRank(const QString& body) {
    static const PatternScan pattern(
        QStringLiteral("当前排名：</span><span class=rank_font_y2>([0-9]+)"));
    return rankFrom(body, pattern);
}

SogouRank parseSogouRank(const QString& body) {
    static const PatternScan pattern(QStringLiteral("搜狗评级:([0-9]+/[0-9]+)"));
    SogouRank r;
    bool found = false;
    pattern.forEachMatch(body, [&](const QRegularExpressionMatch& m) {
        const QString sub = m.captured(1);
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
    });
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
    // The expression would check the whole body on its first search and find
    // nothing in one that is not well-formed UTF-16; that check is made once.
    if (text::firstInvalidUtf16(cleanedBody) >= 0) return s;
    // The last match decides; only its date is copied out.
    QRegularExpressionMatch last;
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
