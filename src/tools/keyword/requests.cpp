#include "keyword/requests.h"

#include "net/transferslot.h"
#include "text/number.h"
#include "text/urlencode.h"

#include <cmath>

namespace keyword {

using hosts::Role;

const std::array<EngineInfo, EngineCount>& engines() {
    static const std::array<EngineInfo, EngineCount> table{{
        {QStringLiteral("百度"), Role::Baidu, false, Encoding::Gbk, Role::Baidu,
         QStringLiteral("rank-baidu")},
        {QStringLiteral("谷歌"), Role::GoogleHk, false, Encoding::Gbk, Role::GoogleCnMain,
         QStringLiteral("rank-google")},
        {QStringLiteral("雅虎"), Role::YahooCnSearch, true, Encoding::Gbk, Role::YahooCnSearch,
         QStringLiteral("rank-yahoo")},
        {QStringLiteral("搜狗"), Role::Sogou, false, Encoding::Gbk, Role::Sogou,
         QStringLiteral("rank-sogou")},
        {QStringLiteral("搜搜"), Role::Soso, true, Encoding::Gbk, Role::Soso,
         QStringLiteral("rank-soso")},
        {QStringLiteral("有道"), Role::Youdao, false, Encoding::Utf8, Role::Youdao,
         QStringLiteral("rank-youdao")},
        {QStringLiteral("必应"), Role::BingCn, true, Encoding::Utf8, Role::BingCn,
         QStringLiteral("rank-bing")},
    }};
    return table;
}

const EngineInfo& engine(int k) {
    return engines()[size_t(qBound(1, k, EngineCount) - 1)];
}

QString encodedKeyword(int k, const QString& keyword) {
    return engine(k).encoding == Encoding::Utf8 ? urlEncodeUtf8(keyword) : urlEncodeGbk(keyword);
}

int perPageOf(int k, int perPage) {
    return engine(k).tenPerPage ? 10 : perPage;
}

namespace {

QString num(qint64 v) {
    return QString::number(v);
}

qint64 offset(int page, int perPage) {
    return qint64(page - 1) * perPage;
}

const QString GoogleButton = QStringLiteral("&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq=&num=");

QString baiduPath(const QString& k, int page, int perPage) {
    return QStringLiteral("/s?wd=") + k + QStringLiteral("&rn=") + num(perPage) +
           QStringLiteral("&pn=") + num(offset(page, perPage));
}

QString googleLaterPath(const QString& k, int page, int perPage) {
    return QStringLiteral("/search?hl=zh-CN&newwindow=1&q=") + k + GoogleButton + num(perPage) +
           QStringLiteral("&start=") + num(offset(page, perPage)) + QStringLiteral("&sa=N");
}

QString yahooPath(const QString& k, qint64 x) {
    return QStringLiteral("/s?p=") + k + QStringLiteral("&pid=hp&v=web&b=") + num(x);
}

QString sogouPath(const QString& k, int page, qint64 x) {
    return QStringLiteral("/web?query=") + k + QStringLiteral("&page=") + num(page) +
           QStringLiteral("&_asf=") + hosts::host(Role::Sogou) +
           QStringLiteral("&_ast=1264844325&w=01019900&p=40040100&num=") + num(x);
}

QString sosoPath(const QString& k, int page) {
    return QStringLiteral("/q?w=") + k +
           QStringLiteral("&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=") + num(page);
}

QString youdaoPath(const QString& k, qint64 x) {
    return QStringLiteral("/search?q=") + k + QStringLiteral("&start=") + num(x) +
           QStringLiteral("&ue=utf8&keyfrom=web.index");
}

QString bingPath(const QString& k, qint64 x) {
    return QStringLiteral("/search?q=") + k + QStringLiteral("&filt=all&sc=8-3&first=") + num(x) +
           QStringLiteral("&FORM=PERE");
}

} // namespace

QString googleFirstHeaders() {
    return QStringLiteral("Referer: ") + hosts::host(Role::GoogleHk) + QStringLiteral("\r\n") +
           net::browserHeadersShortAccept();
}

QString googleNextHeaders() {
    return QStringLiteral("Referer: ") + hosts::base(Role::GoogleCnMain) + QStringLiteral("/\r\n") +
           net::browserHeaders();
}

Request baiduRequest(const QString& keyword, int page, int perPage, bool firstOfQuery) {
    return {hosts::base(Role::Baidu) + baiduPath(encodedKeyword(Baidu, keyword), page, perPage),
            firstOfQuery ? QStringLiteral("Get") : QString(), QString()};
}

Request googleFirstRequest(const QString& keyword, int page, int perPage) {
    const QString path = QStringLiteral("/search?hl=zh-CN&source=hp&q=") +
                         encodedKeyword(Google, keyword) + GoogleButton + num(perPage) +
                         QStringLiteral("&start=") + num(offset(page, perPage));
    return {hosts::base(Role::GoogleHk) + path, QStringLiteral("Get"), googleFirstHeaders()};
}

Request googleNextRequest(const QString& keyword, int page, int perPage) {
    return {hosts::base(Role::GoogleHk) +
                googleLaterPath(encodedKeyword(Google, keyword), page, perPage),
            QStringLiteral("Get"), googleNextHeaders()};
}

Request enginePageRequest(int k, const QString& keyword, int page, int x) {
    const QString kw = encodedKeyword(k, keyword);
    QString path;
    switch (k) {
    case Yahoo:
        path = yahooPath(kw, x);
        break;
    case Sogou:
        path = sogouPath(kw, page, x);
        break;
    case Soso:
        path = sosoPath(kw, page);
        break;
    case Youdao:
        path = youdaoPath(kw, x);
        break;
    case Bing:
        path = bingPath(kw, x);
        break;
    default:
        return {};
    }
    return {hosts::base(engine(k).host) + path, QStringLiteral("Get"), net::browserHeaders()};
}

Request firstPageRequest(int k, const QString& keyword, int page, int perPage) {
    const int n = perPageOf(k, perPage);
    switch (k) {
    case Baidu:
        return baiduRequest(keyword, page, n, true);
    case Google:
        return googleFirstRequest(keyword, page, n);
    case Sogou:
        return enginePageRequest(k, keyword, page, n);
    case Bing:
        // Bing numbers its first result 1, later offsets from 0.
        return enginePageRequest(k, keyword, page, page == 1 ? 1 : int(offset(page, n)));
    default:
        return enginePageRequest(k, keyword, page, int(offset(page, n)));
    }
}

Request nextPageRequest(int k, const QString& keyword, int page, int perPage) {
    const int n = perPageOf(k, perPage);
    switch (k) {
    case Baidu:
        return baiduRequest(keyword, page, n, false);
    case Google:
        return googleNextRequest(keyword, page, n);
    case Sogou:
    case Soso:
        return enginePageRequest(k, keyword, page, n);
    default:
        return enginePageRequest(k, keyword, page, int(offset(page, n)));
    }
}

QString resultLink(int k, const QString& keyword, int page, int perPage) {
    const int n = perPageOf(k, perPage);
    const QString kw = encodedKeyword(k, keyword);
    const QString base = hosts::base(engine(k).linkHost);
    switch (k) {
    case Baidu:
        return base + baiduPath(kw, page, n);
    case Google:
        return base + googleLaterPath(kw, page, n);
    case Yahoo:
        return base + yahooPath(kw, offset(page, n));
    case Sogou:
        return base + sogouPath(kw, page, n);
    case Soso:
        return base + sosoPath(kw, page);
    case Youdao:
        return base + youdaoPath(kw, offset(page, n));
    case Bing:
        // Unlike the request, the link starts the first page at 0.
        return base + bingPath(kw, offset(page, n));
    default:
        return {};
    }
}

double numericValue(const QString& text) {
    return text::leadingNumber(text);
}

namespace {

// Nearest integer, a half to the even neighbour; out-of-range values are
// clamped far enough to fail every range check.
int rounded(double v) {
    const double r = std::nearbyint(v);
    if (!(r > -1e9)) return -1000000000;
    if (!(r < 1e9)) return 1000000000;
    return int(r);
}

Validation failure(const char* message, int timeoutMs) {
    Validation v;
    v.message = QString::fromUtf8(message);
    v.timeoutMs = timeoutMs;
    return v;
}

} // namespace

Validation validateQuery(const QueryInput& input) {
    if (input.keyword.isEmpty()) return failure("请输入关键词。", 2000);
    if (!input.anyEngine) return failure("搜索引擎至少选中一个。", 3000);
    const double perPage = numericValue(input.perPage);
    if (perPage > MaxPerPage) return failure("每页读取数最多100条。", 3000);
    const double from = numericValue(input.firstPage);
    const double to = numericValue(input.lastPage);
    Validation v;
    v.firstPage = rounded(from);
    v.lastPage = rounded(to);
    v.perPage = rounded(perPage);
    // The pages are kept in 16-bit fields, and a page below 1 after rounding
    // would ask for a negative offset.
    if (!(from <= to && to > 0 && from > 0) || v.firstPage < 1 || v.lastPage > MaxPage)
        return failure("起止页设置不正确。", 3000);
    if (!(perPage > 0) || v.perPage < 1) return failure("每页读取数设置不正确。", 3000);
    v.ok = true;
    return v;
}

} // namespace keyword
