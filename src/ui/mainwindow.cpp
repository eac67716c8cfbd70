/*
 * Builds and runs the fixed-size main window: one tab strip whose selection decides which tool
 * panel and which container is visible, an address row shared by the site, friend-link, analysis
 * and keyword tabs, and the transfer slots the panels use. The constructor creates the slots
 * before buildUi() so the panels built there can reach them; Form_Load() then shows the window,
 * fills the address box from config.ini and sends the start-up request. Clicks on the logo
 * pictures and the red advert line, and Enter in the address box, all arrive through
 * eventFilter(). Closing the window cancels the update transfer, closes every other top-level
 * window and quits.
 */
#include "ui/mainwindow.h"

#include "analysis/analysispanel.h"
#include "app/browser.h"
#include "app/ini.h"
#include "app/paths.h"
#include "friendlinks/friendlinkspanel.h"
#include "keyword/keywordpanel.h"
#include "lookup/lookuppanel.h"
#include "net/hosts.h"
#include "net/transferslot.h"
#include "site/sitepanel.h"
#include "text/spaces.h"
#include "tools/toolspanel.h"
#include "ui/clstip.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// Positions and sizes below are in pixels: the layout's twips divided by 15.
constexpr int px(int twips) {
    // Integer division drops any remainder: px(1650) is 110, px(135) is 9 and px(1275) is 85.
    return twips / 15;
}

// The area shared by the address row frame, the lookup panel and the tools panel; Tab1_Click()
// shows only one of them at a time. It works out to (9, 110) with a size of 780 by 446.
const QRect Frame1Rect(px(135), px(1650), 780, 446);
// The place of the site and friend-link panels inside the address row frame, at (10, 84) with a
// size of 760 by 358.
const QRect InnerRect(px(150), px(1260), 760, 358);

QString contactLine() {
    return QStringLiteral("联系作者：") + hosts::host(hosts::Role::MakerHome);
}

QPixmap paintLogo(const QSize& size, const QString& title, const QString& subtitle,
                  const QColor& from, const QColor& to) {
    // The gradient fill covers the whole pixmap, so its uninitialised contents never show.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPointSizeF(17);
    p.setFont(f);
    // The title uses the top 60% of the height; the subtitle starts 2 pixels above that line in a
    // slightly translucent white and fills the lower 40%.
    p.drawText(QRect(14, 4, size.width() - 20, size.height() * 6 / 10),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    f.setBold(false);
    f.setPointSizeF(9);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRect(16, size.height() * 6 / 10 - 2, size.width() - 20, size.height() * 4 / 10),
               Qt::AlignLeft | Qt::AlignTop, subtitle);
    return pm;
}

// Only changes the cursor; the click itself works only once eventFilter() is installed on the
// label and handles it there.
QLabel* makeLink(QLabel* label) {
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

// Sets the same substitutions and 9-point application font as layout::setUpFonts().
void MainWindow::setUpFonts() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN"),
                                                        QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    // Created before buildUi() because the panels constructed there receive this window and may
    // wire themselves to these slots.
    m_inet1 = new net::SlotGroup(QStringLiteral("Inet1"), 1, 22, this);
    m_inetUpdate = new net::TransferSlot(0, this);
    m_inetUpdate->setObjectName(QStringLiteral("inetUpdate"));
    buildUi();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildUi() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    setCentralWidget(central);
    setFixedSize(WindowWidth, WindowHeight);
    // The flags leave out a maximise button, matching the fixed size set just above.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    m_picture1 = makeLink(new QLabel(central));
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    // The geometry comes first because paintLogo() draws at the label's size, here 234 by 60
    // pixels.
    m_picture1->setGeometry(px(375), px(180), px(3510), px(900));
    m_picture1->setPixmap(paintLogo(m_picture1->size(), QStringLiteral("洛岑网络工具箱"),
                                    QStringLiteral("站长 · SEO 工具集"), QColor(0x1f, 0x6f, 0xc5),
                                    QColor(0x0b, 0x3d, 0x7a)));
    m_picture1->setToolTip(QStringLiteral("查看更新历史，功能说明及注意事项请点击"));
    // The pictures are links that show no text of their own.
    m_picture1->setAccessibleName(QStringLiteral("洛岑网络工具箱"));
    // This depends on the tooltip having been set first.
    m_picture1->setAccessibleDescription(m_picture1->toolTip());
    m_picture1->installEventFilter(this);

    m_picture2 = makeLink(new QLabel(central));
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setGeometry(px(4725), px(180), px(7020), px(900));
    m_picture2->setPixmap(paintLogo(
        m_picture2->size(), QStringLiteral("收录 · 反链 · 排名 · PR 一目了然"),
        QStringLiteral("七大搜索引擎收录与反向链接、关键词排名、友情链接检查、页面分析、编码转换"),
        QColor(0x2e, 0x8b, 0x57), QColor(0x12, 0x5a, 0x3c)));
    m_picture2->setAccessibleName(QStringLiteral("收录 · 反链 · 排名 · PR 一目了然"));
    m_picture2->setAccessibleDescription(QStringLiteral("作者主页"));
    m_picture2->installEventFilter(this);

    m_tab1 = new QTabBar(central);
    m_tab1->setObjectName(QStringLiteral("Tab1"));
    m_tab1->setDrawBase(false);
    m_tab1->setExpanding(false);
    for (const char* caption : {"收录/排名/PR", "IP/手机号归属", "友情链接查询", "网站优化分析",
                                "关键词排名查询", "超级转换工具"})
        m_tab1->addTab(QString::fromUtf8(caption));
    // The tab bar's height comes from its size hint. The pane starts one pixel above the bar's
    // bottom so their edges overlap, and its bottom ends at tabTop + 476. lower() keeps it behind
    // the panels drawn over it.
    const int tabTop = px(1275);
    m_tab1->setGeometry(px(75), tabTop, px(11820), m_tab1->sizeHint().height());
    m_tabPane = new QFrame(central);
    m_tabPane->setObjectName(QStringLiteral("tabPane"));
    m_tabPane->setFrameShape(QFrame::StyledPanel);
    const int paneTop = tabTop + m_tab1->sizeHint().height() - 1;
    m_tabPane->setGeometry(px(75), paneTop, px(11820), tabTop + px(7140) - paneTop);
    m_tabPane->lower();

    // Address row and the containers of tabs 1, 3, 4 and 5.
    m_frame1_1 = new QFrame(central);
    m_frame1_1->setObjectName(QStringLiteral("Frame1(1)"));
    m_frame1_1->setGeometry(Frame1Rect);

    m_label10 = new QLabel(QStringLiteral("http://"), m_frame1_1);
    m_label10->setObjectName(QStringLiteral("Label10"));
    QFont bold = m_label10->font();
    bold.setBold(true);
    bold.setPointSizeF(10.5);
    m_label10->setFont(bold);
    // The label must be sized before it is placed against the combo box further down.
    m_label10->adjustSize();
    m_cmbAddr = new QComboBox(m_frame1_1);
    m_cmbAddr->setObjectName(QStringLiteral("cmbAddr"));
    m_cmbAddr->setEditable(true);
    // Typed addresses are not added to the list; only loadUrls() fills it.
    m_cmbAddr->setInsertPolicy(QComboBox::NoInsert);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setBold(true);
    tahoma.setPointSizeF(10.5);
    m_cmbAddr->setFont(tahoma);
    // Under a style sheet the edit field does not take the box's font over.
    m_cmbAddr->lineEdit()->setFont(tahoma);
    m_cmbAddr->setGeometry(px(2910), px(300), px(4440), 26);
    // Enter in the edit field is caught in eventFilter() and runs the query.
    m_cmbAddr->lineEdit()->installEventFilter(this);
    // Puts the label 4 pixels left of the combo box and centres it vertically against it; this
    // needs both the label's adjusted size and the combo box's final geometry.
    m_label10->move(m_cmbAddr->x() - m_label10->width() - 4,
                    m_cmbAddr->y() + (m_cmbAddr->height() - m_label10->height()) / 2);
    m_cmdQuery = new QPushButton(QStringLiteral("查询"), m_frame1_1);
    m_cmdQuery->setObjectName(QStringLiteral("cmdQuery"));
    m_cmdQuery->setGeometry(px(7395), px(300), 60, 26);
    m_cmdManage = new QPushButton(QStringLiteral("设置"), m_frame1_1);
    m_cmdManage->setObjectName(QStringLiteral("cmdManage"));
    m_cmdManage->setGeometry(px(8355), px(300), 60, 26);
    m_label18 = makeLink(
        new QLabel(QStringLiteral("打字也能赚钱了，支付宝日结帐，童叟无欺！"), m_frame1_1));
    m_label18->setObjectName(QStringLiteral("Label18"));
    m_label18->setStyleSheet(QStringLiteral("color: #ff0000;"));
    // The label is moved before adjustSize() so only its size changes afterwards.
    m_label18->move(px(135), px(945));
    m_label18->adjustSize();
    m_label18->installEventFilter(this);

    // The four panels are children of the address row frame, so hiding that frame for the lookup
    // or tools tab hides all of them. Analysis and keyword sit one pixel further left than
    // InnerRect, at x 9, and are 761 pixels wide.
    m_site = new SitePanel(this, m_frame1_1);
    m_site->setGeometry(InnerRect);
    m_analysis = new AnalysisPanel(this, m_frame1_1);
    m_analysis->setGeometry(QRect(px(135), px(1260), 761, 358));
    m_friendLinks = new FriendLinksPanel(this, m_frame1_1);
    m_friendLinks->setGeometry(InnerRect);
    m_keyword = new KeywordPanel(this, m_frame1_1);
    m_keyword->setGeometry(QRect(px(135), px(1260), 761, 358));

    // Lookup and tools sit directly on the central widget in the same rectangle as the address row
    // frame.
    m_lookup = new LookupPanel(this, central);
    m_lookup->setGeometry(Frame1Rect);
    m_tools = new ToolsPanel(central);
    m_tools->setGeometry(Frame1Rect);

    m_lblUpdate = new QLabel(central);
    m_lblUpdate->setObjectName(QStringLiteral("lblUpdate"));
    m_lblUpdate->setGeometry(px(105), px(8445), px(6300), 18);
    m_label2 = new QLabel(central);
    m_label2->setObjectName(QStringLiteral("Label2"));
    // The contact line runs from x 432 to 8 pixels short of the window's right edge, which makes
    // it 358 pixels wide.
    m_label2->setGeometry(px(6480), px(8445), WindowWidth - px(6480) - 8, 18);
    m_label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* grey : {m_lblUpdate, m_label2})
        grey->setStyleSheet(QStringLiteral("color: #808080;"));

    // The new index is ignored; Tab1_Click() reads the selection itself.
    connect(m_tab1, &QTabBar::currentChanged, this, [this] { Tab1_Click(); });
    connect(m_cmdQuery, &QPushButton::clicked, this, &MainWindow::cmdQuery_Click);
    connect(m_cmdManage, &QPushButton::clicked, this, [] {
        // The settings window arrives with the frequent-address list.
    });
    // The first addTab() already made index 0 current before the connection existed, so the
    // initial layout has to be applied by hand.
    Tab1_Click();
}

void MainWindow::Form_Load() {
    // 1. Height and show, centred on the screen.
    setFixedSize(WindowWidth, WindowHeight);
    // Centres by the screen's available area, which leaves out areas such as taskbars; the window
    // keeps its position when no primary screen exists.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // 2. The address box from config.ini.
    loadUrls();
    // 3. The site transfer slots Inet1(1) to Inet1(22) exist from construction,
    //    so the panels could wire themselves to them.
    // 4. The phone/IP container starts hidden.
    m_lookup->hide();
    // 5. Contact line and caption.
    m_label2->setText(contactLine());
    setWindowTitle(QStringLiteral("洛岑网络工具箱 - 版本:V%1.%2.%3")
                       .arg(TARNICK_VERSION_MAJOR)
                       .arg(TARNICK_VERSION_MINOR)
                       .arg(TARNICK_VERSION_PATCH));
    // 6. The maker's start-up page: a plain GET whose answer is ignored.
    if (!m_startPage) {
        m_startPage = new net::TransferSlot(0, this);
        m_startPage->setObjectName(QStringLiteral("Wb1"));
    }
    m_startPage->issue(hosts::base(hosts::Role::MakerStartup) + QStringLiteral("/"));
    // 7. The update check arrives with the self-update.
    // 8. The columns of the friend-link list.
    m_friendLinks->setUpColumns();
}

// The "urls" value is a list separated by '|'; for example "a.com|b.com" with no "defurl" gives
// two items and the edit text "a.com". Empty pieces between two bars become empty items.
void MainWindow::loadUrls() {
    m_cmbAddr->clear();
    const QString u =
        readIni(QStringLiteral("common"), QStringLiteral("urls"), paths::configPath());
    if (!u.isEmpty()) {
        if (u.contains(u'|'))
            m_cmbAddr->addItems(u.split(u'|'));
        else
            m_cmbAddr->addItem(u);
    }
    const QString d =
        readIni(QStringLiteral("common"), QStringLiteral("defurl"), paths::configPath());
    if (!d.isEmpty())
        m_cmbAddr->setEditText(d);
    else if (m_cmbAddr->count() > 0)
        m_cmbAddr->setEditText(m_cmbAddr->itemText(0));
    else
        m_cmbAddr->setEditText(QString());
}

void MainWindow::SetToolTip(QWidget* cTrl, const QString& sTitle, const QString& sContent) {
    // One tip object is created on first use and shared; each call points it at the given control
    // with the new title and text.
    if (!m_tip) m_tip = new ClsTip(this);
    m_tip->setParentControl(cTrl);
    m_tip->setToolTipTitle(sTitle);
    m_tip->setToolTipText(sContent);
    m_tip->Create();
}

int MainWindow::currentTab() const {
    // The tab strip counts from 0 while the Tab enum counts from 1; with no tab selected this
    // gives 0, which matches no tab.
    return m_tab1->currentIndex() + 1;
}

void MainWindow::selectTab(int tab) {
    // Selecting the tab that is already current emits no currentChanged, so the layout is
    // refreshed directly.
    if (currentTab() == tab)
        Tab1_Click();
    else
        m_tab1->setCurrentIndex(tab - 1);
}

void MainWindow::Tab1_Click() {
    const int tab = currentTab();
    // Analysis and tools are moved only horizontally to x 9, keeping their y; the keyword panel is
    // never moved.
    const bool addressRow =
        tab == TabSite || tab == TabFriendLinks || tab == TabAnalysis || tab == TabKeyword;
    m_frame1_1->setVisible(addressRow);
    if (addressRow) m_frame1_1->move(Frame1Rect.topLeft());
    m_site->setVisible(tab == TabSite);
    if (tab == TabSite) m_site->move(InnerRect.topLeft());
    m_friendLinks->setVisible(tab == TabFriendLinks);
    if (tab == TabFriendLinks) m_friendLinks->move(InnerRect.topLeft());
    m_analysis->setVisible(tab == TabAnalysis);
    if (tab == TabAnalysis) m_analysis->move(px(135), m_analysis->y());
    m_keyword->setVisible(tab == TabKeyword);
    m_lookup->setVisible(tab == TabLookup);
    if (tab == TabLookup) m_lookup->move(Frame1Rect.topLeft());
    m_tools->setVisible(tab == TabTools);
    if (tab == TabTools) m_tools->move(px(135), m_tools->y());
}

QString MainWindow::normalizeAddress(const QString& text) {
    QString s = text::trimSpaces(text);
    if (s.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) s = s.mid(7);
    return s;
}

QString MainWindow::normalizeAddress() const {
    return normalizeAddress(m_cmbAddr->currentText());
}

void MainWindow::cmdQuery_Click() {
    // The text is set before the blank check, so even an empty address leaves the analysis box
    // saying the query is running.
    m_analysis->Text2()->setPlainText(QStringLiteral("正在查询...\r\n"));
    if (text::isBlank(m_cmbAddr->currentText())) return;
    switch (currentTab()) {
    case TabFriendLinks:
        friendSiteAddress = normalizeAddress();
        // Not cancelled first: while the previous home page is still on its
        // way, the slot refuses and that earlier answer is the one handled.
        m_inet1->at(19)->issue(friendSiteAddress, QStringLiteral("Get"));
        return;
    case TabAnalysis:
    case TabKeyword:
        // Page analysis and keyword ranking arrive with their tools.
        return;
    // Site, lookup and tools all run the site query.
    default:
        m_site->runQuery();
        return;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cmbAddr->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cmdQuery_Click();
            // Returning true swallows the key, so the combo box never handles that Enter itself.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_picture1)
            openInBrowser(hosts::base(hosts::Role::MakerProduct) + QStringLiteral("/tarnick/"));
        else if (watched == m_picture2)
            openInBrowser(hosts::base(hosts::Role::MakerHome) + QStringLiteral("/"));
        else if (watched == m_label18)
            openInBrowser(hosts::base(hosts::Role::Advert) + QStringLiteral("/"));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void MainWindow::Form_Unload() {
    // The update transfer is cancelled first; the other transfers end when the program quits.
    m_inetUpdate->cancel();
    // Closing the main window ends the program: every other window goes with
    // it and running transfers are dropped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this) w->close();
    QCoreApplication::quit();
}
