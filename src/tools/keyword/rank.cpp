#include "keyword/rank.h"

#include "net/hosts.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "text/pattern.h"
#include "text/search.h"

#include <limits>
#include <memory>
#include <vector>

namespace keyword {

const QString NotFoundText = QStringLiteral("未查询到结果。");
const QString ConnectFailedText = QStringLiteral("查询失败：无法连接");

QString pendingText(int page) {
    return QStringLiteral("正在查询第 ") + QString::number(page) + QStringLiteral(" 页");
}

EngineState startState(const EngineRules& rules, int k, const Validation& inputs) {
    EngineState s;
    s.firstPage = qint16(inputs.firstPage);
    s.currentPage = qint16(inputs.firstPage);
    s.lastPage = qint16(inputs.lastPage);
    s.perPage = qint16(perPageOf(rules, k, inputs.perPage));
    return s;
}

EngineState startState(int k, const Validation& inputs) {
    return startState(EngineRules::builtIn(), k, inputs);
}

QString answerText(const QByteArray& body) {
    QString t = net::pageText(body, false);
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    t.remove(u'"');
    return t;
}

namespace {

// A page that cannot be read ends its engine with a description.
struct ReadFailure {
    QString description;
};

const QString EndBeforeStart = QStringLiteral("无法读取结果页：结束标记在开始标记前");
const QString SiteAtStart = QStringLiteral("无法读取结果页：站点出现在页面开头");
const QString OutOfRange = QStringLiteral("无法读取结果页：计数超出范围");
const QString BadSiteKey = QStringLiteral("无法读取结果页：地址不能用作查找模式");

[[noreturn]] void fail(const QString& description) {
    throw ReadFailure{description};
}

qint16 to16(qint64 v) {
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        fail(OutOfRange);
    return qint16(v);
}

qint32 to32(qint64 v) {
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        fail(OutOfRange);
    return qint32(v);
}

// A text looked for in a page, or a result mark: a mark is matched as the
// pattern it stands for, its dots matching any character but a line feed.
// Pages and marks are lower case, so no case folding is left to do. Much
// faster than the general searches on large pages: the needle's rarest
// character is found with a vectorised character search and the rest is
// compared around it.
class Needle {
public:
    enum Kind { Text, Mark };
    explicit Needle(const QString& text, Kind kind = Text)
        : m_text(kind == Mark ? text.toLower() : text), m_dotIsAny(kind == Mark) {
        // Characters of markup from the most to the least common; any other
        // character (a Chinese one above all) counts as rarer still.
        static const QString common =
            QStringLiteral(" etaoinsrhlcdmupfgbwy=/<>-:_0123456789vkxjqz");
        qsizetype best = -1;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_dotIsAny && m_text[i] == u'.') continue;
            const qsizetype rank = common.indexOf(m_text[i]);
            const qsizetype r = rank < 0 ? common.size() : rank;
            if (r > best) {
                best = r;
                m_keyAt = i;
            }
        }
        m_hasKey = best >= 0;
        m_hasDot = m_dotIsAny && m_text.contains(u'.');
        m_pair = text::rarestPair(m_text);
    }

    qsizetype size() const { return m_text.size(); }

    // Start of the first match at or after from, -1 when there is none.
    qsizetype find(QStringView t, qsizetype from) const {
        const qsizetype len = m_text.size();
        if (!m_hasKey) {
            // Nothing but wildcards (or nothing at all): no page needs this.
            if (m_dotIsAny)
                return Pattern(m_text).regex().match(t.toString(), from).capturedStart();
            return len == 0 && from <= t.size() ? from : -1;
        }
        // Plain text goes to the shared search, which looks for its rarest
        // pair of characters several at a time.
        if (!m_hasDot) return text::indexOf(t, m_text, from, m_pair);
        const QChar key = m_text[m_keyAt];
        for (;;) {
            const qsizetype a = t.indexOf(key, from + m_keyAt);
            if (a < 0) return -1;
            const qsizetype start = a - m_keyAt;
            if (start + len > t.size()) return -1;
            if (matchesAt(t, start)) return start;
            from = start + 1;
        }
    }

    // Matches counted left to right, without overlap.
    int count(QStringView t) const {
        int n = 0;
        for (qsizetype at = find(t, 0); at >= 0 && size() > 0; at = find(t, at + size()))
            ++n;
        return n;
    }

private:
    bool matchesAt(QStringView t, qsizetype start) const {
        const QChar* c = t.data() + start;
        const QChar* p = m_text.constData();
        for (qsizetype j = 0; j < m_text.size(); ++j) {
            if (m_dotIsAny && p[j] == u'.') {
                if (c[j] == u'\n') return false;
            } else if (c[j] != p[j]) {
                return false;
            }
        }
        return true;
    }

    QString m_text;
    bool m_dotIsAny;
    qsizetype m_keyAt = 0;
    bool m_hasKey = false;
    bool m_hasDot = false;
    qsizetype m_pair = 0; // the plain search's pair of characters
};

qsizetype indexOf(const QString& t, const QString& text, qsizetype from = 0) {
    return Needle(text).find(t, from);
}

// Every occurrence of a needle removed, left to right.
void removeAll(QString& t, const Needle& n) {
    if (n.size() == 0) return;
    qsizetype at = n.find(t, 0);
    if (at < 0) return;
    QString out;
    out.reserve(t.size());
    qsizetype kept = 0;
    for (; at >= 0; at = n.find(t, at + n.size())) {
        out += QStringView(t).mid(kept, at - kept);
        kept = at + n.size();
    }
    out += QStringView(t).mid(kept);
    t = out;
}

// Keeps the characters from a up to but not including b.
void cutBetween(QString& t, qsizetype a, qsizetype b) {
    if (b < a) fail(EndBeforeStart);
    t = t.mid(a, b - a);
}

// The position of the first of marks (tried in order) found at or after from.
qsizetype firstOf(const QString& t, const QStringList& marks, qsizetype from) {
    for (const QString& m : marks) {
        const qsizetype at = indexOf(t, m, from);
        if (at >= 0) return at;
    }
    return -1;
}

// The result area between a start and an end mark; a page without the start
// mark is read whole, one without the end mark to its end.
void cutArea(QString& t, const QStringList& startMarks, const QStringList& endMarks,
             bool endAfterStart) {
    const qsizetype s = firstOf(t, startMarks, 0);
    if (s < 0) return;
    const qsizetype e = firstOf(t, endMarks, endAfterStart ? s : 0);
    if (e < 0)
        t = t.mid(s);
    else
        cutBetween(t, s, e);
}

// Removes every occurrence of the len characters of t at from.
void removeBlock(QString& t, qsizetype from, qsizetype len) {
    if (len < 0) fail(EndBeforeStart);
    removeAll(t, Needle(t.mid(from, len)));
}

using Mark = Needle;
Mark mark(const QString& text) {
    return Needle(text, Needle::Mark);
}

int count(const Mark& m, const QString& text) {
    return m.count(text);
}

void prepareBaidu(QString& t) {
    // The result list starts below the sponsor sign-up line.
    const qsizetype s = indexOf(t, QStringLiteral("来百度推广"));
    if (s >= 0) {
        const qsizetype e =
            firstOf(t, {QStringLiteral("<div class=p>"), QStringLiteral("<br clear=all>")}, s);
        if (e >= 0)
            cutBetween(t, s, e);
        else
            t = t.mid(s);
    }
    // The news box is no organic result.
    const qsizetype g = indexOf(t, QStringLiteral("百度新闻"));
    if (g >= 0) {
        const qsizetype table = indexOf(t, QStringLiteral("<table"), g);
        if (table >= 0) removeBlock(t, g, table - g - 1);
    }
}

void prepareGoogle(QString& t) {
    // Cached copies on numeric hosts: "http://" and the digits after it go.
    static const Needle http(QStringLiteral("http://"));
    QString out;
    qsizetype kept = 0;
    for (qsizetype at = http.find(t, 0); at >= 0;) {
        qsizetype end = at + http.size();
        while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
            ++end;
        if (end == at + http.size()) {
            at = http.find(t, at + 1);
            continue;
        }
        out += QStringView(t).mid(kept, at - kept);
        kept = end;
        at = http.find(t, end);
    }
    if (kept > 0) {
        out += QStringView(t).mid(kept);
        t = out;
    }
    const qsizetype results = indexOf(t, QStringLiteral("搜索结果"));
    if (results >= 0) t = t.mid(results);
    const qsizetype q = indexOf(t, QStringLiteral("google 资讯"));
    if (q >= 0) {
        const qsizetype e =
            firstOf(t, {QStringLiteral("</table></div></table>"), QStringLiteral("</table>")}, q);
        if (e >= 0) removeBlock(t, q, e - q + 1);
    }
}

} // namespace

// How engine k's pages are read, from its definition: what is removed, the
// clean-up step of its own, the result area, how the results before the
// site are counted and the marks they are counted by.
struct PageReading {
    enum class Cleanup { None, Baidu, Google };
    enum class Counting { Marks, Baidu, Google };

    std::vector<Needle> removals;
    Cleanup cleanup = Cleanup::None;
    QStringList areaStart, areaEnd;
    bool endAfterStart = false;
    Counting counting = Counting::Marks;
    std::vector<Mark> marks;                        // each match counts
    QStringList presentMarks;                       // counts once when it occurs at all
    Mark linkMark{QString(), Needle::Mark};         // a link on the page
    Mark paidMark{QString(), Needle::Mark};         // Baidu: its paid-listing click path
    Mark promoMark{QString(), Needle::Mark};        // Baidu: a sponsored result
    Mark encyclopediaMark{QString(), Needle::Mark}; // Baidu: its encyclopedia
};

std::unique_ptr<PageReading> makeReading(const services::Definition& d) {
    auto r = std::make_unique<PageReading>();
    for (const QString& t : d.list(QStringLiteral("removals")))
        r->removals.emplace_back(t);
    const QString cleanup = d.text(QStringLiteral("cleanup"));
    r->cleanup = cleanup == QLatin1String("baidu")    ? PageReading::Cleanup::Baidu
                 : cleanup == QLatin1String("google") ? PageReading::Cleanup::Google
                                                      : PageReading::Cleanup::None;
    r->areaStart = d.list(QStringLiteral("areaStart"));
    r->areaEnd = d.list(QStringLiteral("areaEnd"));
    r->endAfterStart = d.fields.value(QStringLiteral("areaEndAfterStart")).toBool();
    const QString counting = d.text(QStringLiteral("counting"));
    r->counting = counting == QLatin1String("baidu")    ? PageReading::Counting::Baidu
                  : counting == QLatin1String("google") ? PageReading::Counting::Google
                                                        : PageReading::Counting::Marks;
    for (const QString& m : d.list(QStringLiteral("marks")))
        r->marks.push_back(mark(m));
    r->presentMarks = d.list(QStringLiteral("presentMarks"));
    r->linkMark = mark(d.text(QStringLiteral("linkMark")));
    r->paidMark = mark(d.text(QStringLiteral("paidMark")));
    r->promoMark = mark(d.text(QStringLiteral("promoMark")));
    r->encyclopediaMark = mark(d.text(QStringLiteral("encyclopediaMark")));
    return r;
}

EngineRules::EngineRules(const services::Definitions& definitions) : m_definitions(definitions) {
    for (int k = 1; k <= EngineCount; ++k) {
        const size_t i = size_t(k - 1);
        PageRequests& r = m_requests[i];
        r.service = engine(k).service;
        const services::Definition& d = definition(k);
        r.encoding = d.text(QStringLiteral("keywordEncoding")) == QLatin1String("utf8")
                         ? Encoding::Utf8
                         : Encoding::Gbk;
        r.fixedPerPage = d.fields.value(QStringLiteral("fixedPerPage")).toInt();
        r.firstOffset = d.fields.value(QStringLiteral("firstOffset")).toInt();
        m_readings[i] = makeReading(d);
    }
}

EngineRules::~EngineRules() = default;

namespace {

void prepare(const PageReading& r, QString& t) {
    for (const Needle& n : r.removals)
        removeAll(t, n);
    switch (r.cleanup) {
    case PageReading::Cleanup::Baidu:
        prepareBaidu(t);
        break;
    case PageReading::Cleanup::Google:
        prepareGoogle(t);
        break;
    case PageReading::Cleanup::None:
        break;
    }
    if (!r.areaStart.isEmpty()) cutArea(t, r.areaStart, r.areaEnd, r.endAfterStart);
}

int pageMarks(const PageReading& r, const QString& text) {
    int n = 0;
    for (const Mark& p : r.marks)
        n += count(p, text);
    for (const QString& host : r.presentMarks)
        if (indexOf(text, host) >= 0) ++n;
    return n;
}

QString rankText(qint64 rank, int page) {
    return QStringLiteral("排名结果为：") + QString::number(rank) + QStringLiteral("，第 ") +
           QString::number(page) + QStringLiteral(" 页");
}

} // namespace

bool prepareText(const EngineRules& rules, int k, QString& text, QString* error) {
    try {
        prepare(rules.reading(k), text);
        return true;
    } catch (const ReadFailure& f) {
        if (error) *error = f.description;
        return false;
    }
}

bool prepareText(int k, QString& text, QString* error) {
    return prepareText(EngineRules::builtIn(), k, text, error);
}

qsizetype firstSiteMatch(const QString& text, const QString& siteKey, bool* valid) {
    const Pattern p(siteKey.endsWith(u'/') ? siteKey : siteKey + u'/');
    if (valid) *valid = p.isValid();
    const qsizetype at = p.firstPosition(text);
    return at < 0 ? 0 : at;
}

int pageMarks(const EngineRules& rules, int k, const QString& text) {
    return pageMarks(rules.reading(k), text);
}

int pageMarks(int k, const QString& text) {
    return pageMarks(EngineRules::builtIn(), k, text);
}

BaiduCounts baiduSponsored(const QString& text) {
    const PageReading& r = EngineRules::builtIn().reading(Baidu);
    return {count(r.paidMark, text), count(r.promoMark, text)};
}

int baiduEncyclopediaLinks(const QString& text) {
    return count(EngineRules::builtIn().reading(Baidu).encyclopediaMark, text);
}

int linkCount(const QString& text) {
    return count(EngineRules::builtIn().reading(Baidu).linkMark, text);
}

Step readAnswer(const EngineRules& rules, int k, EngineState& state, const QByteArray& body,
                const QString& keyword, const QString& siteKey) {
    return readPage(rules, k, state, answerText(body), keyword, siteKey);
}

Step readAnswer(int k, EngineState& state, const QByteArray& body, const QString& keyword,
                const QString& siteKey) {
    return readAnswer(EngineRules::builtIn(), k, state, body, keyword, siteKey);
}

Step readPage(int k, EngineState& state, const QString& text, const QString& keyword,
              const QString& siteKey) {
    return readPage(EngineRules::builtIn(), k, state, text, keyword, siteKey);
}

Step readPage(const EngineRules& rules, int k, EngineState& s, const QString& text,
              const QString& keyword, const QString& siteKey) {
    const PageReading& r = rules.reading(k);
    Step step;
    try {
        s.pageText = text;
        QString& t = s.pageText;
        prepare(r, t);

        bool valid = true;
        const qsizetype p0 = firstSiteMatch(t, siteKey, &valid);
        if (!valid) fail(BadSiteKey);
        const bool found = p0 != 0;
        // The cut ends inside the link of the site's own result, which is
        // thus not counted.
        if (found) {
            if (p0 < 8) fail(SiteAtStart);
            t.truncate(p0 - 8);
        }

        const int f = s.firstPage;
        const int n = s.perPage;
        const qint64 before = qint64(f - 1) * n;
        const int p = s.currentPage;
        if (r.counting == PageReading::Counting::Baidu) {
            const BaiduCounts c{count(r.paidMark, t), count(r.promoMark, t)};
            s.sponsoredTotal =
                to16(qint64(s.sponsoredTotal) + (c.paidLinks - c.promoMarks) / 2 + c.promoMarks);
            s.sponsoredLinks = to16(qint64(c.paidLinks) + c.promoMarks);
            if (found) {
                const int b = count(r.encyclopediaMark, t);
                const int extraBaike = b < 2 ? 0 : b - 1;
                s.naturalCount = to32(qint64(s.naturalCount) + count(r.linkMark, t) + 1 -
                                      s.sponsoredLinks - extraBaike);
                s.naturalCount = to32(s.naturalCount + before);
                step.status = QStringLiteral("排名：") +
                              QString::number(qint64(s.sponsoredTotal) + s.naturalCount) +
                              QStringLiteral(" - 推广：") + QString::number(s.sponsoredTotal) +
                              QStringLiteral("，自然：") + QString::number(s.naturalCount) +
                              QStringLiteral("，第 ") + QString::number(p) + QStringLiteral(" 页");
            }
        } else if (r.counting == PageReading::Counting::Google) {
            if (found) {
                s.naturalCount = to32(qint64(s.naturalCount) + count(r.linkMark, t) + 1);
                s.naturalCount = to32(s.naturalCount + before);
                step.status = rankText(s.naturalCount, p);
            }
        } else {
            s.pageCount = to16(pageMarks(r, t));
            s.naturalCount = to32(qint64(s.naturalCount) + s.pageCount);
            if (found) {
                s.naturalCount = to32(qint64(s.naturalCount) + 1);
                step.status = rankText(s.naturalCount + before, p);
            }
        }
        s.pageText.clear();

        if (found) {
            step.kind = Step::Kind::Found;
            step.link = resultLink(rules, k, keyword, p, n);
            return step;
        }
        // A page without the site is taken as a full page of organic results.
        if (r.counting != PageReading::Counting::Marks)
            s.naturalCount = to32(qint64(s.naturalCount) + n);
        const int next = p + 1;
        if (next > s.lastPage) {
            step.kind = Step::Kind::NotFound;
            step.status = NotFoundText;
            return step;
        }
        s.currentPage = qint16(next);
        step.kind = Step::Kind::NextPage;
        step.status = pendingText(next);
        step.request = nextPageRequest(rules, k, keyword, next, n);
        return step;
    } catch (const ReadFailure& failure) {
        s.pageText.clear();
        step = Step{};
        step.kind = Step::Kind::Failed;
        step.status = failure.description;
        return step;
    }
}

std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& site, const QString& keyword) {
    int k = 0;
    for (int e = 1; e <= EngineCount; ++e)
        if (engine(e).service == service) k = e;
    const services::Definition* d = definitions.find(service);
    if (k == 0 || !d) return std::nullopt;
    const EngineRules& rules = EngineRules::of(definitions);
    const QString text = answerText(body);
    if (auto blocked = services::blockedPageCheck(*d, text)) return blocked;
    services::PageCheck c;
    // The page is read as the first page of a query of one page.
    Validation one;
    one.ok = true;
    one.firstPage = one.lastPage = 1;
    one.perPage = 10;
    EngineState state = startState(rules, k, one);
    const QString key = siteKey(site);
    const Step step = readPage(rules, k, state, text, keyword, key);
    c.ok = step.kind == Step::Kind::Found;
    c.text =
        step.kind == Step::Kind::NotFound ? QStringLiteral("页面上没有找到 ") + key : step.status;
    return c;
}

} // namespace keyword
