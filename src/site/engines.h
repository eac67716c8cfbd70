#pragma once

#include <QString>
#include <array>

// The seven search engines of the site overview, in column order.
namespace site {

struct Engine {
    QString caption;    // column heading and chart engine name
    QString labelArray; // object-name stem of the engine's four cells
    QString siteKey;    // history key of the indexed-page count
    QString linkKey;    // history key of the backlink count
    int siteSlot;       // transfer slot of the indexed-page count
    int linkSlot;       // transfer slot of the backlink count
    QString homePage;   // opened by a click on the column heading
};

constexpr int EngineCount = 7;

const std::array<Engine, EngineCount>& engines();

// Index of the engine whose caption is text, -1 when none.
int engineIndex(const QString& caption);

} // namespace site
