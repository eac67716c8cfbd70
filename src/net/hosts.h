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
};

// Host name only, no scheme ("www.baidu.com").
QString host(Role role);
// "http://" + host.
QString base(Role role);

} // namespace hosts
