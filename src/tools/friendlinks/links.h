#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The friend-link checker's plain logic: which hosts a home page links to,
// where each linked host is asked about, and what the answers say.
namespace friendlinks {

// Cell texts of the link list.
inline const QString Zero = QStringLiteral("0");
inline const QString NoSnapshot = QStringLiteral("无快照");
inline const QString LinksBack = QStringLiteral("有");
inline const QString NoLinkBack = QStringLiteral("  无");
inline const QString Unreachable = QStringLiteral("无法到达");

// The home page's text as the link search reads it: lower case, GBK when the
// page says so (spaces ignored in that test), and then with every line feed
// written as CR LF.
QString linkPageText(const QByteArray& body);

// The host the address box names, as links write it: lower case, without
// blanks around it, without "http://" or "https://" and without any path.
QString ownHost(const QString& addressText);

// The linked hosts of a page text, in order of first appearance: every
// absolute "http://" link written right after "<a href=" (bare or after one
// double quote), its host only; the site itself, the filing registry and
// repeats left out.
QStringList extractLinks(const QString& pageText, const QString& addressText);

// Where a linked host is asked about.
QString baiduRequestUrl(const QString& host);
QString alexaRequestUrl(const QString& host);

// Baidu's count of indexed pages and date of the latest snapshot.
struct BaiduCells {
    QString count;
    QString snapshot;
    // False when the host could not serve as a pattern: both cells are "NA".
    bool ok = true;
};
BaiduCells readBaidu(const QString& answerText, const QString& host);

// The Alexa rank of an answer, "NA" when it holds none.
QString readAlexa(const QString& answerText);

// Whether a linked host's home page mentions the examined site.
bool mentionsSite(const QString& pageText, const QString& friendSite);

} // namespace friendlinks
