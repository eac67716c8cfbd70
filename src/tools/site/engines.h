#pragma once

#include <QString>
#include <array>

// The seven search engines of the site overview, in column order.
namespace site {

struct Engine {
    QString caption;    // column heading and chart engine name
    QString labelArray; // object-name stem of the engine's four cells
    QString homePage;   // opened by a click on the column heading
    // Filled from the slot table: the slots and history keys of the two counts.
    int siteSlot = 0;
    int linkSlot = 0;
    QString siteKey{};
    QString linkKey{};
};

constexpr int EngineCount = 7;

const std::array<Engine, EngineCount>& engines();

// Index of the engine whose caption is text, -1 when none.
int engineIndex(const QString& caption);

} // namespace site
