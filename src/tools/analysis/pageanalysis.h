#pragma once

#include "services/definitions.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The page-analysis reports: keyword density, META check, whois record and
// the Baidu front-page check. Every function works on a page text (the page
// lower-cased, see net::pageText) and returns report text with CR LF breaks,
// ready to be appended to the report box.
namespace analysis {

// Shown in an empty keyword box; it counts as no keyword.
extern const QString KeywordPlaceholder;

// 90 ">" in a row; closes every report block.
QString separatorLine();
// text, CR LF, CR LF, separator line, CR LF, CR LF.
QString block(const QString& text);

// Whether a keyword box holds a keyword: trimmed, neither empty nor the placeholder.
bool hasKeyword(const QString& boxText);

// Three lines: the count of matches of keyword (used as a pattern, case
// ignored), its density (characters of the keyword times the count, over the
// characters of the page) as a percentage with two decimals, and the advice.
// No report when the keyword is not a valid pattern or the page is empty.
std::optional<QString> keywordDensity(const QString& pageText, const QString& keyword);

// Title, keywords and description, each with its verdict, each followed by
// CR LF, CR LF.
QString checkMeta(const QString& pageText);

// The whole URL of the whois request for an address, as the definitions make
// it: "www." dropped, "{name}" and "{suffix}" of the "whois" request the name
// and suffix (two parts, or the second and third joined); without them, as the
// built-in file does. None for an address without a dot.
std::optional<QString> whoisUrl(const services::Definitions& definitions, const QString& address);
std::optional<QString> whoisUrl(const QString& address);

// What a whois reply yields.
struct WhoisResult {
    enum class Kind {
        NoRecord, // the service knows no such domain: text is the block to append
        Record,   // text is the record's block followed by the closing line
        Unknown,  // a reply in another layout: nothing to append
    };
    Kind kind = Kind::Unknown;
    QString text;
};
// Read as the "whois" definition says (notices, resultStart, resultOpen,
// resultEnd); without definitions, the built-in one.
WhoisResult whoisReport(const services::Definitions& definitions, const QString& pageText);
WhoisResult whoisReport(const QString& pageText);

// The Baidu web search for a keyword (encoded as the "baidu-frontpage"
// definition says, GBK in the built-in file).
QString frontPageUrl(const services::Definitions& definitions, const QString& keyword);
QString frontPageUrl(const QString& keyword);
// The front-page block: whether site appears in the result page, naming keyword.
QString frontPageReport(const QString& pageText, const QString& site, const QString& keyword);

// What the whois or front-page definition reads on body, a saved answer
// page; nothing for another service.
std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& site, const QString& keyword);

} // namespace analysis
