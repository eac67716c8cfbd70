#include "services/slottable.h"

namespace site {

using hosts::Role;

Decoding decodingNamed(const QString& name) {
    if (name == QLatin1String("gbk")) return Decoding::Gbk;
    if (name == QLatin1String("utf8-first-chunk")) return Decoding::Utf8FirstChunk;
    return Decoding::Utf8;
}

const std::array<SiteSlot, SiteSlotCount>& slotTable() {
    static const std::array<SiteSlot, SiteSlotCount> table{{
        {.slot = 1,
         .name = "alexa-rank",
         .service = Role::AlexaData,
         .detail = Detail::AlexaInfo,
         .figure = Figure::AlexaRank,
         .rankBar = 3,
         .rankKey = "alexa",
         .rankName = "Alexa世界排名"},
        {.slot = 2,
         .name = "sogou-link",
         .service = Role::Sogou,
         .figure = Figure::SogouRank,
         .rankBar = 2,
         .engine = 3,
         .element = 1,
         .countKey = "sougoulink",
         .rankKey = "sougourank",
         .rankName = "搜狗评级"},
        {.slot = 3,
         .name = "chinarank",
         .service = Role::ChinaRank,
         .figure = Figure::ChinaRank,
         .rankBar = 4,
         .rankKey = "chinaRank",
         .rankName = "ChinaRank中国排名"},
        {.slot = 4,
         .name = "baidu-site",
         .service = Role::Baidu,
         .engine = 0,
         .element = 0,
         .countKey = "baidusite"},
        {.slot = 5,
         .name = "baidu-link",
         .service = Role::Baidu,
         .engine = 0,
         .element = 1,
         // Spelt so in every history file written so far.
         .countKey = "bakdulink"},
        {.slot = 6,
         .name = "google-site",
         .service = Role::GoogleHk,
         .engine = 1,
         .element = 0,
         .countKey = "googlesite"},
        {.slot = 7,
         .name = "google-link",
         .service = Role::GoogleHk,
         .engine = 1,
         .element = 1,
         .countKey = "googlelink"},
        {.slot = 8,
         .name = "yahoo-site",
         .service = Role::YahooCn,
         .engine = 2,
         .element = 0,
         .countKey = "yahoosite"},
        {.slot = 9,
         .name = "yahoo-link",
         .service = Role::YahooCn,
         .engine = 2,
         .element = 1,
         .countKey = "yahoolink"},
        {.slot = 10,
         .name = "sogou-site",
         .service = Role::Sogou,
         .engine = 3,
         .element = 0,
         .countKey = "sougousite"},
        {.slot = 11,
         .name = "soso-site",
         .service = Role::Soso,
         .engine = 4,
         .element = 0,
         .countKey = "sososite"},
        {.slot = 12,
         .name = "soso-link",
         .service = Role::Soso,
         .engine = 4,
         .element = 1,
         .countKey = "sosolink"},
        {.slot = 13,
         .name = "youdao-site",
         .service = Role::Youdao,
         .engine = 5,
         .element = 0,
         .countKey = "youdaosite"},
        {.slot = 14,
         .name = "youdao-link",
         .service = Role::Youdao,
         .engine = 5,
         .element = 1,
         .countKey = "youdaolink"},
        {.slot = 15,
         .name = "bing-site",
         .service = Role::BingCn,
         .engine = 6,
         .element = 0,
         .countKey = "bingsite"},
        {.slot = 16,
         .name = "bing-link",
         .service = Role::BingCn,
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
