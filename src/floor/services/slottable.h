#pragma once

#include "net/hosts.h"

#include <QString>
#include <array>

// The sixteen transfer slots of a site query: which service each asks, which
// figure, cell and history key it fills. How the request is made and its
// answer read is the service's definition (services/definitions.h). The
// requests, the parsers, the engine columns and the panel all read this one
// table.
namespace site {

constexpr int FirstSiteSlot = 1;
constexpr int LastSiteSlot = 16;
constexpr int SiteSlotCount = LastSiteSlot - FirstSiteSlot + 1;

// How the body of an answer becomes text (a definition's "decoding").
enum class Decoding {
    Utf8FirstChunk, // the first chunk only, as UTF-8: the figure sits at the start
    Gbk,            // every chunk, as GBK
    Utf8,           // the whole body, as UTF-8
};
// The decoding a definition names; UTF-8 for any other name.
Decoding decodingNamed(const QString& name);

// How an answer is read.
enum class Figure {
    AlexaRank, // the toolbar data reply
    SogouRank, // the rank "n/m", and from the same page the backlink count
    ChinaRank, // the overview page
    Count,     // a count only
};

// The address a click on the slot's result opens.
enum class Detail {
    Request,   // the request's own address
    AlexaInfo, // the site-information page (alexaInfoUrl)
};

struct SiteSlot {
    int slot = 0;
    // The service's name in the definitions (services/definitions.h).
    const char* name = "";
    // The built-in host of the service.
    hosts::Role service = hosts::Role::Baidu;
    Detail detail = Detail::Request;
    Figure figure = Figure::Count;
    // The rank bar the answer fills, 1 to 4 as in "Pb1" to "Pb4"; 0 for none.
    int rankBar = 0;
    // The count cell: engine column (index into engines()), -1 for none, and
    // element 0 for indexed pages, 1 for backlinks.
    int engine = -1;
    int element = 0;
    // History key of the count.
    const char* countKey = nullptr;
    // History key of the rank, for the rank slots.
    const char* rankKey = nullptr;
    // Caption of the rank, as its box and the command line name it (UTF-8).
    const char* rankName = nullptr;
};

// A smaller figure is the better one: the world and China ranks count places.
constexpr bool smallerIsBetter(Figure figure) {
    return figure == Figure::AlexaRank || figure == Figure::ChinaRank;
}

// Slots 1 to 16, in slot order.
const std::array<SiteSlot, SiteSlotCount>& slotTable();

// The entry of slot, null outside 1 to 16.
const SiteSlot* siteSlot(int slot);

// The slot that fills engine's count of element (0 indexed pages, 1
// backlinks); null when there is none.
const SiteSlot* countSlot(int engine, int element);

} // namespace site
