#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QWidget;
class ClsTip;
class SitePanel;
class LookupPanel;
class FriendLinksPanel;
class AnalysisPanel;
class KeywordPanel;
class ToolsPanel;
namespace net {
class SlotGroup;
class TransferSlot;
} // namespace net

// frmMain: the one main window. It owns the tab strip, the address row, the
// transfer slots and one panel per tool; the query button dispatches to the
// panel of the selected tab.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Tabs, numbered as the tab strip shows them.
    enum Tab { TabSite = 1, TabLookup, TabFriendLinks, TabAnalysis, TabKeyword, TabTools };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Window width and height in pixels (fixed).
    static constexpr int WindowWidth = 798;
    static constexpr int WindowHeight = 611;

    // The program's fonts: a CJK face for everything, the named faces of the
    // layout mapped to installed ones.
    static void setUpFonts();

    void Form_Load();
    void loadUrls();
    void SetToolTip(QWidget* cTrl, const QString& sTitle, const QString& sContent);

    void cmdQuery_Click();
    void Query() { cmdQuery_Click(); }
    // The address box text trimmed, its first seven characters dropped when it
    // begins with "http" in any case.
    QString normalizeAddress() const;
    static QString normalizeAddress(const QString& text);

    int currentTab() const;
    void selectTab(int tab);

    // Members the tools share.
    QString searchUrl; // site of the current site query, its history section
    QString friendSiteAddress;
    QString keyWordUrl;

    net::SlotGroup* Inet1() const { return m_inet1; }
    net::TransferSlot* inetUpdate() const { return m_inetUpdate; }
    QComboBox* cmbAddr() const { return m_cmbAddr; }
    ClsTip* toolTip() const { return m_tip; }

    SitePanel* sitePanel() const { return m_site; }
    LookupPanel* lookupPanel() const { return m_lookup; }
    FriendLinksPanel* friendLinksPanel() const { return m_friendLinks; }
    AnalysisPanel* analysisPanel() const { return m_analysis; }
    KeywordPanel* keywordPanel() const { return m_keyword; }
    ToolsPanel* toolsPanel() const { return m_tools; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void Tab1_Click();
    void Form_Unload();

    QTabBar* m_tab1 = nullptr;
    QFrame* m_tabPane = nullptr;
    QFrame* m_frame1_1 = nullptr; // address row + tabs 1, 3, 4, 5
    QComboBox* m_cmbAddr = nullptr;
    QPushButton* m_cmdQuery = nullptr;
    QPushButton* m_cmdManage = nullptr;
    QLabel* m_label10 = nullptr;
    QLabel* m_label18 = nullptr;
    QLabel* m_lblUpdate = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_picture1 = nullptr;
    QLabel* m_picture2 = nullptr;

    SitePanel* m_site = nullptr;
    LookupPanel* m_lookup = nullptr;
    FriendLinksPanel* m_friendLinks = nullptr;
    AnalysisPanel* m_analysis = nullptr;
    KeywordPanel* m_keyword = nullptr;
    ToolsPanel* m_tools = nullptr;

    net::SlotGroup* m_inet1 = nullptr;
    net::TransferSlot* m_inetUpdate = nullptr;
    net::TransferSlot* m_startPage = nullptr; // Wb1
    ClsTip* m_tip = nullptr;
};
