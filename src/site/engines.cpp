/*
 * Holds the fixed table of the seven search engines in column order and finds an engine by its
 * caption.
 */
#include "site/engines.h"

#include "net/hosts.h"

namespace site {

const std::array<Engine, EngineCount>& engines() {
    using hosts::Role;
    // Built once on the first call and shared by every later call; each entry's position is the
    // index engineIndex returns.
    static const std::array<Engine, EngineCount> table{{
        {QStringLiteral("百度"), QStringLiteral("lblBaidu"), QStringLiteral("baidusite"),
         QStringLiteral("bakdulink"), 4, 5, hosts::base(Role::Baidu)},
        {QStringLiteral("谷歌"), QStringLiteral("lblGoogle"), QStringLiteral("googlesite"),
         QStringLiteral("googlelink"), 6, 7, hosts::base(Role::GoogleCn)},
        {QStringLiteral("雅虎"), QStringLiteral("lblYahoo"), QStringLiteral("yahoosite"),
         QStringLiteral("yahoolink"), 8, 9, hosts::base(Role::YahooCn)},
        {QStringLiteral("搜狗"), QStringLiteral("lblSougou"), QStringLiteral("sougousite"),
         QStringLiteral("sougoulink"), 10, 2, hosts::base(Role::Sogou)},
        {QStringLiteral("搜搜"), QStringLiteral("lblSoso"), QStringLiteral("sososite"),
         QStringLiteral("sosolink"), 11, 12, hosts::base(Role::Soso)},
        {QStringLiteral("有道"), QStringLiteral("lbl163"), QStringLiteral("youdaosite"),
         QStringLiteral("youdaolink"), 13, 14, hosts::base(Role::Youdao)},
        {QStringLiteral("必应"), QStringLiteral("lblBing"), QStringLiteral("bingsite"),
         QStringLiteral("binglink"), 15, 16, hosts::base(Role::BingCn)},
    }};
    return table;
}

int engineIndex(const QString& caption) {
    const auto& t = engines();
    // Exact, case-sensitive comparison; with no match the result is -1.
    for (int i = 0; i < EngineCount; ++i)
        if (t[size_t(i)].caption == caption) return i;
    return -1;
}

} // namespace site
