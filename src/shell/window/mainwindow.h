#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <array>

#include "services/pagerank.h"
#include "ui/toolhost.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabBar;
class QWidget;
class BalloonTip;
class ClickableLabel;
class SitePanel;
class LookupPanel;
class FriendLinksPanel;
class AnalysisPanel;
class KeywordPanel;
class ToolsPanel;
class SettingsWindow;
class RuntimeDownloadWindow;
namespace net {
class SlotGroup;
class TransferSlot;
} // namespace net
namespace update {
class Updater;
}

// frmMain: the one main window. It owns the tab strip, the address row, the
// transfer slots and one panel per tool; the query button dispatches to the
// panel of the selected tab.
class MainWindow : public QMainWindow, public ToolHost {
    Q_OBJECT
public:
    // Tabs, numbered as the tab strip shows them.
    enum Tab { TabSite = 1, TabLookup, TabFriendLinks, TabAnalysis, TabKeyword, TabTools };
    static constexpr int TabCount = TabTools;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Window width and height in pixels (fixed).
    static constexpr int WindowWidth = 798;
    static constexpr int WindowHeight = 611;

    void load();
    // Fills the address box from the frequent-address list and the default.
    void loadUrls();

    // ToolHost
    QString addressText() const override;
    net::SlotGroup* siteSlots() const override { return m_siteSlots; }
    void showBalloon(QWidget* control, const QString& title, const QString& text) override;
    site::PageRankClient* pageRank() override { return &m_pageRank; }
    void requestRuntimeDownload() override;
    void openAddress(const QString& address) override;
    void reloadAddresses() override { loadUrls(); }
    QWidget* hostWindow() override { return this; }

    // The query button: dispatches to the panel of the selected tab.
    void onQueryClicked();

    int currentTab() const;
    void selectTab(int tab);

    net::TransferSlot* updateSlot() const { return m_updateSlot; }
    update::Updater* updater() const { return m_updater; }
    // The runtime download window while it is open.
    RuntimeDownloadWindow* runtimeDownloadWindow() const;
    QComboBox* addressBox() const { return m_addressBox; }
    BalloonTip* balloon() const { return m_balloon; }

    SitePanel* sitePanel() const;
    // The other tabs' panels are built the first time they are shown or asked
    // for here.
    LookupPanel* lookupPanel();
    FriendLinksPanel* friendLinksPanel();
    AnalysisPanel* analysisPanel();
    KeywordPanel* keywordPanel();
    ToolsPanel* toolsPanel();
    // frmSet, null until the "设置" button opened it or after it was closed.
    SettingsWindow* settingsWindow() const;
    // The "设置" button: opens the settings window, or brings it to the front.
    void showSettings();

signals:
    // A Yes on a missing-runtime question; the runtime download window
    // answers it.
    void runtimeDownloadRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A tab's panel as built: the widget, and the interface the window drives
    // it through (null for a tab the window does not drive).
    struct BuiltPanel {
        QWidget* widget = nullptr;
        ToolPanel* tool = nullptr;
    };
    // Everything the window knows of one tab.
    struct TabInfo {
        const char* caption; // on the tab strip
        // The panel sits inside the address row's container, which shows
        // only with these tabs; the others sit beside it.
        bool inAddressRow;
        QRect place; // the panel's geometry in its parent
        // "查询" (and Enter in the address box) runs this tab's own query;
        // otherwise it runs the site overview.
        bool ownQuery;
        // Builds the panel in parent, placed and hidden.
        BuiltPanel (*build)(MainWindow* window, QWidget* parent, const QRect& place);
    };
    // The tabs in strip order: entry tab - 1.
    static const std::array<TabInfo, TabCount>& tabTable();
    static const TabInfo& tabInfo(int tab);

    void buildUi();
    void onTabChanged();
    // The tab's panel, built the first time it is asked for.
    const BuiltPanel& panel(int tab);
    // The panel if it has been built, else null.
    QWidget* builtPanel(int tab) const;
    ToolPanel* panelOf(int tab);
    void unload();
    // The start-up page and the update check, once after load().
    void startNetwork();
    // The address box's font and list, once the window has drawn itself.
    void finishAddressBox();
    static QFont addressFont();
    static constexpr int NetworkStartFallbackMs = 1000;

    QTabBar* m_tabs = nullptr;
    QFrame* m_tabPane = nullptr;
    QFrame* m_addressFrame = nullptr; // address row + the panels inside it
    QComboBox* m_addressBox = nullptr;
    QPushButton* m_queryButton = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QLabel* m_schemeLabel = nullptr;
    ClickableLabel* m_advertLink = nullptr;
    QLabel* m_updateStatus = nullptr;
    QLabel* m_contactLine = nullptr;
    ClickableLabel* m_productLogo = nullptr;
    ClickableLabel* m_homeLogo = nullptr;

    std::array<BuiltPanel, TabCount> m_panels;
    bool m_networkStartPending = false;
    bool m_addressBoxPending = false;
    bool m_queryClicked = false; // the analysis report says "querying" once built

    net::SlotGroup* m_siteSlots = nullptr;
    net::TransferSlot* m_updateSlot = nullptr;
    net::TransferSlot* m_startPage = nullptr; // Wb1
    BalloonTip* m_balloon = nullptr;
    QPointer<SettingsWindow> m_settingsWindow;
    site::PageRankClient m_pageRank;
    update::Updater* m_updater = nullptr;
    QPointer<RuntimeDownloadWindow> m_runtimeWindow; // frmDown, created on first use
};
