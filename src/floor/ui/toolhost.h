#pragma once

#include <QString>

class QWidget;
namespace net {
class SlotGroup;
}
namespace site {
class PageRankClient;
}

// What a tool panel or window may ask of the window that hosts it, and no
// more. The main window implements it; a panel test implements it with a
// small fake.
class ToolHost {
public:
    virtual ~ToolHost() = default;

    // The address box's text as typed.
    virtual QString addressText() const = 0;
    // The site transfer slots Inet1(1) to Inet1(22).
    virtual net::SlotGroup* siteSlots() const = 0;
    // Shows the one balloon of the window, with title and text, over control;
    // a new call replaces the previous balloon.
    virtual void showBalloon(QWidget* control, const QString& title, const QString& text) = 0;
    // The shared PageRank client.
    virtual site::PageRankClient* pageRank() = 0;
    // The user agreed to download the runtime the PageRank component needs.
    virtual void requestRuntimeDownload() = 0;
    // Opens an address (or a bare host) in the system web browser.
    virtual void openAddress(const QString& address) = 0;
    // The frequent-address list changed in config.ini: reload the address box.
    virtual void reloadAddresses() = 0;
    // Parent for the windows a tool opens (chart, settings, download).
    virtual QWidget* hostWindow() = 0;

    // The one question asked when the PageRank component cannot be used: a
    // Yes passes on to requestRuntimeDownload(). The box belongs to parent's
    // window. Returns whether the download was asked for.
    bool offerRuntimeDownload(QWidget* parent);
};

// A tab's panel, as the host drives it.
class ToolPanel {
public:
    virtual ~ToolPanel() = default;
    // The query button (or Enter in the address box) while this tab is shown.
    virtual void runQuery() {}
    // The tab has just been selected.
    virtual void activated() {}
    // The address box's text changed, or an entry was picked, while this tab
    // is shown.
    virtual void addressChanged() {}
};
