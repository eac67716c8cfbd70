#include "window/mainwindow.h"

#include "analysis/analysispanel.h"
#include "app/addresses.h"
#include "app/browser.h"
#include "app/dialogs.h"
#include "app/paths.h"
#include "convert/toolspanel.h"
#include "friendlinks/friendlinkspanel.h"
#include "keyword/keywordpanel.h"
#include "lookup/lookuppanel.h"
#include "net/hosts.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "site/sitepanel.h"
#include "text/spaces.h"
#include "ui/balloontip.h"
#include "ui/clickablelabel.h"
#include "ui/layout.h"
#include "update/runtime.h"
#include "update/runtimedownloadwindow.h"
#include "update/updater.h"
#include "window/settingswindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

namespace {

using layout::px;

// The area a tab's controls take below the tab strip, and the result panels
// inside the address row's container.
const QRect ToolAreaRect(px(135), px(1650), 780, 446);
const QRect ResultPanelRect(px(150), px(1260), 760, 358);
// The analysis and keyword panels, a pixel wider and further left.
const QRect WidePanelRect(px(135), px(1260), 761, 358);

// A panel put in its place, hidden until its tab shows.
template <class Panel> Panel* placedHidden(Panel* panel, const QRect& place) {
    panel->setGeometry(place);
    panel->hide();
    return panel;
}
const QString QueryingText = QStringLiteral("正在查询...\r\n");

QString contactLine() {
    return QStringLiteral("联系作者：") + hosts::host(hosts::Role::MakerHome);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    m_siteSlots = new net::SlotGroup(QStringLiteral("Inet1"), 1, 22, this);
    m_updateSlot = new net::TransferSlot(0, this);
    m_updateSlot->setObjectName(QStringLiteral("inetUpdate"));
    buildUi();

    m_updater = new update::Updater(m_updateSlot, this);
    connect(m_updater, &update::Updater::statusChanged, m_updateStatus, &QLabel::setText);
    connect(this, &MainWindow::runtimeDownloadRequested, this, [this] {
        if (!m_runtimeWindow)
            m_runtimeWindow = new RuntimeDownloadWindow(this, update::systemIs64Bit(), this);
        m_runtimeWindow->show();
        m_runtimeWindow->raise();
        m_runtimeWindow->activateWindow();
    });

    // What is broken in the user's engines.json is told once, when the first
    // query reads the definitions: a box over this window, shown once the
    // query has started (and whichever thread loaded them).
    services::setProblemReporter(
        [window = QPointer<MainWindow>(this)](const QList<services::Problem>& problems) {
            const QString text = services::problemsText(problems);
            QMetaObject::invokeMethod(
                qApp,
                [window, text] {
                    if (!window) return;
                    dialogs::Message m;
                    m.text = text;
                    m.icon = dialogs::Icon::Warning;
                    m.parent = window;
                    dialogs::show(m);
                },
                Qt::QueuedConnection);
        });
}

MainWindow::~MainWindow() {
    services::setProblemReporter({});
}

void MainWindow::buildUi() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    setCentralWidget(central);
    setFixedSize(WindowWidth, WindowHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_productLogo = new ClickableLabel(central);
    m_productLogo->setObjectName(QStringLiteral("Picture1"));
    m_productLogo->setGeometry(px(375), px(180), px(3510), px(900));
    m_productLogo->setPixmap(layout::artwork(QStringLiteral("product")));
    m_productLogo->setToolTip(QStringLiteral("查看更新历史，功能说明及注意事项请点击"));
    // The pictures are links that show no text of their own.
    m_productLogo->setAccessibleName(QStringLiteral("洛岑网络工具箱"));
    m_productLogo->setAccessibleDescription(m_productLogo->toolTip());
    connect(m_productLogo, &ClickableLabel::clicked, this, [this] {
        openAddress(hosts::base(hosts::Role::MakerProduct) + QStringLiteral("/tarnick/"));
    });

    m_homeLogo = new ClickableLabel(central);
    m_homeLogo->setObjectName(QStringLiteral("Picture2"));
    m_homeLogo->setGeometry(px(4725), px(180), px(7020), px(900));
    m_homeLogo->setPixmap(layout::artwork(QStringLiteral("home")));
    m_homeLogo->setAccessibleName(QStringLiteral("收录 · 反链 · 排名 · PR 一目了然"));
    m_homeLogo->setAccessibleDescription(QStringLiteral("作者主页"));
    connect(m_homeLogo, &ClickableLabel::clicked, this,
            [this] { openAddress(hosts::base(hosts::Role::MakerHome) + QStringLiteral("/")); });

    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("Tab1"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    for (const TabInfo& info : tabTable())
        m_tabs->addTab(QString::fromUtf8(info.caption));
    const int tabTop = px(1275);
    m_tabs->setGeometry(px(75), tabTop, px(11820), m_tabs->sizeHint().height());
    m_tabPane = new QFrame(central);
    m_tabPane->setObjectName(QStringLiteral("tabPane"));
    m_tabPane->setFrameShape(QFrame::StyledPanel);
    const int paneTop = tabTop + m_tabs->sizeHint().height() - 1;
    m_tabPane->setGeometry(px(75), paneTop, px(11820), tabTop + px(7140) - paneTop);
    m_tabPane->lower();

    // Address row and the containers of the tabs that show it.
    m_addressFrame = new QFrame(central);
    m_addressFrame->setObjectName(QStringLiteral("Frame1(1)"));
    m_addressFrame->setGeometry(ToolAreaRect);

    m_schemeLabel = new QLabel(QStringLiteral("http://"), m_addressFrame);
    m_schemeLabel->setObjectName(QStringLiteral("Label10"));
    QFont bold = layout::bold(m_schemeLabel->font());
    bold.setPointSizeF(10.5);
    m_schemeLabel->setFont(bold);
    m_schemeLabel->adjustSize();
    m_addressBox = new QComboBox(m_addressFrame);
    m_addressBox->setObjectName(QStringLiteral("cmbAddr"));
    // Editable through its own edit field, which shows the address in its
    // font. setEditable, and any font set on the box itself, would also build
    // the list's popup now: that waits for the first paint (finishAddressBox).
    auto* addressEdit = new QLineEdit(m_addressBox);
    addressEdit->setPalette(m_addressBox->palette());
    addressEdit->setFont(addressFont());
    m_addressBox->setLineEdit(addressEdit);
    m_addressBox->setInsertPolicy(QComboBox::NoInsert);
    m_addressBoxPending = true;
    m_addressBox->setGeometry(px(2910), px(300), px(4440), 26);
    m_addressBox->lineEdit()->installEventFilter(this);
    m_schemeLabel->move(m_addressBox->x() - m_schemeLabel->width() - 4,
                        m_addressBox->y() + (m_addressBox->height() - m_schemeLabel->height()) / 2);
    m_queryButton = new QPushButton(QStringLiteral("查询"), m_addressFrame);
    m_queryButton->setObjectName(QStringLiteral("cmdQuery"));
    m_queryButton->setGeometry(px(7395), px(300), 60, 26);
    m_settingsButton = new QPushButton(QStringLiteral("设置"), m_addressFrame);
    m_settingsButton->setObjectName(QStringLiteral("cmdManage"));
    m_settingsButton->setGeometry(px(8355), px(300), 60, 26);
    m_advertLink = new ClickableLabel(QStringLiteral("打字也能赚钱了，支付宝日结帐，童叟无欺！"),
                                      m_addressFrame);
    m_advertLink->setObjectName(QStringLiteral("Label18"));
    m_advertLink->setStyleSheet(QStringLiteral("color: #ff0000;"));
    m_advertLink->move(px(135), px(945));
    m_advertLink->adjustSize();
    connect(m_advertLink, &ClickableLabel::clicked, this,
            [this] { openAddress(hosts::base(hosts::Role::Advert) + QStringLiteral("/")); });

    // Only the tab on show is built now; the others are built the first time
    // they are selected or asked for, which keeps start-up short.
    panel(TabSite);

    m_updateStatus = new QLabel(central);
    m_updateStatus->setObjectName(QStringLiteral("lblUpdate"));
    m_updateStatus->setGeometry(px(105), px(8445), px(6300), 18);
    m_contactLine = new QLabel(central);
    m_contactLine->setObjectName(QStringLiteral("Label2"));
    m_contactLine->setGeometry(px(6480), px(8445), WindowWidth - px(6480) - 8, 18);
    m_contactLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* grey : {m_updateStatus, m_contactLine})
        grey->setStyleSheet(QStringLiteral("color: #808080;"));

    connect(m_tabs, &QTabBar::currentChanged, this, [this] { onTabChanged(); });
    auto addressChanged = [this] {
        if (ToolPanel* panel = panelOf(currentTab())) panel->addressChanged();
    };
    connect(m_addressBox, &QComboBox::editTextChanged, this, addressChanged);
    connect(m_addressBox, qOverload<int>(&QComboBox::activated), this, addressChanged);
    connect(m_queryButton, &QPushButton::clicked, this, &MainWindow::onQueryClicked);
    connect(m_settingsButton, &QPushButton::clicked, this, &MainWindow::showSettings);
    onTabChanged();
}

void MainWindow::load() {
    // 1. Height and show, centred on the screen.
    setFixedSize(WindowWidth, WindowHeight);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // 2. The address box from config.ini.
    loadUrls();
    // 3. The site transfer slots Inet1(1) to Inet1(22) exist from construction,
    //    so the panels could wire themselves to them.
    // 4. The phone/IP container starts hidden: it is built hidden when first
    //    asked for.
    // 5. Contact line and caption.
    m_contactLine->setText(contactLine());
    setWindowTitle(QStringLiteral("洛岑网络工具箱 - 版本:V%1.%2.%3")
                       .arg(TARNICK_VERSION_MAJOR)
                       .arg(TARNICK_VERSION_MINOR)
                       .arg(TARNICK_VERSION_PATCH));
    // 6 and 7, the maker's start-up page and the update check, go out once
    //    the window has drawn itself (or after a second if it never does), so
    //    that setting up the network does not hold up the first paint.
    m_networkStartPending = true;
    QTimer::singleShot(NetworkStartFallbackMs, this, &MainWindow::startNetwork);
    // 8. The columns of the friend-link list are set up when the list is built.
}

void MainWindow::startNetwork() {
    if (!m_networkStartPending) return;
    m_networkStartPending = false;
    // 6. The maker's start-up page: a plain GET whose answer is ignored.
    if (!m_startPage) {
        m_startPage = new net::TransferSlot(0, this);
        m_startPage->setObjectName(QStringLiteral("Wb1"));
    }
    m_startPage->issue(hosts::base(hosts::Role::MakerStartup) + QStringLiteral("/"));
    // 7. The update check.
    m_updater->checkForUpdate();
}

bool MainWindow::event(QEvent* event) {
    const bool done = QMainWindow::event(event);
    if (event->type() == QEvent::UpdateRequest) {
        if (m_addressBoxPending) QTimer::singleShot(0, this, &MainWindow::finishAddressBox);
        if (m_networkStartPending) QTimer::singleShot(0, this, &MainWindow::startNetwork);
    }
    return done;
}

QFont MainWindow::addressFont() {
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setBold(true);
    tahoma.setPointSizeF(10.5);
    return tahoma;
}

void MainWindow::finishAddressBox() {
    if (!m_addressBoxPending) return;
    m_addressBoxPending = false;
    // The list of the box in the address's font, with a scroll bar as an
    // editable box has one. The edit field has had that font from the start.
    m_addressBox->setFont(addressFont());
    m_addressBox->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MainWindow::loadUrls() {
    m_addressBox->clear();
    m_addressBox->addItems(addresses::frequent(paths::configPath()));
    const QString d = addresses::defaultAddress(paths::configPath());
    if (!d.isEmpty())
        m_addressBox->setEditText(d);
    else if (m_addressBox->count() > 0)
        m_addressBox->setEditText(m_addressBox->itemText(0));
    else
        m_addressBox->setEditText(QString());
}

const std::array<MainWindow::TabInfo, MainWindow::TabCount>& MainWindow::tabTable() {
    static const std::array<TabInfo, TabCount> table{{
        {"收录/排名/PR", true, ResultPanelRect, true,
         [](MainWindow* w, QWidget* parent, const QRect& place) -> BuiltPanel {
             auto* p = placedHidden(new SitePanel(w, parent), place);
             return {p, p};
         }},
        // The lookup tab has its own button; "查询" runs the site overview.
        {"IP/手机号归属", false, ToolAreaRect, false,
         [](MainWindow* w, QWidget* parent, const QRect& place) -> BuiltPanel {
             auto* p = placedHidden(new LookupPanel(w, parent), place);
             return {p, p};
         }},
        {"友情链接查询", true, ResultPanelRect, true,
         [](MainWindow* w, QWidget* parent, const QRect& place) -> BuiltPanel {
             auto* p = placedHidden(new FriendLinksPanel(w, parent), place);
             p->setUpColumns();
             return {p, p};
         }},
        // A pixel wider and further left than the other result panels.
        {"网站优化分析", true, WidePanelRect, true,
         [](MainWindow* w, QWidget* parent, const QRect& place) -> BuiltPanel {
             auto* p = placedHidden(new AnalysisPanel(w, parent), place);
             if (w->m_queryClicked) p->reportBox()->setPlainText(QueryingText);
             return {p, p};
         }},
        {"关键词排名查询", true, WidePanelRect, true,
         [](MainWindow* w, QWidget* parent, const QRect& place) -> BuiltPanel {
             auto* p = placedHidden(new KeywordPanel(w, parent), place);
             return {p, p};
         }},
        // The conversion tab has no query of its own: "查询" runs the site
        // overview.
        {"超级转换工具", false, ToolAreaRect, false,
         [](MainWindow*, QWidget* parent, const QRect& place) -> BuiltPanel {
             return {placedHidden(new ToolsPanel(parent), place), nullptr};
         }},
    }};
    return table;
}

const MainWindow::TabInfo& MainWindow::tabInfo(int tab) {
    return tabTable()[size_t(qBound(1, tab, int(TabCount)) - 1)];
}

const MainWindow::BuiltPanel& MainWindow::panel(int tab) {
    BuiltPanel& built = m_panels[size_t(qBound(1, tab, int(TabCount)) - 1)];
    if (!built.widget) {
        const TabInfo& info = tabInfo(tab);
        built = info.build(this, info.inAddressRow ? m_addressFrame : centralWidget(), info.place);
    }
    return built;
}

QWidget* MainWindow::builtPanel(int tab) const {
    return m_panels[size_t(qBound(1, tab, int(TabCount)) - 1)].widget;
}

SitePanel* MainWindow::sitePanel() const {
    return static_cast<SitePanel*>(builtPanel(TabSite));
}

LookupPanel* MainWindow::lookupPanel() {
    return static_cast<LookupPanel*>(panel(TabLookup).widget);
}

FriendLinksPanel* MainWindow::friendLinksPanel() {
    return static_cast<FriendLinksPanel*>(panel(TabFriendLinks).widget);
}

AnalysisPanel* MainWindow::analysisPanel() {
    return static_cast<AnalysisPanel*>(panel(TabAnalysis).widget);
}

KeywordPanel* MainWindow::keywordPanel() {
    return static_cast<KeywordPanel*>(panel(TabKeyword).widget);
}

ToolsPanel* MainWindow::toolsPanel() {
    return static_cast<ToolsPanel*>(panel(TabTools).widget);
}

SettingsWindow* MainWindow::settingsWindow() const {
    return m_settingsWindow;
}

void MainWindow::showSettings() {
    // One settings window at a time; it reads config.ini afresh when created.
    if (!m_settingsWindow) m_settingsWindow = new SettingsWindow(this, this);
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

QString MainWindow::addressText() const {
    return m_addressBox->currentText();
}

void MainWindow::showBalloon(QWidget* control, const QString& title, const QString& text) {
    if (!m_balloon) m_balloon = new BalloonTip(this);
    m_balloon->setParentControl(control);
    m_balloon->setToolTipTitle(title);
    m_balloon->setToolTipText(text);
    m_balloon->create();
}

RuntimeDownloadWindow* MainWindow::runtimeDownloadWindow() const {
    return m_runtimeWindow;
}

void MainWindow::requestRuntimeDownload() {
    emit runtimeDownloadRequested();
}

void MainWindow::openAddress(const QString& address) {
    openInBrowser(address);
}

int MainWindow::currentTab() const {
    return m_tabs->currentIndex() + 1;
}

void MainWindow::selectTab(int tab) {
    if (currentTab() == tab)
        onTabChanged();
    else
        m_tabs->setCurrentIndex(tab - 1);
}

void MainWindow::onTabChanged() {
    const int tab = currentTab();
    const TabInfo& info = tabInfo(tab);
    // Build the selected tab's panel first, so it shows in the same paint as
    // the others hide.
    QWidget* shown = panel(tab).widget;
    shown->move(info.place.topLeft());
    m_addressFrame->setVisible(info.inAddressRow);
    if (info.inAddressRow) m_addressFrame->move(ToolAreaRect.topLeft());
    for (const BuiltPanel& built : m_panels)
        if (built.widget) built.widget->setVisible(built.widget == shown);
    if (ToolPanel* p = panelOf(tab)) p->activated();
}

ToolPanel* MainWindow::panelOf(int tab) {
    return panel(tab).tool;
}

void MainWindow::onQueryClicked() {
    // Every query click shows this in the analysis report, whichever tab runs.
    m_queryClicked = true;
    if (QWidget* analysis = builtPanel(TabAnalysis))
        static_cast<AnalysisPanel*>(analysis)->reportBox()->setPlainText(QueryingText);
    if (text::isBlank(m_addressBox->currentText())) return;
    const int tab = tabInfo(currentTab()).ownQuery ? currentTab() : int(TabSite);
    panelOf(tab)->runQuery();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_addressBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            onQueryClicked();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

void MainWindow::unload() {
    m_updateSlot->cancel();
    // Closing the main window ends the program: every other window goes with
    // it and running transfers are dropped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this) w->close();
    QCoreApplication::quit();
}
