/*
 * Classifies a typed value as an address or a mobile number, builds its lookup request from the
 * "lookup-ip" or "lookup-mobile" definition, and cuts the answer out of the returned page using
 * that definition's marks. The builders and readers take a Definitions object, and the overloads
 * without one use the built-in definitions. checkPage runs the same readers over a saved page.
 * Without a definition, the request is empty and the marks are empty; with empty marks the IP
 * reader reports IpNotFound and the mobile reader yields only its source line.
 */
#include "lookup/lookup.h"

#include "services/requests.h"
#include "text/gbk.h"

#include <QRegularExpression>

namespace lookup {

const QString BlankInput = QStringLiteral("巧炊难为无米之妇");
const QString NotRecognised = QStringLiteral("输入IP地址或手机号后开始查询");
const QString InvalidNumber = QStringLiteral("输入的手机号为空或者不是一个合法的手机号");
const QString SearchFailed = QStringLiteral("查找失败。");
const QString IpNotFound = QStringLiteral("没有查到。");
const QString MobileSource = QStringLiteral("该数据从中国移动获取，保证准确。");
const QString IpSource = QStringLiteral("该数据由国内著名网站获取，准确率99.9%");
const QString NetworkFailed = QStringLiteral("查询失败，请检查网络连接。");

namespace {

const QString Eol = QStringLiteral("\r\n");

// The reading of a lookup service's page, as its definition gives it.
struct PageMarks {
    QStringList invalid; // the page says the value was not accepted
    QString start;       // where the answer starts (the IP service)
    QString end;         // where it ends
};

// No definition gives empty marks, which match nothing in saysInvalid and cutAtEnd.
PageMarks marksOf(const services::Definitions& definitions, const QString& service) {
    const services::Definition* d = definitions.find(service);
    if (!d) return {};
    return {d->list(QStringLiteral("invalidMarks")), d->text(QStringLiteral("resultStart")),
            d->text(QStringLiteral("resultEnd"))};
}

bool saysInvalid(const PageMarks& m, const QString& body) {
    for (const QString& mark : m.invalid)
        if (!mark.isEmpty() && body.contains(mark)) return true;
    return false;
}

// Text up to (not including) the first end mark; empty when there is none.
QString cutAtEnd(const PageMarks& m, const QString& text) {
    // With no end mark the result is empty, not the whole text.
    const qsizetype end = m.end.isEmpty() ? -1 : text.indexOf(m.end);
    return end < 0 ? QString() : text.left(end);
}

} // namespace

bool isNumeric(const QString& s) {
    // Compiled once. "13800138000", "1.5e3", ".5" and "5." match; "1e" and "12a" do not.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(s).hasMatch();
}

Kind classify(const QString& s) {
    if (s.isEmpty()) return Kind::Blank;
    // The dot test comes first, so "1.5e10" is classed Ip even though it is numeric.
    if (s.contains(u'.')) return Kind::Ip;
    // The size counts a sign: "+1234567890" has 11 characters and is Mobile, while "1234567890" is
    // Neither.
    if (s.size() >= 11 && isNumeric(s)) return Kind::Mobile;
    return Kind::Neither;
}

namespace {

Request requestOf(const services::Definitions& definitions, const QString& service,
                  const QString& name, const QString& value) {
    const services::Definition* d = definitions.find(service);
    if (!d) return {};
    QString body = d->text(QStringLiteral("body"));
    // "{address}" or "{number}" in the body becomes the raw value. An empty body stays an empty
    // QByteArray instead of being GBK-encoded.
    body.replace(u'{' + name + u'}', value);
    return {services::requestUrl(*d, QStringLiteral("request"), {{name, value}}),
            d->text(QStringLiteral("method")), body.isEmpty() ? QByteArray() : gbk::encode(body),
            services::headerBlock(d->list(QStringLiteral("headers")), d->host)};
}

} // namespace

Request ipRequest(const services::Definitions& definitions, const QString& address) {
    return requestOf(definitions, QStringLiteral("lookup-ip"), QStringLiteral("address"), address);
}

Request ipRequest(const QString& address) {
    return ipRequest(*services::Definitions::builtIn(), address);
}

Request mobileRequest(const services::Definitions& definitions, const QString& number) {
    return requestOf(definitions, QStringLiteral("lookup-mobile"), QStringLiteral("number"),
                     number);
}

Request mobileRequest(const QString& number) {
    return mobileRequest(*services::Definitions::builtIn(), number);
}

Result mobileResult(const services::Definitions& definitions, const QString& body,
                    const QString& number) {
    const PageMarks m = marksOf(definitions, QStringLiteral("lookup-mobile"));
    // The refusal marks are checked before the number is searched for.
    if (saysInvalid(m, body)) return {InvalidNumber, true};
    const qsizetype first = body.indexOf(number);
    if (first < 0) return {SearchFailed, false};
    const QString rest = body.mid(first);
    // The first occurrence opens rest; the answer follows the second one.
    const qsizetype second = rest.indexOf(number, 10);
    if (second < 0) return {SearchFailed, false};
    // The cut begins at the second occurrence, so the text starts with the number itself and runs
    // up to the end mark.
    QString r = cutAtEnd(m, rest.mid(second));
    r.remove(u'\t');
    r.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return {r + Eol + Eol + MobileSource, true};
}

Result ipResult(const services::Definitions& definitions, const QString& body) {
    const PageMarks m = marksOf(definitions, QStringLiteral("lookup-ip"));
    if (saysInvalid(m, body)) return {InvalidNumber, true};
    // An empty start mark counts as not found.
    const qsizetype start = m.start.isEmpty() ? -1 : body.indexOf(m.start);
    if (start < 0) return {IpNotFound, true};
    // The start mark is kept at the head of the cut text.
    QString r = cutAtEnd(m, body.mid(start));
    // Each list item becomes its own line.
    r.replace(QStringLiteral("</li>"), Eol);
    r.remove(QStringLiteral("<li>"));
    r.remove(QStringLiteral("</ul>"));
    return {r + Eol + Eol + IpSource, false};
}

Result mobileResult(const QString& body, const QString& number) {
    return mobileResult(*services::Definitions::builtIn(), body, number);
}

Result ipResult(const QString& body) {
    return ipResult(*services::Definitions::builtIn(), body);
}

std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& number) {
    // Only the two lookup services are handled; any other name returns nothing.
    const bool ip = service == QLatin1String("lookup-ip");
    if (!ip && service != QLatin1String("lookup-mobile")) return std::nullopt;
    const services::Definition* d = definitions.find(service);
    if (!d) return std::nullopt;
    // Decoded as the query decodes its answer.
    const QString text = gbk::decode(body);
    // A page the definition recognises as blocked is reported instead of being read.
    if (auto blocked = services::blockedPageCheck(*d, text)) return blocked;
    services::PageCheck c;
    const Result r = ip ? ipResult(definitions, text) : mobileResult(definitions, text, number);
    // Only the two not-found texts count as failure, so InvalidNumber passes as ok.
    c.ok = r.text != IpNotFound && r.text != SearchFailed;
    // On success only the first line is kept, trimmed. A failed mobile check also shows the number
    // in parentheses.
    c.text = c.ok ? r.text.section(QStringLiteral("\r\n"), 0, 0).trimmed()
                  : r.text + (ip ? QString() : QStringLiteral("（号码 ") + number + u'）');
    return c;
}

} // namespace lookup
