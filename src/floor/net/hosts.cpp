/*
 * Maps each outside-host role to its fixed host name, and builds the plain-http base address from
 * that name. host() is the only place the names are written down, and base() is built on it, so
 * changing a name here changes every address built for that role. Neither function keeps any
 * state.
 */
#include "net/hosts.h"

namespace hosts {

// Each role maps to exactly one literal name. The mapping is not one-to-one: GooglePageRank and
// GoogleCnMain both give the same host. So code must not try to recover a role from a host string.
QString host(Role role) {
    switch (role) {
    case Role::AlexaData:
        return QStringLiteral("data.alexa.com");
    case Role::AlexaInfo:
        return QStringLiteral("cn.alexa.com");
    case Role::Sogou:
        return QStringLiteral("www.sogou.com");
    case Role::ChinaRank:
        return QStringLiteral("www.chinarank.org.cn");
    case Role::Baidu:
        return QStringLiteral("www.baidu.com");
    case Role::GoogleHk:
        return QStringLiteral("www.google.com.hk");
    case Role::GoogleCn:
        return QStringLiteral("g.cn");
    case Role::YahooCn:
        return QStringLiteral("sitemap.cn.yahoo.com");
    case Role::Soso:
        return QStringLiteral("www.soso.com");
    case Role::Youdao:
        return QStringLiteral("www.youdao.com");
    case Role::BingCn:
        return QStringLiteral("cn.bing.com");
    case Role::GooglePageRank:
        return QStringLiteral("www.google.cn");
    case Role::Whois:
        return QStringLiteral("whois.webhosting.info");
    case Role::IpLocation:
        return QStringLiteral("www.ip138.com");
    case Role::MobileArea:
        return QStringLiteral("www.chinamobile.com");
    case Role::MakerHome:
        return QStringLiteral("www.luocen.invalid");
    case Role::MakerProduct:
        return QStringLiteral("tools.luocen.invalid");
    case Role::MakerStartup:
        return QStringLiteral("start.luocen.invalid");
    case Role::MakerUpdate:
        return QStringLiteral("update.luocen.invalid");
    case Role::Advert:
        return QStringLiteral("ad.luocen.invalid");
    case Role::DotNetDownload:
        return QStringLiteral("download.microsoft.com");
    case Role::IcpRegistry:
        return QStringLiteral("beian.miit.gov.cn");
    case Role::IcpRegistryFormer:
        return QStringLiteral("www.miibeian.gov.cn");
    case Role::YahooCnSearch:
        return QStringLiteral("one.cn.yahoo.com");
    case Role::YahooCnAnswers:
        return QStringLiteral("ks.cn.yahoo.com");
    case Role::GoogleCnMain:
        return QStringLiteral("www.google.cn");
    case Role::GoogleCnNews:
        return QStringLiteral("news.google.cn");
    case Role::GoogleCnMaps:
        return QStringLiteral("ditu.google.cn");
    case Role::BaiduBaike:
        return QStringLiteral("baike.baidu.com");
    case Role::BaiduCache:
        return QStringLiteral("cache.baidu.com");
    case Role::BaiduTop:
        return QStringLiteral("top.baidu.com");
    case Role::BaiduPromotion:
        return QStringLiteral("e.baidu.com");
    case Role::BaiduUtility:
        return QStringLiteral("utility.baidu.com");
    case Role::SogouTv:
        return QStringLiteral("tv.sogou.com");
    case Role::SogouMusic:
        return QStringLiteral("mp3.sogou.com");
    case Role::SogouVideo:
        return QStringLiteral("v.sogou.com");
    case Role::SogouPicture:
        return QStringLiteral("pic.sogou.com");
    case Role::SohuNews:
        return QStringLiteral("news.sohu.com");
    case Role::SosoCache:
        return QStringLiteral("cache.soso.com");
    case Role::SosoNews:
        return QStringLiteral("news.soso.com");
    case Role::YoudaoShopping:
        return QStringLiteral("gouwu.youdao.com");
    case Role::YoudaoImage:
        return QStringLiteral("image.youdao.com");
    case Role::YoudaoVideo:
        return QStringLiteral("video.youdao.com");
    case Role::YoudaoMusic:
        return QStringLiteral("mp3.youdao.com");
    case Role::YoudaoNews:
        return QStringLiteral("news.youdao.com");
    }
    return {};
}

QString base(Role role) {
    return QStringLiteral("http://") + host(role);
}

} // namespace hosts
