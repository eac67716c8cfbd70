#include "lookup/lookup.h"

#include "net/hosts.h"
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
// The mobile service's page that says the number was not accepted.
const QString InvalidMarker = QStringLiteral("输入的手机号码为空或者");
const QString IpMarker = QStringLiteral("本站主数据");
const QString CellEnd = QStringLiteral("</td>");

// Text up to (not including) the first "</td>"; empty when there is none.
QString cutAtCellEnd(const QString& text) {
    const qsizetype end = text.indexOf(CellEnd);
    return end < 0 ? QString() : text.left(end);
}

} // namespace

bool isNumeric(const QString& s) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(s).hasMatch();
}

Kind classify(const QString& s) {
    if (s.isEmpty()) return Kind::Blank;
    if (s.contains(u'.')) return Kind::Ip;
    if (s.size() >= 11 && isNumeric(s)) return Kind::Mobile;
    return Kind::Neither;
}

Request ipRequest(const QString& address) {
    return {hosts::base(hosts::Role::IpLocation) + QStringLiteral("/ips.asp?ip=") + address +
                QStringLiteral("&action=2"),
            QStringLiteral("GET"),
            {},
            {}};
}

Request mobileRequest(const QString& number) {
    const QString base = hosts::base(hosts::Role::MobileArea);
    const QString referer = base + QStringLiteral("/newecare/NumberArea.do?menuid=qryTelLocate"
                                                  "&linkurl=null&productID=BrandGotone"
                                                  "&pageid=544220637");
    return {base + QStringLiteral("/newecare/NumberArea.do?act=commitService"),
            QStringLiteral("POST"),
            gbk::encode(QStringLiteral("menuid=qryTelLocate&productID=BrandGotone&searchName="
                                       "&search=&qryNumber=") +
                        number),
            QStringLiteral("Connection: Keep-Alive") + Eol + QStringLiteral("Referer: ") + referer +
                Eol + QStringLiteral("Content-Type: application/x-www-form-urlencoded")};
}

Result mobileResult(const QString& body, const QString& number) {
    if (body.contains(InvalidMarker)) return {InvalidNumber, true};
    const qsizetype first = body.indexOf(number);
    if (first < 0) return {SearchFailed, false};
    const QString rest = body.mid(first);
    // The first occurrence opens rest; the answer follows the second one.
    const qsizetype second = rest.indexOf(number, 10);
    if (second < 0) return {SearchFailed, false};
    QString r = cutAtCellEnd(rest.mid(second));
    r.remove(u'\t');
    r.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return {r + Eol + Eol + MobileSource, true};
}

Result ipResult(const QString& body) {
    if (body.contains(InvalidMarker)) return {InvalidNumber, true};
    const qsizetype start = body.indexOf(IpMarker);
    if (start < 0) return {IpNotFound, true};
    QString r = cutAtCellEnd(body.mid(start));
    r.replace(QStringLiteral("</li>"), Eol);
    r.remove(QStringLiteral("<li>"));
    r.remove(QStringLiteral("</ul>"));
    return {r + Eol + Eol + IpSource, false};
}

} // namespace lookup
