#pragma once

#include "keyword/settings.h"
#include "net/hosts.h"

#include <QString>
#include <array>

// The result-page requests of a keyword query, the result links a click
// opens, and the checks of the tab's inputs before a query.
namespace keyword {

enum class Encoding { Gbk, Utf8 };

// Engine k (1 to 7) is entry k - 1: engine box Check3(k - 1), status label
// Label4(k - 1), transfer slot inetKeyWord(k).
struct EngineInfo {
    QString caption;
    hosts::Role host;     // the request host
    bool tenPerPage;      // always 10 results per page, whatever was chosen
    Encoding encoding;    // of the keyword in the query string
    hosts::Role linkHost; // host of the result link a click opens
    QString service;      // the engine's name in the definitions: "rank-baidu"
};
const std::array<EngineInfo, EngineCount>& engines();
const EngineInfo& engine(int k);

enum Engine { Baidu = 1, Google, Yahoo, Sogou, Soso, Youdao, Bing };

struct Request {
    QString url;
    QString method;  // as issued: "Get", or empty for the slot's default GET
    QString headers; // extra header lines joined by CR LF; empty for none
};

// The keyword as engine k puts it into its query string.
QString encodedKeyword(int k, const QString& keyword);

// Baidu, page p: "/s?wd=K&rn=n&pn=(p-1)n". The first request of a query names
// its method, the later ones do not; both are GETs.
Request baiduRequest(const QString& keyword, int page, int perPage, bool firstOfQuery);
// Google's first request of a query and every later one (requestGoogleNextPage).
Request googleFirstRequest(const QString& keyword, int page, int perPage);
Request googleNextRequest(const QString& keyword, int page, int perPage);
// requestEnginePage for engines 3 to 7: x is the offset or count the engine's
// address carries (Sogou the per-page count, Soso nothing).
Request enginePageRequest(int k, const QString& keyword, int page, int x);

// The first request of engine k when a query starts at page.
Request firstPageRequest(int k, const QString& keyword, int page, int perPage);
// The request for page of engine k while it pages on.
Request nextPageRequest(int k, const QString& keyword, int page, int perPage);

// The result page a click on engine k's status opens once the site was found
// on page.
QString resultLink(int k, const QString& keyword, int page, int perPage);

// Header blocks of Google's first and later requests.
QString googleFirstHeaders();
QString googleNextHeaders();

// Results per page engine k asks for when perPage was chosen.
int perPageOf(int k, int perPage);

// The numeric value of an input: its leading number, 0 when it has none.
double numericValue(const QString& text);

struct QueryInput {
    QString keyword; // trimmed
    bool anyEngine = false;
    QString perPage;
    QString firstPage;
    QString lastPage;
};

struct Validation {
    bool ok = false;
    QString message;   // the error box's text when not ok
    int timeoutMs = 0; // the box closes by itself after this long
    // When ok: the inputs rounded to integers, half to even.
    int firstPage = 0;
    int lastPage = 0;
    int perPage = 0;
};

// The page fields are 16-bit: no page may be above this.
constexpr int MaxPage = 32767;
constexpr int MaxPerPage = 100;

Validation validateQuery(const QueryInput& input);

} // namespace keyword
