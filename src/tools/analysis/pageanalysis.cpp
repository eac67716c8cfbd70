/*
 * Builds the page-analysis report texts and the request URLs they need. The density and META
 * checks scan the page text with plain indexOf searches. The whois and front-page parts take their
 * URLs and reply markers from a services::Definitions entry, with overloads that use the built-in
 * definitions instead. Each report handed on for appending is wrapped by block, which ends it with
 * CR LF pairs around a 90-character separator, so blocks can be appended one after another.
 * checkPage runs the whois and front-page readers on a raw answer body and returns the first line
 * of their result.
 */
#include "analysis/pageanalysis.h"

#include "net/hosts.h"
#include "net/transferslot.h"
#include "services/requests.h"
#include "text/patternscan.h"
#include "text/search.h"
#include "text/spaces.h"
#include "text/urlencode.h"

namespace analysis {

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Fits = QStringLiteral("符合优化标准");
const QString NoKeywords = QStringLiteral("未找到。建议设置关键词");

// The verdict for an over-long field: the given length set against the limit.
QString tooLong(qsizetype length, int limit) {
    return QStringLiteral("当前字符数：%1，建议不超过%2个字符").arg(length).arg(limit);
}

// The content of the META tag named by quotedName ("\"keywords\""): the text
// between the double quotes of the first content=" after the name. None when
// the name, the attribute or the closing quote is missing.
std::optional<QString> metaContent(const QString& page, const QString& quotedName) {
    static const QString Content = QStringLiteral("content=\"");
    // Finds only the first occurrence of the quoted name anywhere in the page, then searches
    // forward for content=" from there, not within one tag.
    const qsizetype name = page.indexOf(quotedName);
    if (name < 0) return std::nullopt;
    const qsizetype content = page.indexOf(Content, name);
    if (content < 0) return std::nullopt;
    // For content="a b", from points just past the opening quote and close at the next quote, so
    // the result is "a b".
    const qsizetype from = content + Content.size();
    const qsizetype close = page.indexOf(u'"', from);
    if (close < 0) return std::nullopt;
    return page.mid(from, close - from);
}

// Percentage with exactly two decimals, rounded half up, computed on whole
// numbers so that 0.0075 shows as 0.75% and never as 0.74%.
QString percent(qint64 numerator, qint64 denominator) {
    // Rounds half up using integers only: (n*20000 + d) / (2d) equals floor(n*10000/d + 1/2). For
    // n=3 and d=400 this is 60400/800 = 75, shown as 0.75%. 128-bit arithmetic keeps n*20000 from
    // overflowing.
    const __int128 scaled =
        (__int128(numerator) * 20000 + denominator) / (__int128(denominator) * 2);
    const auto hundredths = qint64(scaled);
    // The remainder is padded to two digits, so 5 hundredths shows as 0.05%.
    return QStringLiteral("%1.%2%").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

} // namespace

const QString KeywordPlaceholder = QStringLiteral("请输入关键词");

QString separatorLine() {
    return QString(90, u'>');
}

QString block(const QString& text) {
    return text + CrLf + CrLf + separatorLine() + CrLf + CrLf;
}

bool hasKeyword(const QString& boxText) {
    // Trims spaces only, so the placeholder with spaces around it still counts as no keyword.
    const QString k = text::trimSpaces(boxText);
    return !k.isEmpty() && k != KeywordPlaceholder;
}

std::optional<QString> keywordDensity(const QString& pageText, const QString& keyword) {
    const PatternScan pattern(keyword);
    // There is no report when the pattern is invalid or the page is empty; the empty check also
    // keeps the density's denominator above zero.
    if (!pattern.pattern().isValid() || pageText.isEmpty()) return std::nullopt;
    // The expression checks the whole page on its first search and counts
    // nothing in one that is not well-formed UTF-16; the scan checks less.
    const int n = text::firstInvalidUtf16(pageText) < 0 ? pattern.count(pageText) : 0;
    // Density is the keyword length times the count, over the page length. A 4-character keyword
    // found 3 times in 1600 characters gives 12/1600 = 0.75%.
    return keyword + QStringLiteral(" 出现次数：") + QString::number(n) + QStringLiteral(" 次") +
           CrLf + keyword + QStringLiteral("密度：") +
           percent(qint64(keyword.size()) * n, pageText.size()) + CrLf +
           QStringLiteral("业界建议：2%≦密度≦8%");
}

QString checkMeta(const QString& page) {
    QString out;

    static const QString TitleOpen = QStringLiteral("<title>");
    const qsizetype open = page.indexOf(TitleOpen);
    // </title> is searched only after <title>, so a page with no opening tag reports the title as
    // not found.
    const qsizetype close = open < 0 ? -1 : page.indexOf(QStringLiteral("</title>"), open);
    if (close < 0) {
        out += QStringLiteral("标题(Title)未找到");
    } else {
        const qsizetype from = open + TitleOpen.size();
        const QString title = page.mid(from, close - from);
        // The verdict tests the trimmed length against 80, while tooLong reports the untrimmed
        // length.
        out += QStringLiteral("标题(Title)：") + title + u'\t' +
               (text::trimSpaces(title).size() < 80 ? Fits : tooLong(title.size(), 80));
    }
    out += CrLf + CrLf;

    if (const auto keywords = metaContent(page, QStringLiteral("\"keywords\""))) {
        const qsizetype length = text::trimSpaces(*keywords).size();
        // Empty or all-space content gives the suggestion to set keywords; fewer than 100 trimmed
        // characters fits the standard.
        const QString verdict = length == 0    ? NoKeywords
                                : length < 100 ? Fits
                                               : tooLong(keywords->size(), 100);
        out += QStringLiteral("关键词(keywords)：");
        // Empty content leaves out the tab, so the label runs straight into the verdict.
        if (!keywords->isEmpty()) out += *keywords + u'\t';
        out += verdict;
    } else {
        out += QStringLiteral("关键词(keywords)未找到。建议设置关键词");
    }
    out += CrLf + CrLf;

    if (const auto description = metaContent(page, QStringLiteral("\"description\""))) {
        out += QStringLiteral("描述(Description)：") + *description + u'\t' +
               (text::trimSpaces(*description).size() < 200 ? Fits
                                                            : tooLong(description->size(), 200));
    } else {
        out += QStringLiteral("描述(Description)：未找到。建议设置网站描述");
    }
    out += CrLf + CrLf;
    return out;
}

namespace {

// The name and suffix of the whois request: "www." dropped, the name and the
// suffix (two parts, or the second and third joined).
std::optional<std::pair<QString, QString>> whoisParts(const QString& address) {
    QString domain = text::trimSpaces(address);
    domain.remove(QStringLiteral("www."), Qt::CaseSensitive);
    const QStringList parts = domain.split(u'.');
    if (parts.size() < 2) return std::nullopt;
    return std::pair{parts[0], parts.size() == 2 ? parts[1] : parts[1] + parts[2]};
}

} // namespace

std::optional<QString> whoisUrl(const services::Definitions& definitions, const QString& address) {
    const auto parts = whoisParts(address);
    const services::Definition* d = definitions.find(QStringLiteral("whois"));
    // None when the address has no dot or the definitions have no whois entry.
    if (!parts || !d) return std::nullopt;
    return services::requestUrl(
        *d, QStringLiteral("request"),
        {{QStringLiteral("name"), parts->first}, {QStringLiteral("suffix"), parts->second}});
}

std::optional<QString> whoisUrl(const QString& address) {
    return whoisUrl(*services::Definitions::builtIn(), address);
}

WhoisResult whoisReport(const services::Definitions& definitions, const QString& page) {
    static const QString NoRecord = QStringLiteral("whois信息不存在");
    static const QString Finished = QStringLiteral("whois查询完毕。");
    const services::Definition* d = definitions.find(QStringLiteral("whois"));
    if (!d) return {WhoisResult::Kind::Unknown, QString()};
    // Any non-empty notice found in the page means the service knows no such domain; empty notices
    // are skipped so they cannot match every page.
    for (const QString& notice : d->list(QStringLiteral("notices")))
        if (!notice.isEmpty() && page.contains(notice))
            return {WhoisResult::Kind::NoRecord, block(NoRecord)};

    const QString startMark = d->text(QStringLiteral("resultStart"));
    const qsizetype link = startMark.isEmpty() ? -1 : page.indexOf(startMark);
    // Without resultStart in the page, the reply counts as another layout and nothing is appended.
    if (link < 0) return {WhoisResult::Kind::Unknown, QString()};

    // The record sits between the link to the site and the next column of the
    // reply's layout. Without both ends there is no record to show, and the
    // rest of the page is of no use to the user.
    const QString open = d->text(QStringLiteral("resultOpen"));
    const QString endMark = d->text(QStringLiteral("resultEnd"));
    const qsizetype from = open.isEmpty() ? -1 : page.indexOf(open, link);
    // resultEnd is searched only after resultOpen, which is searched only after resultStart, so
    // all three must appear in that order.
    const qsizetype to = from < 0 || endMark.isEmpty() ? -1 : page.indexOf(endMark, from);
    // When either end is missing, the kind stays Record but the text says that no record exists.
    QString record = NoRecord;
    if (to >= 0) {
        const qsizetype start = from + open.size();
        record = page.mid(start, to - start);
        // Removing "<br>" leaves "<br/>" intact because "<br/>" does not contain "<br>", so the
        // next step still finds those and turns them into CR LF.
        record.remove(QStringLiteral("<br>"));
        record.replace(QStringLiteral("<br/>"), CrLf);
        record = text::trimSpaces(record);
    }
    // Two more CR LF pairs and the finished line follow the block, so the finished line comes
    // after the separator.
    return {WhoisResult::Kind::Record, block(record) + CrLf + CrLf + Finished};
}

WhoisResult whoisReport(const QString& page) {
    return whoisReport(*services::Definitions::builtIn(), page);
}

QString frontPageUrl(const services::Definitions& definitions, const QString& keyword) {
    const services::Definition* d = definitions.find(QStringLiteral("baidu-frontpage"));
    if (!d) return {};
    // Any keywordEncoding other than "utf8", including none, is encoded as GBK.
    const bool utf8 = d->text(QStringLiteral("keywordEncoding")) == QLatin1String("utf8");
    return services::requestUrl(
        *d, QStringLiteral("request"),
        {{QStringLiteral("keyword"), utf8 ? urlEncodeUtf8(keyword) : urlEncodeGbk(keyword)}});
}

QString frontPageUrl(const QString& keyword) {
    return frontPageUrl(*services::Definitions::builtIn(), keyword);
}

QString frontPageReport(const QString& pageText, const QString& site, const QString& keyword) {
    // The site is trimmed for the search but shown in the report as given.
    const bool found = pageText.contains(text::trimSpaces(site));
    return block(QStringLiteral("关键词 ") + keyword +
                 (found ? QStringLiteral(" 在百度的收录结果首页出现 ")
                        : QStringLiteral(" 在百度的收录结果首页没有出现 ")) +
                 site + (found ? QStringLiteral(" ^_^") : QStringLiteral(" :(")));
}

std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& site, const QString& keyword) {
    const bool whois = service == QLatin1String("whois");
    // Only these two services are checked; any other name gives none.
    if (!whois && service != QLatin1String("baidu-frontpage")) return std::nullopt;
    const services::Definition* d = definitions.find(service);
    if (!d) return std::nullopt;
    // The page is read as the query reads its answers.
    const QString page = net::pageText(body, true);
    // A blocked-page result from the definition is returned before either reader runs.
    if (auto blocked = services::blockedPageCheck(*d, page)) return blocked;
    services::PageCheck c;
    if (whois) {
        const WhoisResult r = whoisReport(definitions, page);
        c.ok = r.kind != WhoisResult::Kind::Unknown;
        // Only the first line of the whois text is kept, trimmed. For NoRecord that is the notice;
        // for Record it is the first line of the record.
        c.text = c.ok ? r.text.section(QStringLiteral("\r\n"), 0, 0).trimmed()
                      : QStringLiteral("页面格式不同，读不出 whois 信息");
        return c;
    }
    c.ok = true;
    // The front-page check always counts as ok; its text is the first line, the appears or
    // does-not-appear sentence.
    c.text = frontPageReport(page, site, keyword).section(QStringLiteral("\r\n"), 0, 0);
    return c;
}

} // namespace analysis
