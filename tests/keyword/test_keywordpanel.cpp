/*
 * Drives the keyword-rank panel through a local fixture proxy that answers each search request
 * with a stored page, a delayed page or a failure, while fake dialogs and a fake host record
 * messages and opened links. init builds a fresh proxy, panel and host window around an emptied
 * config file, and cleanup tears them down, so each test starts with no stored site settings.
 * Tests set inputs through the panel's accessors and start a query with runQuery or Enter. They
 * then wait with settled until no engine slot runs, and check status labels, colours, the requests
 * the proxy saw and what was written to the ini file.
 */
#include "app/ini.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "keyword/keywordpanel.h"
#include "keyword/rank.h"
#include "net/transferslot.h"
#include "text/gbk.h"
#include "ui/layout.h"
#include "window/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using R = FixtureProxy::Reply;

// The address whose rank is sought; its normalised form is also the ini section that ini() reads
// by default.
const QString Site = QStringLiteral("www.example.cn");
// Percent-encoded keyword that the Baidu, Google, Yahoo, Sogou and Soso requests must carry;
// KwUtf8 is the form the Youdao and Bing requests must carry.
const QString KwGbk = QStringLiteral("%CD%F8%D5%BE%D3%C5%BB%AF");
const QString KwUtf8 = QStringLiteral("%E7%BD%91%E7%AB%99%E4%BC%98%E5%8C%96");
// Grey marks a status that is pending or has no rank; black marks a found rank, as the checks
// below compare.
const QColor Grey(192, 192, 192);
const QColor Black(0, 0, 0);

// Browser lines that the Yahoo, Sogou, Soso, Youdao and Bing requests and Google's page-3 request
// must carry; Google's page-2 request carries ShortAccept instead.
const QByteArray IeAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR "
    "1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.4506.2152; .NET CLR 3.5.30729)";
const QByteArray LongAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/x-ms-application, application/x-ms-xbap, "
    "application/vnd.ms-xpsdocument, application/xaml+xml, application/msword, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, */*";
const QByteArray ShortAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/x-ms-application, application/x-ms-xbap, "
    "application/vnd.ms-xpsdocument, application/xaml+xml, */*";

// Loads a stored answer page from the keyword fixtures by file name.
QByteArray page(const char* name) {
    return FixtureProxy::fixture(QStringLiteral("keyword/") + QLatin1String(name));
}

// Colour is read from the label's WindowText palette role, so a colour set any other way would not
// be seen here.
QColor textColour(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

// One request the query must send, what it is answered with, and the
// browser lines it must carry.
struct Expected {
    // Host and path-plus-query are matched exactly against each recorded request; file names the
    // fixture sent back for it.
    QString host;
    QString pathAndQuery;
    QByteArray file;
    // Empty means the request must carry neither IeAgent nor any Referer; otherwise its
    // User-Agent, Accept and Referer lines must equal this list in this order.
    QList<QByteArray> lines;
};

} // namespace

class TestKeywordPanel : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created in init and deleted in cleanup, so each test gets its own proxy, dialogs, host and
    // panel.
    FixtureProxy* m_proxy = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    FakeHost* m_host = nullptr;
    KeywordPanel* m_panel = nullptr;

    // Status labels and engine boxes are indexed 0 to 6 for the seven engines; index 7 is the tip
    // box.
    QLabel* status(int i) const { return m_panel->statusLabel(i); }
    QCheckBox* engine(int i) const { return m_panel->engineBox(i); }
    QString ini(const QString& key, const QString& section = Site) const {
        return readIni(section, key, paths::configPath());
    }
    // Engine slots are numbered 1 to 7, unlike the boxes; a query is over only when none of them
    // runs.
    bool settled() const {
        for (int k = 1; k <= 7; ++k)
            if (m_panel->isRunning(k)) return false;
        return true;
    }
    // Simulates entering the tab while the host shows address, which makes the panel load that
    // site's stored inputs.
    void enter(const QString& address) {
        m_host->address = address;
        m_panel->activated();
    }
    // Engines lists exactly the boxes to tick among 0 to 6; every other engine box is unticked.
    // The per-page count is picked from the list by its text, while the keyword and page range are
    // typed as free text.
    void setInputs(const QString& keyword, const QString& from, const QString& to,
                   const QString& perPage, const QList<int>& engines) {
        m_panel->keywordBox()->setEditText(keyword);
        m_panel->firstPageBox()->setEditText(from);
        m_panel->lastPageBox()->setEditText(to);
        m_panel->perPageBox()->setCurrentIndex(m_panel->perPageBox()->findText(perPage));
        for (int i = 0; i < 7; ++i)
            engine(i)->setChecked(engines.contains(i));
    }
    // Texts of labels 0 to 6 in engine order, so one comparison with QStringList(7, text) checks
    // all engines.
    QStringList statusTexts() const {
        QStringList out;
        for (int i = 0; i < 7; ++i)
            out << status(i)->text();
        return out;
    }
    // The grab is checked on every run; the image is written only when the screenshot directory
    // variable is set.
    void saveShot(const QString& name, QWidget* window = nullptr) {
        const QImage shot = (window ? window : &m_host->window)->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("TARNICK_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QDir(dir).filePath(name)));
    }

    // Pages 2 and 3 of every engine at 20 a page, for the keyword 网站优化;
    // every page-3 answer comes after delayMs.
    QList<Expected> pagesTwoToThree() const {
        // Each engine maps the page to its own parameter: Baidu pn, Google start and Youdao start
        // are (page - 1) * 20, so 20 and 40; Yahoo b and Bing first step by 10, giving 10 and 20;
        // Sogou page and Soso pg take the page number itself.
        const QString button = QStringLiteral("&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq=&num=20");
        const QString sogou =
            QStringLiteral("&_asf=www.sogou.com&_ast=1264844325&w=01019900&p=40040100&num=20");
        const QString soso =
            QStringLiteral("&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=");
        // Shared line list for the engines whose requests carry the IE agent and the long Accept
        // list and no Referer.
        const QList<QByteArray> browser{IeAgent, LongAccept};
        return {
            {"www.baidu.com", "/s?wd=" + KwGbk + "&rn=20&pn=20", "baidu_p2.html", {}},
            {"www.baidu.com", "/s?wd=" + KwGbk + "&rn=20&pn=40", "baidu_p3.html", {}},
            {"www.google.com.hk",
             "/search?hl=zh-CN&source=hp&q=" + KwGbk + button + "&start=20",
             "google_p2.html",
             {"Referer: www.google.com.hk", IeAgent, ShortAccept}},
            {"www.google.com.hk",
             "/search?hl=zh-CN&newwindow=1&q=" + KwGbk + button + "&start=40&sa=N",
             "google_p3.html",
             {"Referer: http://www.google.cn/", IeAgent, LongAccept}},
            {"one.cn.yahoo.com", "/s?p=" + KwGbk + "&pid=hp&v=web&b=10", "yahoo_p2.html", browser},
            {"one.cn.yahoo.com", "/s?p=" + KwGbk + "&pid=hp&v=web&b=20", "yahoo_p3.html", browser},
            {"www.sogou.com", "/web?query=" + KwGbk + "&page=2" + sogou, "sogou_p2.html", browser},
            {"www.sogou.com", "/web?query=" + KwGbk + "&page=3" + sogou, "sogou_p3.html", browser},
            {"www.soso.com", "/q?w=" + KwGbk + soso + "2", "soso_p2.html", browser},
            {"www.soso.com", "/q?w=" + KwGbk + soso + "3", "soso_p3.html", browser},
            {"www.youdao.com", "/search?q=" + KwUtf8 + "&start=20&ue=utf8&keyfrom=web.index",
             "youdao_p2.html", browser},
            {"www.youdao.com", "/search?q=" + KwUtf8 + "&start=40&ue=utf8&keyfrom=web.index",
             "youdao_p3.html", browser},
            {"cn.bing.com", "/search?q=" + KwUtf8 + "&filt=all&sc=8-3&first=10&FORM=PERE",
             "bing_p2.html", browser},
            {"cn.bing.com", "/search?q=" + KwUtf8 + "&filt=all&sc=8-3&first=20&FORM=PERE",
             "bing_p3.html", browser},
        };
    }
    // Registers one exact route per expected request; only page-3 files are delayed, and a delay
    // of 0 answers them at once too.
    void route(const QList<Expected>& expected, int pageThreeDelayMs) {
        for (const Expected& e : expected) {
            const QByteArray body = page(e.file.constData());
            m_proxy->route(e.host, e.pathAndQuery,
                           e.file.contains("_p3") && pageThreeDelayMs > 0
                               ? R::delayed(pageThreeDelayMs, body)
                               : R::ok(body));
        }
    }

private slots:
    // Runs once before any test, so every config read and write below lands in the temporary
    // directory.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        layout::setUpFonts();
    }

    // Removing the config file first makes each test start with no stored sections. The panel is a
    // child of the host window, placed at (10, 10), and its transfers time out after 5000 ms.
    void init() {
        QFile::remove(paths::configPath());
        m_proxy = new FixtureProxy;
        m_proxy->install();
        m_dialogs = new FakeDialogs;
        m_host = new FakeHost;
        m_host->window.resize(800, 400);
        m_panel = new KeywordPanel(m_host, &m_host->window);
        m_panel->move(10, 10);
        m_panel->setTransferTimeoutMs(5000);
        m_host->window.show();
    }

    // The panel is deleted before its host, whose window is the panel's parent; deleting the panel
    // first takes it out of that window, so the window does not delete it a second time.
    void cleanup() {
        delete m_panel;
        m_panel = nullptr;
        delete m_host;
        delete m_dialogs;
        delete m_proxy;
    }

    // Checks object names, captions and pixel positions against fixed values for a 761 by 358
    // panel.
    void layoutOfTheFrame() {
        QCOMPARE(m_panel->objectName(), QStringLiteral("framKeywords"));
        QCOMPARE(m_panel->size(), QSize(761, 358));
        const struct {
            const char* name;
            const char* text;
            QPoint at;
        } captions[] = {{"Label9", "关键词：", {67, 36}},
                        {"Label8", "查询范围：从第", {276, 36}},
                        {"Label7", "页到第", {426, 36}},
                        {"Label6", "页，每页读取", {528, 36}},
                        {"Label5", "条", {667, 36}}};
        for (const auto& c : captions) {
            auto* l = m_panel->findChild<QLabel*>(QLatin1String(c.name));
            QVERIFY2(l, c.name);
            QCOMPARE(l->text(), QString::fromUtf8(c.text));
            QCOMPARE(l->pos(), c.at);
        }
        const struct {
            const char* name;
            // Only left, top and width are used; the height of 0 is ignored.
            QRect x; // left, top, width
            bool editable;
        } combos[] = {{"cmbKeywords", {117, 32, 155, 0}, true},
                      {"cmbFrom", {364, 32, 59, 0}, true},
                      {"cmbTo", {466, 32, 59, 0}, true},
                      {"cmbRead", {605, 32, 57, 0}, false}};
        for (const auto& c : combos) {
            auto* box = m_panel->findChild<QComboBox*>(QLatin1String(c.name));
            QVERIFY2(box, c.name);
            QCOMPARE(box->pos(), c.x.topLeft());
            QCOMPARE(box->width(), c.x.width());
            QCOMPARE(box->isEditable(), c.editable);
        }
        // Before the tab is first entered the range is the default one.
        QCOMPARE(m_panel->firstPageBox()->currentText(), QStringLiteral("1"));
        QCOMPARE(m_panel->lastPageBox()->currentText(), QStringLiteral("10"));
        QCOMPARE(m_panel->perPageBox()->currentText(), QStringLiteral("10"));
        QVERIFY(m_panel->keywordBox()->currentText().isEmpty());
        // Engine boxes sit in two columns and four rows: box i is at x = lefts[i % 2], y = tops[i
        // / 2], so box 3 is at (405, 175) and box 6 at (38, 283).
        const QStringList engines{"百度", "谷歌", "雅虎", "搜狗", "搜搜", "有道", "必应"};
        const int lefts[2] = {38, 405};
        const int tops[4] = {118, 175, 229, 283};
        for (int i = 0; i < 7; ++i) {
            QCheckBox* box = m_panel->findChild<QCheckBox*>(QStringLiteral("Check3(%1)").arg(i));
            QCOMPARE(box, engine(i));
            QCOMPARE(box->text(), engines[i]);
            QVERIFY(!box->isChecked());
            QCOMPARE(box->pos(), QPoint(lefts[i % 2], tops[i / 2]));
            auto* pic = m_panel->findChild<QFrame*>(QStringLiteral("Pic3(%1)").arg(i));
            QCOMPARE(pic, m_panel->statusBox(i));
            QCOMPARE(pic->size(), QSize(269, 21));
            // Status boxes use the same two columns, at x 86 for even indices and 453 for odd
            // ones.
            QCOMPARE(pic->x(), i % 2 ? 453 : 86);
            QCOMPARE(pic->cursor().shape(), Qt::PointingHandCursor);
            QLabel* label = pic->findChild<QLabel*>(QStringLiteral("Label4(%1)").arg(i));
            QCOMPARE(label, status(i));
            QVERIFY(label->text().isEmpty());
            QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        }
        // Box 7 is the tip, ticked and disabled, not an engine; its status box holds the hint text
        // instead of a result.
        QCheckBox* tip = engine(7);
        QCOMPARE(tip->objectName(), QStringLiteral("Check3(7)"));
        QCOMPARE(tip->text(), QStringLiteral("提示"));
        QCOMPARE(tip->pos(), QPoint(405, 287));
        QVERIFY(tip->isChecked());
        QVERIFY(!tip->isEnabled());
        QVERIFY(tip->styleSheet().contains(QStringLiteral("#ff0000")));
        QFrame* hintBox = m_panel->statusBox(7);
        QCOMPARE(hintBox->geometry(), QRect(453, 272, 269, 43));
        auto* hint = hintBox->findChild<QLabel*>(QStringLiteral("Label3"));
        QCOMPARE(hint->text(),
                 QStringLiteral("点击查询之后，关键词、起止页、每页读取条数和所选搜索引擎会自动为您"
                                "保存。下次选择好地址后，这些项目会自动添加到列表框中。"));
        // The whole hint fits its box.
        QVERIFY(hint->heightForWidth(hint->width()) <= hint->height());
        QCOMPARE(m_panel->chooseAllBox()->text(), QStringLiteral("全部选中/全部取消"));
        QCOMPARE(m_panel->chooseAllBox()->y(), 69);
        // Every direct child must lie wholly inside the panel's own rectangle.
        for (QWidget* child :
             m_panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(m_panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
        // The slots of the seven engines.
        for (int k = 1; k <= 7; ++k)
            QCOMPARE(m_panel->keywordSlots()->at(k)->objectName(),
                     QStringLiteral("inetKeyWord(%1)").arg(k));
    }

    // The choose-all box is moved away first, so the check below shows that entering the tab puts
    // it back.
    void enteringTheTab() {
        m_panel->chooseAllBox()->move(0, 69);
        enter(QString());
        QStringList pages;
        // The page lists hold 1 to 9 and then 10 to 100 by tens, 19 entries; the per-page list
        // holds only the ten tens.
        for (int i = 1; i <= 9; ++i)
            pages << QString::number(i);
        QStringList tens;
        for (int i = 10; i <= 100; i += 10)
            tens << QString::number(i);
        auto items = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
            return out;
        };
        QCOMPARE(items(m_panel->firstPageBox()), pages + tens);
        QCOMPARE(items(m_panel->lastPageBox()), pages + tens);
        QCOMPARE(items(m_panel->perPageBox()), tens);
        // (761 - 122) / 2 is 319 in integer division.
        QCOMPARE(m_panel->chooseAllBox()->x(), (761 - 122) / 2);
        // Entering again builds the lists afresh rather than adding to them.
        m_panel->activated();
        QCOMPARE(m_panel->firstPageBox()->count(), 19);
        QCOMPARE(m_panel->perPageBox()->count(), 10);
    }

    // Ticking the seven engines one by one ticks choose-all only at the seventh click.
    void chooseAllRules() {
        QCheckBox* all = m_panel->chooseAllBox();
        for (int i = 0; i < 6; ++i) {
            QTest::mouseClick(engine(i), Qt::LeftButton);
            QVERIFY(!all->isChecked());
        }
        QTest::mouseClick(engine(6), Qt::LeftButton);
        QVERIFY(all->isChecked());
        // Unticking an engine leaves the choose-all box ticked.
        QTest::mouseClick(engine(3), Qt::LeftButton);
        QVERIFY(all->isChecked());
        QVERIFY(!engine(3)->isChecked());
        // Clicking the ticked choose-all box unticks every engine, and clicking it again ticks all
        // seven; the tip box 7 stays ticked throughout.
        QTest::mouseClick(all, Qt::LeftButton);
        for (int i = 0; i < 7; ++i)
            QVERIFY(!engine(i)->isChecked());
        QTest::mouseClick(all, Qt::LeftButton);
        for (int i = 0; i < 7; ++i)
            QVERIFY(engine(i)->isChecked());
        QVERIFY(engine(7)->isChecked());
    }

    // enginee stores the ticked engine indices as digits, so "05" ticks engines 0 and 5; keywords
    // are comma separated, with the first one shown as current.
    void settingsOfASite() {
        writeIni(Site, "pageread", "30", paths::configPath());
        writeIni(Site, "pagefrom", "4", paths::configPath());
        writeIni(Site, "pageto", "6", paths::configPath());
        writeIni(Site, "enginee", "05", paths::configPath());
        writeIni(Site, "keywords", "A,B", paths::configPath());
        // Ticked before loading, to show that loading adds ticks but never removes them.
        engine(2)->setChecked(true);
        // Scheme, capitals and the trailing slash name the same section.
        enter(QStringLiteral("  HTTP://WWW.Example.CN/ "));
        QCOMPARE(m_panel->perPageBox()->currentText(), QStringLiteral("30"));
        QCOMPARE(m_panel->firstPageBox()->currentText(), QStringLiteral("4"));
        QCOMPARE(m_panel->lastPageBox()->currentText(), QStringLiteral("6"));
        QCOMPARE(m_panel->keywordBox()->count(), 2);
        QCOMPARE(m_panel->keywordBox()->itemText(1), QStringLiteral("B"));
        QCOMPARE(m_panel->keywordBox()->currentText(), QStringLiteral("A"));
        // 0 and 5 ticked, the earlier tick of 2 kept.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(engine(i)->isChecked(), i == 0 || i == 2 || i == 5);

        // A partly typed address has no section: the page range falls back,
        // the keywords and ticks stay.
        m_host->address = QStringLiteral("www.exa");
        m_panel->addressChanged();
        QCOMPARE(m_panel->perPageBox()->currentText(), QStringLiteral("10"));
        QCOMPARE(m_panel->firstPageBox()->currentText(), QStringLiteral("1"));
        QCOMPARE(m_panel->lastPageBox()->currentText(), QStringLiteral("10"));
        QCOMPARE(m_panel->keywordBox()->currentText(), QStringLiteral("A"));
        QCOMPARE(m_panel->keywordBox()->count(), 2);
        QVERIFY(engine(5)->isChecked());

        // A count not on the list shows the first entry; one keyword alone.
        writeIni("b.cn", "pageread", "25", paths::configPath());
        writeIni("b.cn", "keywords", "单个", paths::configPath());
        m_host->address = QStringLiteral("b.cn");
        m_panel->addressChanged();
        QCOMPARE(m_panel->perPageBox()->currentText(), QStringLiteral("10"));
        QCOMPARE(m_panel->keywordBox()->count(), 1);
        QCOMPARE(m_panel->keywordBox()->currentText(), QStringLiteral("单个"));
        // A keyword with a comma in it comes back as separate entries.
        writeIni("c.cn", "keywords", "x,y,,z", paths::configPath());
        m_host->address = QStringLiteral("c.cn");
        m_panel->addressChanged();
        QCOMPARE(m_panel->keywordBox()->count(), 4);
        QCOMPARE(m_panel->keywordBox()->itemText(2), QString());
        QCOMPARE(m_panel->keywordBox()->currentText(), QStringLiteral("x"));
    }

    // Every request is answered with a page that lacks the site, so each engine ends without a
    // rank.
    void inputsAreKeptPerSite() {
        m_proxy->routeHandler(
            "*", "/", [](const FixtureProxy::Request&) { return R::ok("<html>nothing</html>"); });
        enter(QStringLiteral("http://www.example.cn"));
        // Spaces around the keyword and page numbers are trimmed before storing, so " 2" is kept
        // as "2"; the ticks 1, 3 and 6 are stored as "136".
        setInputs(QStringLiteral(" 网站优化 "), QStringLiteral(" 2"), QStringLiteral("3 "),
                  QStringLiteral("40"), {1, 3, 6});
        m_panel->runQuery();
        QTRY_VERIFY(settled());
        QCOMPARE(ini("keywords"), QStringLiteral("网站优化"));
        QCOMPARE(ini("pageread"), QStringLiteral("40"));
        QCOMPARE(ini("pagefrom"), QStringLiteral("2"));
        QCOMPARE(ini("pageto"), QStringLiteral("3"));
        QCOMPARE(ini("enginee"), QStringLiteral("136"));
        QCOMPARE(m_panel->currentKeyword(), QStringLiteral("网站优化"));
        QCOMPARE(m_panel->currentSiteKey(), Site);

        // A new keyword is appended after the stored ones, giving "网站优化,SEO".
        m_panel->keywordBox()->setEditText(QStringLiteral("SEO"));
        m_panel->runQuery();
        QTRY_VERIFY(settled());
        QCOMPARE(ini("keywords"), QStringLiteral("网站优化,SEO"));

        // Another site, then the first one again: its inputs come back.
        enter(QStringLiteral("other.cn"));
        setInputs(QStringLiteral("别的"), QStringLiteral("1"), QStringLiteral("1"),
                  QStringLiteral("10"), {0});
        // Loading ticks 1, 3 and 6 from the section but keeps engine 0 ticked from other.cn's
        // inputs, hence the four ticks checked below.
        enter(QStringLiteral("WWW.EXAMPLE.CN/"));
        QCOMPARE(m_panel->keywordBox()->currentText(), QStringLiteral("网站优化"));
        QCOMPARE(m_panel->keywordBox()->itemText(1), QStringLiteral("SEO"));
        QCOMPARE(m_panel->perPageBox()->currentText(), QStringLiteral("40"));
        QCOMPARE(m_panel->firstPageBox()->currentText(), QStringLiteral("2"));
        QCOMPARE(m_panel->lastPageBox()->currentText(), QStringLiteral("3"));
        for (int i = 0; i < 7; ++i)
            QCOMPARE(engine(i)->isChecked(), i == 0 || i == 1 || i == 3 || i == 6);
    }

    // Each row breaks one rule of runQuery; the keyword message closes after 2000 ms and the
    // others after 3000 ms.
    void invalidInputs_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("engines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("keyword") << "   "
                                 << "1"
                                 << "2" << true << "请输入关键词。" << 2000;
        QTest::newRow("engines") << "k"
                                 << "1"
                                 << "2" << false << "搜索引擎至少选中一个。" << 3000;
        QTest::newRow("first page 0") << "k"
                                      << "0"
                                      << "2" << true << "起止页设置不正确。" << 3000;
        QTest::newRow("last below first") << "k"
                                          << "5"
                                          << "4" << true << "起止页设置不正确。" << 3000;
        // 32768 is one past 32767, the largest signed 16-bit value, so it fails the range check
        // although it is above the first page.
        QTest::newRow("last above 16 bits") << "k"
                                            << "1"
                                            << "32768" << true << "起止页设置不正确。" << 3000;
    }
    void invalidInputs() {
        QFETCH(QString, keyword);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, engines);
        QFETCH(QString, message);
        QFETCH(int, timeoutMs);
        enter(Site);
        setInputs(keyword, from, to, QStringLiteral("10"),
                  engines ? QList<int>{0, 6} : QList<int>{});
        // A marker text that must survive, showing that a refused query leaves statuses untouched.
        status(0)->setText(QStringLiteral("earlier"));
        m_panel->runQuery();
        // Each refused query shows exactly one critical message.
        QCOMPARE(m_dialogs->shown.size(), 1);
        const dialogs::Message& m = m_dialogs->shown.first();
        QCOMPARE(m.text, message);
        QCOMPARE(m.caption, QStringLiteral("错误"));
        QCOMPARE(m.icon, dialogs::Icon::Critical);
        QCOMPARE(m.timeoutMs, timeoutMs);
        // Nothing stored, nothing sent, nothing shown.
        QVERIFY(ini("keywords").isEmpty());
        QVERIFY(ini("pageread").isEmpty());
        QCOMPARE(status(0)->text(), QStringLiteral("earlier"));
        for (int k = 1; k <= 7; ++k)
            QVERIFY(!m_panel->keywordSlots()->at(k)->isBusy());
        QCOMPARE(m_proxy->requestCount(), 0);
    }

    // An address of only spaces makes runQuery return with neither a message nor a running slot.
    void blankAddressAsksNothing() {
        enter(QStringLiteral("  "));
        setInputs(QStringLiteral("k"), QStringLiteral("1"), QStringLiteral("1"),
                  QStringLiteral("10"), {0});
        m_panel->runQuery();
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(!m_panel->isRunning(1));
    }

    // Every engine pages from 2 to 3 and finds the site on page 3.
    void sevenEnginesPageToTheSite() {
        // Page-3 answers wait 1500 ms, so every status can be seen at page 3 before any page-3
        // answer lands.
        const QList<Expected> expected = pagesTwoToThree();
        // Page 3 answers late enough for every engine to be seen asking for it.
        route(expected, 1500);
        enter(QStringLiteral("HTTP://WWW.Example.CN/"));
        setInputs(QStringLiteral("网站优化"), QStringLiteral("2"), QStringLiteral("3"),
                  QStringLiteral("20"), {0, 1, 2, 3, 4, 5, 6});
        QTest::keyClick(m_panel->keywordBox()->lineEdit(), Qt::Key_Return);

        // Statuses are set as the query starts, before any answer arrives, in grey and resized to
        // their size hint.
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(status(i)->text(), QStringLiteral("正在查询第 2 页"));
            QCOMPARE(textColour(status(i)), Grey);
            QCOMPARE(status(i)->size(), status(i)->sizeHint());
        }
        // Page 2 read without the site, page 3 asked for.
        QTRY_COMPARE(statusTexts(), QStringList(7, QStringLiteral("正在查询第 3 页")));
        saveShot(QStringLiteral("keyword_during.png"));
        // The 10000 ms wait leaves room for the 1500 ms page-3 delay on top of the page-2 answers.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        saveShot(QStringLiteral("keyword_after.png"));

        // Exactly the fourteen requests, with their lines.
        const QList<FixtureProxy::Request> sent = m_proxy->requests();
        // 7 engines times 2 pages gives 14; together with this count, seeing each expected request
        // exactly once rules out repeats as well as extras.
        QCOMPARE(sent.size(), 14);
        for (const Expected& e : expected) {
            int seen = 0;
            for (const FixtureProxy::Request& q : sent) {
                if (q.host != e.host || q.pathAndQuery != e.pathAndQuery.toLatin1()) continue;
                ++seen;
                QCOMPARE(q.method, QByteArray("GET"));
                const QList<QByteArray> lines = q.linesNamed({"User-Agent", "Accept", "Referer"});
                // Baidu's entries have no lines, so its requests must send neither the IE agent
                // nor any Referer.
                if (e.lines.isEmpty()) {
                    QVERIFY(!lines.contains(IeAgent));
                    QVERIFY(q.linesNamed({"Referer"}).isEmpty());
                } else {
                    QCOMPARE(lines, e.lines);
                }
            }
            QVERIFY2(seen == 1, qPrintable(e.host + e.pathAndQuery));
        }

        // Sogou's TV box counts twice: its host holds the video host's name.
        const QStringList ranks{"排名：51 - 推广：6，自然：45，第 3 页",
                                "排名结果为：47，第 3 页",
                                "排名结果为：26，第 3 页",
                                "排名结果为：38，第 3 页",
                                "排名结果为：24，第 3 页",
                                "排名结果为：34，第 3 页",
                                "排名结果为：23，第 3 页"};
        // Baidu's status splits its rank into paid and natural parts: 6 + 45 = 51.
        QCOMPARE(statusTexts(), ranks);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(textColour(status(i)), Black);

        // A click on a status, box or label, opens its engine's result page.
        const QString sogou =
            QStringLiteral("&_asf=www.sogou.com&_ast=1264844325&w=01019900&p=40040100&num=20");
        const QStringList links{
            "http://www.baidu.com/s?wd=" + KwGbk + "&rn=20&pn=40",
            "http://www.google.cn/search?hl=zh-CN&newwindow=1&q=" + KwGbk +
                "&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq=&num=20&start=40&sa=N",
            "http://one.cn.yahoo.com/s?p=" + KwGbk + "&pid=hp&v=web&b=20",
            "http://www.sogou.com/web?query=" + KwGbk + "&page=3" + sogou,
            "http://www.soso.com/q?w=" + KwGbk +
                "&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=3",
            "http://www.youdao.com/search?q=" + KwUtf8 + "&start=40&ue=utf8&keyfrom=web.index",
            "http://cn.bing.com/search?q=" + KwUtf8 + "&filt=all&sc=8-3&first=20&FORM=PERE"};
        // Each engine is clicked on its label and on its box at (260, 10), so every link is opened
        // twice, in engine order.
        for (int i = 0; i < 7; ++i) {
            QTest::mouseClick(status(i), Qt::LeftButton);
            QTest::mouseClick(m_panel->statusBox(i), Qt::LeftButton, {}, QPoint(260, 10));
        }
        QStringList twice;
        for (const QString& l : links)
            twice << l << l;
        QCOMPARE(m_host->opened, twice);
        // The tip box is no link.
        QTest::mouseClick(m_panel->statusBox(7), Qt::LeftButton);
        QCOMPARE(m_host->opened.size(), 14);
    }

    // Both Baidu routes return a page without the site, so Baidu reads pages 1 and 2 (pn 0 and 10)
    // and gives up; Youdao is served the page-3 fixture for page 1 and stops after that one
    // request.
    void notFoundFailuresAndRefusals() {
        // Pages 1 to 2, 10 a page. Baidu never lists the site, Soso's page
        // cannot be cut, Bing's host refuses, Youdao finds it on page 1.
        const QString soso =
            QStringLiteral("&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=");
        m_proxy->route("www.baidu.com", "/s?wd=" + KwGbk + "&rn=10&pn=0",
                       R::ok(page("baidu_p2.html")));
        m_proxy->route("www.baidu.com", "/s?wd=" + KwGbk + "&rn=10&pn=10",
                       R::ok(page("baidu_p2.html")));
        // A page with an empty page block and no result list; Soso stops after this one request
        // with a read error instead of moving on to page 2.
        m_proxy->route(
            "www.soso.com", "/q?w=" + KwGbk + soso + "1",
            R::ok(gbk::encode(QStringLiteral("<meta content=\"text/html; charset=gb2312\">"
                                             "<div id=\"page\"></div> 更新时间 ..."))));
        // Every path on this host fails, which shows as a connection failure in grey.
        m_proxy->routePrefix("cn.bing.com", "/", R::fail());
        m_proxy->route("www.youdao.com",
                       "/search?q=" + KwUtf8 + "&start=0&ue=utf8&keyfrom=web.index",
                       R::ok(page("youdao_p3.html")));
        // Preset on Google's label; Google is left unticked, so this text must stay and no Google
        // request is sent.
        status(1)->setText(QStringLiteral("排名结果为：9，第 1 页"));
        enter(Site);
        setInputs(QStringLiteral("网站优化"), QStringLiteral("1"), QStringLiteral("2"),
                  QStringLiteral("10"), {0, 4, 5, 6});
        m_panel->runQuery();
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);

        QCOMPARE(status(0)->text(), QStringLiteral("未查询到结果。"));
        QCOMPARE(textColour(status(0)), Grey);
        QCOMPARE(m_proxy->requestsTo("www.baidu.com").size(), 2);
        QVERIFY(status(4)->text().startsWith(QStringLiteral("无法读取结果页：")));
        // The description fits its box.
        QVERIFY(status(4)->width() < m_panel->statusBox(4)->width());
        QCOMPARE(textColour(status(4)), Grey);
        QCOMPARE(m_proxy->requestsTo("www.soso.com").size(), 1);
        QCOMPARE(status(6)->text(), QStringLiteral("查询失败：无法连接"));
        QCOMPARE(textColour(status(6)), Grey);
        // Youdao: 4 snapshot marks before the site, first page.
        QCOMPARE(status(5)->text(), QStringLiteral("排名结果为：5，第 1 页"));
        QCOMPARE(textColour(status(5)), Black);
        QCOMPARE(m_proxy->requestsTo("www.youdao.com").size(), 1);
        // An unticked engine keeps what it showed.
        QCOMPARE(status(1)->text(), QStringLiteral("排名结果为：9，第 1 页"));
        QVERIFY(m_proxy->requestsTo("www.google.com.hk").isEmpty());
        // No rank, no link.
        QTest::mouseClick(status(0), Qt::LeftButton);
        QTest::mouseClick(status(6), Qt::LeftButton);
        QVERIFY(m_host->opened.isEmpty());
        QTest::mouseClick(status(5), Qt::LeftButton);
        QCOMPARE(m_host->opened.size(), 1);
    }

    // The handler answers the old keyword after 300 ms with a page showing the site, and
    // everything else after 1000 ms, so the stale answers arrive first.
    void secondPressDiscardsTheFirst() {
        // The first query's answers would show the site found; they come
        // before the second query's and must never be read.
        m_proxy->routeHandler("*", "/", [](const FixtureProxy::Request& q) {
            // 旧词, the first keyword, in GBK or UTF-8.
            if (q.pathAndQuery.contains("%BE%C9") || q.pathAndQuery.contains("%E6%97%A7"))
                return R::delayed(300, "<a href=\"http://www.example.cn/\">旧</a> 快照 缓存页");
            return R::delayed(1000, "<html>nothing</html>");
        });
        enter(Site);
        setInputs(QStringLiteral("旧词"), QStringLiteral("1"), QStringLiteral("1"),
                  QStringLiteral("10"), {0, 1, 2, 3, 4, 5, 6});
        m_panel->runQuery();
        // Waits until all seven first-query requests are out, so the second press cuts transfers
        // that are still running.
        QVERIFY(m_proxy->waitForRequests(7));
        m_panel->keywordBox()->setEditText(QStringLiteral("新词"));
        m_panel->runQuery();
        // The second press resets every status to page 1 at once.
        QCOMPARE(statusTexts(), QStringList(7, QStringLiteral("正在查询第 1 页")));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        QCOMPARE(statusTexts(), QStringList(7, QStringLiteral("未查询到结果。")));
        for (int i = 0; i < 7; ++i)
            QVERIFY(m_panel->resultLink(i).isEmpty());
        // Seven requests per query: the second query sends its own seven rather than reusing the
        // first query's answers.
        QCOMPARE(m_proxy->requestCount(), 14);
        // The first keyword was stored when its query started, so both keywords appear, in order.
        QCOMPARE(ini("keywords"), QStringLiteral("旧词,新词"));
    }

    // The window's hooks: entering the tab, the address box, Enter.
    void inTheMainWindow() {
        // Settings are written before the window is built; they are loaded only once the keyword
        // tab is shown.
        writeIni(Site, "pagefrom", "3", paths::configPath());
        writeIni(Site, "keywords", "网站优化", paths::configPath());
        // This window builds its own keyword panel, separate from the m_panel made in init.
        MainWindow w;
        w.show();
        KeywordPanel* p = w.keywordPanel();
        w.addressBox()->setEditText(QStringLiteral("www.example.cn"));
        // Nothing is loaded while another tab is shown.
        QCOMPARE(p->firstPageBox()->currentText(), QStringLiteral("1"));
        w.selectTab(MainWindow::TabKeyword);
        QVERIFY(p->isVisible());
        saveShot(QStringLiteral("keyword_tab.png"), &w);
        QCOMPARE(p->firstPageBox()->count(), 19);
        QCOMPARE(p->firstPageBox()->currentText(), QStringLiteral("3"));
        QCOMPARE(p->keywordBox()->currentText(), QStringLiteral("网站优化"));
        // Typing loads at every change while the tab is shown.
        w.addressBox()->setEditText(QString());
        w.addressBox()->lineEdit()->setFocus();
        QTest::keyClicks(w.addressBox()->lineEdit(), QStringLiteral("www.ex"));
        QCOMPARE(p->firstPageBox()->currentText(), QStringLiteral("1"));
        QTest::keyClicks(w.addressBox()->lineEdit(), QStringLiteral("ample.cn"));
        QCOMPARE(p->firstPageBox()->currentText(), QStringLiteral("3"));
        // On another tab nothing is loaded.
        w.selectTab(MainWindow::TabSite);
        w.addressBox()->setEditText(QStringLiteral("other.cn"));
        QCOMPARE(p->firstPageBox()->currentText(), QStringLiteral("3"));
        // Enter in the address box runs the keyword query on this tab.
        w.selectTab(MainWindow::TabKeyword);
        p->keywordBox()->setEditText(QString());
        // The empty keyword makes the query refuse with the keyword message, which shows that
        // Enter in the address box reached the panel's query.
        QTest::keyClick(w.addressBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("请输入关键词。")});
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(TestKeywordPanel)
#include "test_keywordpanel.moc"
