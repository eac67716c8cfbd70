/*
 * Builds, once, the table of the seven engines in column order, with each engine's caption,
 * cell-name stem and home page. It then fills in each engine's two slots and history keys from the
 * slot table. engineIndex looks up a caption by scanning this table.
 */
#include "site/engines.h"

#include "net/hosts.h"
#include "services/slottable.h"

namespace site {

namespace {

std::array<Engine, EngineCount> buildEngines() {
    using hosts::Role;
    std::array<Engine, EngineCount> table{{
        {QStringLiteral("百度"), QStringLiteral("lblBaidu"), hosts::base(Role::Baidu)},
        {QStringLiteral("谷歌"), QStringLiteral("lblGoogle"), hosts::base(Role::GoogleCn)},
        {QStringLiteral("雅虎"), QStringLiteral("lblYahoo"), hosts::base(Role::YahooCn)},
        {QStringLiteral("搜狗"), QStringLiteral("lblSougou"), hosts::base(Role::Sogou)},
        {QStringLiteral("搜搜"), QStringLiteral("lblSoso"), hosts::base(Role::Soso)},
        {QStringLiteral("有道"), QStringLiteral("lbl163"), hosts::base(Role::Youdao)},
        {QStringLiteral("必应"), QStringLiteral("lblBing"), hosts::base(Role::BingCn)},
    }};
    // A slot with element 0 is the engine's indexed-page count and any other element is its
    // backlink count. Slots whose engine lies outside 0..6 are skipped. When two slots share an
    // engine and an element, the later one wins.
    for (const SiteSlot& s : slotTable()) {
        if (s.engine < 0 || s.engine >= EngineCount) continue;
        Engine& e = table[size_t(s.engine)];
        (s.element == 0 ? e.siteSlot : e.linkSlot) = s.slot;
        (s.element == 0 ? e.siteKey : e.linkKey) = QString::fromLatin1(s.countKey);
    }
    return table;
}

} // namespace

const std::array<Engine, EngineCount>& engines() {
    // The table is built on the first call. Function-local static initialisation runs only once,
    // even with several threads.
    static const std::array<Engine, EngineCount> table = buildEngines();
    return table;
}

int engineIndex(const QString& caption) {
    const auto& t = engines();
    for (int i = 0; i < EngineCount; ++i)
        if (t[size_t(i)].caption == caption) return i;
    return -1;
}

} // namespace site
