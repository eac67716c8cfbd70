#pragma once

#include "keyword/settings.h"
#include "net/hosts.h"

#include <QString>
#include <array>
#include <memory>

namespace services {
class Definitions;
struct Definition;
} // namespace services

// The result-page requests of a keyword query, the result links a click
// opens, and the checks of the tab's inputs before a query.
namespace keyword {

enum class Encoding { Gbk, Utf8 };

// Engine k (1 to 7) is entry k - 1: engine box Check3(k - 1), status label
// Label4(k - 1), transfer slot inetKeyWord(k).
struct EngineInfo {
    QString caption;
    hosts::Role host; // the built-in request host
    QString service;  // the engine's name in the definitions: "rank-baidu"
};
const std::array<EngineInfo, EngineCount>& engines();
const EngineInfo& engine(int k);

enum Engine { Baidu = 1, Google, Yahoo, Sogou, Soso, Youdao, Bing };

struct Request {
    QString url;
    QString method;  // as issued: "Get", or empty for the slot's default GET
    QString headers; // extra header lines joined by CR LF; empty for none
};

// How engine k's pages are asked for, from its definition: "http://" + host
// + a template, "{keyword}" the keyword as the engine encodes it, "{page}"
// the page, "{perPage}" the results per page, "{offset}" (page - 1) times
// that, "{host}" the request host.
struct PageRequests {
    QString service;
    Encoding encoding = Encoding::Gbk;
    int fixedPerPage = 0; // results per page whatever was chosen; 0 for none
    int firstOffset = 0;  // the offset page 1 is asked with
};

struct PageReading; // rank.cpp: how a page is read

// Every engine's requests and reading as a definitions object gives them,
// its marks prepared once per definitions object. Immutable: readers on any
// thread share it.
class EngineRules {
public:
    explicit EngineRules(const services::Definitions& definitions);
    ~EngineRules();
    EngineRules(const EngineRules&) = delete;
    EngineRules& operator=(const EngineRules&) = delete;

    // The rules of a definitions object, made on first use and kept with it.
    static const EngineRules& of(const services::Definitions& definitions);
    static const EngineRules& builtIn();

    const services::Definitions& definitions() const { return m_definitions; }
    // The definition of engine k; never null for 1 to 7 (an empty one when
    // the file has none).
    const services::Definition& definition(int k) const;
    const PageRequests& requests(int k) const;
    const PageReading& reading(int k) const;

private:
    const services::Definitions& m_definitions;
    std::array<PageRequests, EngineCount> m_requests;
    std::array<std::unique_ptr<PageReading>, EngineCount> m_readings;
};

// The keyword as engine k puts it into its query string.
QString encodedKeyword(const EngineRules& rules, int k, const QString& keyword);
QString encodedKeyword(int k, const QString& keyword);

// The first request of engine k when a query starts at page. The functions
// without rules ask as the built-in definitions say.
Request firstPageRequest(const EngineRules& rules, int k, const QString& keyword, int page,
                         int perPage);
Request firstPageRequest(int k, const QString& keyword, int page, int perPage);
// The request for page of engine k while it pages on.
Request nextPageRequest(const EngineRules& rules, int k, const QString& keyword, int page,
                        int perPage);
Request nextPageRequest(int k, const QString& keyword, int page, int perPage);

// The result page a click on engine k's status opens once the site was found
// on page.
QString resultLink(const EngineRules& rules, int k, const QString& keyword, int page, int perPage);
QString resultLink(int k, const QString& keyword, int page, int perPage);

// Results per page engine k asks for when perPage was chosen.
int perPageOf(const EngineRules& rules, int k, int perPage);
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
