#include "services/slottable.h"

namespace site {

using hosts::Role;

const std::array<SiteSlot, SiteSlotCount>& slotTable() {
    // The toolbar data endpoint (slot 1): the two fixed pieces of its query
    // are joined without "&", as the toolbar sends them; so are "{host}" and
    // "ast=" in the Sogou backlink query (slot 2).
    static const std::array<SiteSlot, SiteSlotCount> table{{
        {.slot = 1,
         .service = Role::AlexaData,
         .request = "/data/Wm7R/3+kZ825bH?cli=10&dat=snba&ver=7.0&cdt=alx_vw=20&wid=31472"
                    "act=11111111111&ss=1024x768&bw=639&t=0&ttl=1907&vis=1&rq=23&url={site}",
         .detail = Detail::AlexaInfo,
         .decoding = Decoding::Utf8FirstChunk,
         .figure = Figure::AlexaRank,
         .rankBar = 3,
         .rankKey = "alexa",
         .rankName = "Alexa世界排名"},
        {.slot = 2,
         .service = Role::Sogou,
         .request = "/web?query=link%3A{site}&_asf={host}ast=1263388880&w=01019900&p=40040100",
         .headers = Headers::Browser,
         .decoding = Decoding::Gbk,
         .figure = Figure::SogouRank,
         .rankBar = 2,
         .engine = 3,
         .element = 1,
         .countKey = "sougoulink",
         .rankKey = "sougourank",
         .rankName = "搜狗评级"},
        {.slot = 3,
         .service = Role::ChinaRank,
         .request = "/overview/Info.do?url={site}",
         .decoding = Decoding::Gbk,
         .figure = Figure::ChinaRank,
         .rankBar = 4,
         .rankKey = "chinaRank",
         .rankName = "ChinaRank中国排名"},
        {.slot = 4,
         .service = Role::Baidu,
         .request = "/s?wd=site%3A{site}",
         .decoding = Decoding::Gbk,
         .engine = 0,
         .element = 0,
         .countKey = "baidusite"},
        {.slot = 5,
         .service = Role::Baidu,
         .request = "/s?cl=3&wd=domain:{site}",
         .decoding = Decoding::Gbk,
         .engine = 0,
         .element = 1,
         // Spelt so in every history file written so far.
         .countKey = "bakdulink"},
        {.slot = 6,
         .service = Role::GoogleHk,
         .request = "/search?hl=zh-CN&source=hp&q=site%3A{site}&meta=&aq=f&aqi=&aql=&oq=&gs_rfai=",
         .headers = Headers::BrowserAndGoogleHome,
         .engine = 1,
         .element = 0,
         .countKey = "googlesite"},
        {.slot = 7,
         .service = Role::GoogleHk,
         .request =
             "/search?hl=zh-CN&source=hp&q=link%3A{site}&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq=",
         .headers = Headers::Browser,
         .engine = 1,
         .element = 1,
         .countKey = "googlelink"},
        {.slot = 8,
         .service = Role::YahooCn,
         .request = "/search?p={site}",
         .headers = Headers::Browser,
         .engine = 2,
         .element = 0,
         .countKey = "yahoosite"},
        {.slot = 9,
         .service = Role::YahooCn,
         .request = "/search?p={site}&bwm=i",
         .headers = Headers::Browser,
         .engine = 2,
         .element = 1,
         .countKey = "yahoolink"},
        {.slot = 10,
         .service = Role::Sogou,
         .request = "/web?query=site%3A{site}&_asf={host}&_ast=1263410508&w=01019900&p=40040100",
         .headers = Headers::Browser,
         .decoding = Decoding::Gbk,
         .engine = 3,
         .element = 0,
         .countKey = "sougousite"},
        {.slot = 11,
         .service = Role::Soso,
         .request = "/q?pid=s.idx&w=site%3A{site}",
         .headers = Headers::Browser,
         .decoding = Decoding::Gbk,
         .engine = 4,
         .element = 0,
         .countKey = "sososite"},
        {.slot = 12,
         .service = Role::Soso,
         .request = "/q?pid=s.idx&w=link%3A{site}",
         .headers = Headers::Browser,
         .decoding = Decoding::Gbk,
         .engine = 4,
         .element = 1,
         .countKey = "sosolink"},
        {.slot = 13,
         .service = Role::Youdao,
         .request = "/search?q=site%3A{site}&ue=utf8&keyfrom=web.index",
         .headers = Headers::Browser,
         .engine = 5,
         .element = 0,
         .countKey = "youdaosite"},
        {.slot = 14,
         .service = Role::Youdao,
         .request = "/search?ue=utf8&keyfrom=web.index&q=link:{site}",
         .headers = Headers::Browser,
         .engine = 5,
         .element = 1,
         .countKey = "youdaolink"},
        {.slot = 15,
         .service = Role::BingCn,
         .request = "/search?form=QBLH&filt=all&q=site:{site}",
         .engine = 6,
         .element = 0,
         .countKey = "bingsite"},
        {.slot = 16,
         .service = Role::BingCn,
         .request = "/search?form=QBLH&filt=all&q=link:{site}",
         .engine = 6,
         .element = 1,
         .countKey = "binglink"},
    }};
    return table;
}

const SiteSlot* siteSlot(int slot) {
    if (slot < FirstSiteSlot || slot > LastSiteSlot) return nullptr;
    return &slotTable()[size_t(slot - FirstSiteSlot)];
}

const SiteSlot* countSlot(int engine, int element) {
    for (const SiteSlot& s : slotTable())
        if (s.engine == engine && s.element == element && s.countKey) return &s;
    return nullptr;
}

} // namespace site
