#pragma once

#include "keyword/requests.h"

#include "services/definitions.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reading a result page of engine k: the page text, the engine's cut of its
// result list, the site's place on it, the count of results before it and
// what the engine does next.
namespace keyword {

// The query state of one engine, afresh for every query. The page fields are
// 16-bit; a count that leaves its field's range ends the engine.
struct EngineState {
    QString pageText;        // the prepared page being read
    qint32 naturalCount = 0; // results before the current page; the rank once found
    qint16 firstPage = 0;
    qint16 currentPage = 0;
    qint16 perPage = 0;
    qint16 lastPage = 0;
    qint16 pageCount = 0;      // result marks on the current page (engines 3 to 7)
    qint16 sponsoredTotal = 0; // Baidu: sponsored results so far
    qint16 sponsoredLinks = 0; // Baidu: paid-listing marks on the current page
};

// The state of engine k when a query of validated inputs starts. The
// functions without rules read as the built-in definitions say.
EngineState startState(const EngineRules& rules, int k, const Validation& inputs);
EngineState startState(int k, const Validation& inputs);

// Status texts.
QString pendingText(int page); // "正在查询第 N 页"
extern const QString NotFoundText;
// An engine whose request failed at the transport level.
extern const QString ConnectFailedText;

// The page text of an answer: decoded (GBK when the page says so, else
// UTF-8), lower case, every line feed a CR LF, every double quote gone.
QString answerText(const QByteArray& body);

// Cuts engine k's result list out of text and removes what is not an organic
// result. False, with a description, when the page cannot be cut.
bool prepareText(const EngineRules& rules, int k, QString& text, QString* error);
bool prepareText(int k, QString& text, QString* error);

// Position (from 0) of the first match of the site key followed by "/" in
// text, case ignored, the key not escaped; 0 when there is none. *valid is
// false when the key does not form a pattern.
qsizetype firstSiteMatch(const QString& text, const QString& siteKey, bool* valid = nullptr);

// The counts below take a page text as answerText gives it (lower case).
// Result marks on a page of engines 3 to 7.
int pageMarks(const EngineRules& rules, int k, const QString& text);
int pageMarks(int k, const QString& text);

// Baidu's counts on a page, by the built-in marks.
struct BaiduCounts {
    int paidLinks = 0;  // links to its paid-listing click path
    int promoMarks = 0; // ">推广<"
};
BaiduCounts baiduSponsored(const QString& text);
int baiduEncyclopediaLinks(const QString& text);
// "href=http://" on a page.
int linkCount(const QString& text);

// What an engine does after reading a page.
struct Step {
    enum class Kind {
        Found,    // status shows the rank (black), link is the result page
        NextPage, // status shows the next page, request asks for it
        NotFound, // the last page was read without the site
        Failed,   // the page could not be read; status says why
    };
    Kind kind = Kind::Failed;
    QString status;
    QString link;
    Request request;
};

// Reads one answer of engine k for the query's keyword and site key and
// advances its state.
Step readAnswer(const EngineRules& rules, int k, EngineState& state, const QByteArray& body,
                const QString& keyword, const QString& siteKey);
Step readAnswer(int k, EngineState& state, const QByteArray& body, const QString& keyword,
                const QString& siteKey);
// The same from an answer's page text.
Step readPage(const EngineRules& rules, int k, EngineState& state, const QString& text,
              const QString& keyword, const QString& siteKey);
Step readPage(int k, EngineState& state, const QString& text, const QString& keyword,
              const QString& siteKey);

// What engine service's definition ("rank-baidu") reads on body, a saved
// first result page for keyword: the rank of site on it, or why not; nothing
// for another service.
std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& site, const QString& keyword);

} // namespace keyword
