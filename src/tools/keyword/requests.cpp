/*
 * Builds each rank engine's result-page requests, its click-through links and its keyword encoding
 * from an EngineRules object, and checks the keyword tab's inputs before a query. Every engine
 * number is clamped into 1..EngineCount before it indexes a table, so an out-of-range k reads the
 * nearest end. A request takes three things from the engine's PageRequests: the fixed per-page
 * count, the first-page offset and the encoding. It then fills the definition's templates through
 * services::requestUrl. Each overload without a rules argument forwards to its twin over the
 * built-in definitions.
 */
#include "keyword/requests.h"

#include "keyword/rank.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/requests.h"
#include "text/number.h"
#include "text/urlencode.h"

#include <cmath>

namespace keyword {

using hosts::Role;

const std::array<EngineInfo, EngineCount>& engines() {
    // Built once, on the first call. Entry order is engine number minus one, and engine() and
    // indexOf() both rely on that order.
    static const std::array<EngineInfo, EngineCount> table{{
        {QStringLiteral("百度"), Role::Baidu, QStringLiteral("rank-baidu")},
        {QStringLiteral("谷歌"), Role::GoogleHk, QStringLiteral("rank-google")},
        {QStringLiteral("雅虎"), Role::YahooCnSearch, QStringLiteral("rank-yahoo")},
        {QStringLiteral("搜狗"), Role::Sogou, QStringLiteral("rank-sogou")},
        {QStringLiteral("搜搜"), Role::Soso, QStringLiteral("rank-soso")},
        {QStringLiteral("有道"), Role::Youdao, QStringLiteral("rank-youdao")},
        {QStringLiteral("必应"), Role::BingCn, QStringLiteral("rank-bing")},
    }};
    return table;
}

const EngineInfo& engine(int k) {
    // qBound clamps k before the subtraction, so engine(0) and engine(-3) give entry 0 and
    // engine(9) gives entry 6.
    return engines()[size_t(qBound(1, k, EngineCount) - 1)];
}

namespace {

// Uses the same clamp as engine(), so the m_requests and m_readings arrays are never indexed
// outside 0..6.
size_t indexOf(int k) {
    return size_t(qBound(1, k, EngineCount) - 1);
}

// One shared empty Definition that definition() returns when no definition carries the engine's
// service name. Callers therefore always get a reference.
const services::Definition& noDefinition() {
    static const services::Definition none;
    return none;
}

// The zero-based index of a page's first result: page 3 at 10 per page gives 20. The product is
// taken in qint64, not int.
qint64 offset(int page, int perPage) {
    return qint64(page - 1) * perPage;
}

// The address of a template field of engine k's definition for page.
QString pageUrl(const EngineRules& rules, int k, const QString& field, const QString& keyword,
                int page, int perPage, qint64 pageOffset) {
    const services::Definition& d = rules.definition(k);
    // Each placeholder name is paired with its value. The keyword is percent-encoded in the
    // engine's encoding before it is substituted.
    return services::requestUrl(d, field,
                                {{QStringLiteral("keyword"), encodedKeyword(rules, k, keyword)},
                                 {QStringLiteral("page"), QString::number(page)},
                                 {QStringLiteral("perPage"), QString::number(perPage)},
                                 {QStringLiteral("offset"), QString::number(pageOffset)}});
}

Request pageRequest(const EngineRules& rules, int k, bool first, const QString& keyword, int page,
                    int perPage) {
    const services::Definition& d = rules.definition(k);
    // The count actually requested: the engine's fixed count wins over the chosen one.
    const int n = perPageOf(rules, k, perPage);
    // Page 1 asks with the engine's configured firstOffset rather than 0. Later pages use (page -
    // 1) * n: page 2 at n = 20 gives 20.
    const qint64 at = page == 1 ? rules.requests(k).firstOffset : offset(page, n);
    const QString prefix = first ? QString() : QStringLiteral("next");
    // Next-page requests read prefixed fields: "request" becomes "nextRequest" and "headers"
    // becomes "nextHeaders". First requests read the bare names.
    auto field = [&](const char* name) {
        const QString f = QString::fromLatin1(name);
        return prefix.isEmpty() ? f : prefix + f.left(1).toUpper() + f.mid(1);
    };
    // The header block gets both the definition's host and its linkHost text.
    return {pageUrl(rules, k, field("request"), keyword, page, n, at), d.text(field("method")),
            services::headerBlock(d.list(field("headers")), d.host,
                                  d.text(QStringLiteral("linkHost")))};
}

} // namespace

const EngineRules& EngineRules::of(const services::Definitions& definitions) {
    return definitions.derived<EngineRules>();
}

const EngineRules& EngineRules::builtIn() {
    return of(*services::Definitions::builtIn());
}

const services::Definition& EngineRules::definition(int k) const {
    // Looked up by the service name in the engine table. A missing entry falls back to the shared
    // empty definition instead of null.
    const services::Definition* d = m_definitions.find(engine(k).service);
    return d ? *d : noDefinition();
}

const PageRequests& EngineRules::requests(int k) const {
    return m_requests[indexOf(k)];
}

const PageReading& EngineRules::reading(int k) const {
    // Dereferences the stored pointer, so slot indexOf(k) of m_readings must hold a PageReading.
    return *m_readings[indexOf(k)];
}

QString encodedKeyword(const EngineRules& rules, int k, const QString& keyword) {
    // Only Utf8 selects UTF-8 percent-encoding. Every other value, including the default Gbk,
    // selects GBK.
    return rules.requests(k).encoding == Encoding::Utf8 ? urlEncodeUtf8(keyword)
                                                        : urlEncodeGbk(keyword);
}

QString encodedKeyword(int k, const QString& keyword) {
    return encodedKeyword(EngineRules::builtIn(), k, keyword);
}

int perPageOf(const EngineRules& rules, int k, int perPage) {
    // A positive fixed count overrides the choice: with fixed 10 and perPage 50 the engine is
    // asked for 10, and with fixed 0 it gets 50.
    const int fixed = rules.requests(k).fixedPerPage;
    return fixed > 0 ? fixed : perPage;
}

int perPageOf(int k, int perPage) {
    return perPageOf(EngineRules::builtIn(), k, perPage);
}

// Differs from nextPageRequest only in reading the bare template fields instead of the
// "next"-prefixed ones.
Request firstPageRequest(const EngineRules& rules, int k, const QString& keyword, int page,
                         int perPage) {
    return pageRequest(rules, k, true, keyword, page, perPage);
}

Request firstPageRequest(int k, const QString& keyword, int page, int perPage) {
    return firstPageRequest(EngineRules::builtIn(), k, keyword, page, perPage);
}

Request nextPageRequest(const EngineRules& rules, int k, const QString& keyword, int page,
                        int perPage) {
    return pageRequest(rules, k, false, keyword, page, perPage);
}

Request nextPageRequest(int k, const QString& keyword, int page, int perPage) {
    return nextPageRequest(EngineRules::builtIn(), k, keyword, page, perPage);
}

QString resultLink(const EngineRules& rules, int k, const QString& keyword, int page, int perPage) {
    const int n = perPageOf(rules, k, perPage);
    const services::Definition& d = rules.definition(k);
    // Unlike pageRequest, page 1 here gets offset 0, not firstOffset. The URL comes from the
    // "link" field, with linkHost passed as the host.
    return services::requestUrl(d, QStringLiteral("link"),
                                {{QStringLiteral("keyword"), encodedKeyword(rules, k, keyword)},
                                 {QStringLiteral("page"), QString::number(page)},
                                 {QStringLiteral("perPage"), QString::number(n)},
                                 {QStringLiteral("offset"), QString::number(offset(page, n))}},
                                d.text(QStringLiteral("linkHost")));
}

QString resultLink(int k, const QString& keyword, int page, int perPage) {
    return resultLink(EngineRules::builtIn(), k, keyword, page, perPage);
}

double numericValue(const QString& text) {
    return text::leadingNumber(text);
}

namespace {

// Nearest integer, a half to the even neighbour; out-of-range values are
// clamped far enough to fail every range check.
int rounded(double v) {
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(v);
    // Written as a negated comparison so that NaN also lands here and becomes -1e9.
    if (!(r > -1e9)) return -1000000000;
    // Positive infinity and anything from 1e9 up becomes 1e9, which is above MaxPage and
    // MaxPerPage.
    if (!(r < 1e9)) return 1000000000;
    return int(r);
}

// ok stays false and the page fields stay 0, so callers must test ok before reading them.
Validation failure(const char* message, int timeoutMs) {
    Validation v;
    v.message = QString::fromUtf8(message);
    v.timeoutMs = timeoutMs;
    return v;
}

} // namespace

// The order of the checks decides which message appears: keyword, engines, the per-page ceiling,
// the page range, then per-page positivity.
Validation validateQuery(const QueryInput& input) {
    if (input.keyword.isEmpty()) return failure("请输入关键词。", 2000);
    if (!input.anyEngine) return failure("搜索引擎至少选中一个。", 3000);
    const double perPage = numericValue(input.perPage);
    // Only the ceiling is checked here. 100.4 passes and later rounds to 100, while 100.5 fails.
    // Counts of zero or less pass this check and are rejected last.
    if (perPage > MaxPerPage) return failure("每页读取数最多100条。", 3000);
    const double from = numericValue(input.firstPage);
    const double to = numericValue(input.lastPage);
    Validation v;
    // Both the raw and the rounded values are tested: a first page of 0.4 passes from > 0 but
    // rounds to 0 and fails firstPage < 1.
    v.firstPage = rounded(from);
    v.lastPage = rounded(to);
    v.perPage = rounded(perPage);
    // The pages are kept in 16-bit fields, and a page below 1 after rounding
    // would ask for a negative offset.
    if (!(from <= to && to > 0 && from > 0) || v.firstPage < 1 || v.lastPage > MaxPage)
        return failure("起止页设置不正确。", 3000);
    // Reached only once the page range is valid. A count of 0.4 passes perPage > 0 but rounds to 0
    // and fails here.
    if (!(perPage > 0) || v.perPage < 1) return failure("每页读取数设置不正确。", 3000);
    v.ok = true;
    return v;
}

} // namespace keyword
