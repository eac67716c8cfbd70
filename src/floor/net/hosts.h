#pragma once

#include <QString>

// The one table of outside hosts the program talks to, by role.
namespace hosts {

enum class Role {
    AlexaData,         // toolbar data endpoint (site overview slot 1)
    AlexaInfo,         // Chinese site-information pages
    Sogou,             // web search
    ChinaRank,         // overview pages
    Baidu,             // web search
    GoogleHk,          // web search, Hong Kong
    GoogleCn,          // Google's short home page for China
    YahooCn,           // site explorer
    Soso,              // web search
    Youdao,            // web search
    BingCn,            // web search, China
    GooglePageRank,    // toolbar PageRank service
    Whois,             // whois CGI service
    IpLocation,        // IP-location service
    MobileArea,        // mobile-number area service
    MakerHome,         // the maker's home page
    MakerProduct,      // product page: update history, feature notes, cautions
    MakerStartup,      // start-up page loaded silently at start
    MakerUpdate,       // update server
    Advert,            // advertising page of the red line under the address row
    DotNetDownload,    // runtime redistributable download
    IcpRegistry,       // national website-filing registry (a filing link is no friend link)
    IcpRegistryFormer, // the registry's former host, still linked from older pages

    // Keyword ranking: the search hosts not listed above, and the hosts whose
    // links the rank count of a result page skips or counts.
    YahooCnSearch,  // web search, China
    YahooCnAnswers, // question-and-answer pages
    GoogleCnMain,   // Google China: result links and the later Referer line
    GoogleCnNews,   // Google China news
    GoogleCnMaps,   // Google China maps
    BaiduBaike,     // Baidu encyclopedia
    BaiduCache,     // Baidu page cache (snapshots)
    BaiduTop,       // Baidu top lists
    BaiduPromotion, // Baidu's sign-up pages for paid listings
    BaiduUtility,   // Baidu's feedback and click-through service
    SogouTv,        // Sogou TV search
    SogouMusic,     // Sogou music search
    SogouVideo,     // Sogou video search
    SogouPicture,   // Sogou picture search
    SohuNews,       // news of Sogou's parent portal, boxed into Sogou's results
    SosoCache,      // Soso page cache
    SosoNews,       // Soso news
    YoudaoShopping, // Youdao shopping search
    YoudaoImage,    // Youdao image search
    YoudaoVideo,    // Youdao video search
    YoudaoMusic,    // Youdao music search
    YoudaoNews,     // Youdao news search
};

// Host name only, no scheme ("www.baidu.com").
QString host(Role role);
// "http://" + host.
QString base(Role role);

} // namespace hosts
