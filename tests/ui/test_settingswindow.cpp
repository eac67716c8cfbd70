/*
 * Drives the settings window through Qt Test, using a fake host and fake dialogs, and checks its
 * controls, the frequent-address list, the cleanup of stored site sections, the pacing page, and
 * how the main window opens it. initTestCase points every config path at one temporary directory.
 * Around each test, init deletes the file and makes fresh fakes, and cleanup tears them down.
 * Tests write the config in the program's own GBK, CR LF form and read the raw bytes back, so each
 * assertion checks the exact file output. The fake dialogs record every message and input prompt
 * and return queued answers, so close-time questions can be counted without a modal loop.
 */
#include "app/addresses.h"
#include "app/ini.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "services/pacing.h"
#include "text/gbk.h"
#include "ui/layout.h"
#include "window/mainwindow.h"
#include "window/pacingpage.h"
#include "window/settingswindow.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// config.ini as the program writes it: GBK, CR LF.
void writeConfig(const QString& text) {
    // Truncates whatever an earlier test left. QVERIFY in a void helper returns only from this
    // helper, so a failed open skips the write while the calling test keeps going.
    QFile f(paths::configPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString crlf = text;
    // Tests write their texts with plain newlines. Converting them here lets byte comparisons
    // against gbkLines match the line endings the program writes.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    f.write(gbk::encode(crlf));
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal. Tests that need to tell them apart check QFile::exists separately.
QByteArray configBytes() {
    QFile f(paths::configPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Applies the same transform as writeConfig but returns the bytes instead of writing them, giving
// the exact expected file contents, encoding included.
QByteArray gbkLines(const QString& text) {
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return gbk::encode(crlf);
}

// Reads the row texts in order, empty entries included, so a whole list can be compared as one
// QStringList.
QStringList itemsOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The text of the save question asked on close, matched against the YesNo messages the fake
// dialogs recorded.
const QString SaveQuestion = QStringLiteral("最近的改动尚未保存，要现在保存吗？");

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeHost* m_host = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    // A QPointer clears itself when the window is destroyed, so tests can wait for a close to
    // finish, and deleting it in cleanup does nothing once it is gone.
    QPointer<SettingsWindow> m_w;

    // Finds a descendant of the window by object name. A missing control aborts the run with
    // qFatal instead of returning null, because every caller dereferences the result at once.
    template <typename T> T* child(const char* name) const {
        T* c = m_w->findChild<T*>(QLatin1String(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    QLineEdit* text1() const { return child<QLineEdit>("Text1"); }
    QListWidget* list1() const { return child<QListWidget>("List1"); }
    QListWidget* list2() const { return child<QListWidget>("List2"); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // The window is parented to the host's main window. Waiting for exposure makes geometry,
    // visibility and focus checks see a laid-out, shown window.
    void open() {
        m_w = new SettingsWindow(m_host, &m_host->window);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
    }
    // Takes the same path as a user typing and pressing the add button. Enter is covered
    // separately in enterAddsOnce.
    void add(const QString& typed) {
        text1()->setText(typed);
        click("cmdAdd");
    }
    // ClearAndSelect leaves exactly one selected row, which the remove, set-default and keep
    // actions read.
    void select(QListWidget* list, int row) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // The plain click selects the row first, so the double click acts on that row. Positions are
    // viewport coordinates taken from the item's visual rectangle.
    void doubleClick(QListWidget* list, int row) {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Clicks the tab itself so frame switching goes through the tab bar's own signals, not a
    // direct currentIndex change.
    void clickTab(int index) {
        QTabBar* tabs = child<QTabBar>("TabStrip1");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Counts only YesNo messages, so information boxes such as the cleanup notice are not taken
    // for questions.
    QStringList questions() const {
        QStringList out;
        for (const dialogs::Message& m : m_dialogs->shown)
            if (m.buttons == dialogs::Buttons::YesNo) out << m.text;
        return out;
    }

private slots:
    // Runs once for the whole run. Later path lookups resolve inside the temporary directory, and
    // the fonts are set up so label heights and the fixed window size are measured with the
    // program's fonts.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        layout::setUpFonts();
    }
    // Removing the file gives each test the no-file starting point unless it writes one. Fresh
    // fakes keep counts such as addressReloads and the shown messages from carrying over between
    // tests.
    void init() {
        QFile::remove(paths::configPath());
        m_host = new FakeHost;
        m_dialogs = new FakeDialogs;
    }
    // Queues No for any question raised while the window is torn down, replacing whatever answers
    // the test left queued.
    void cleanup() {
        m_dialogs->answers = {dialogs::Answer::No};
        delete m_w;
        delete m_host;
        delete m_dialogs;
    }

    void windowAndControls() {
        writeConfig("[common]\nurls=a.com|b.com|c.com\n");
        open();
        QCOMPARE(m_w->objectName(), QStringLiteral("frmSet"));
        QCOMPARE(m_w->windowTitle(), QStringLiteral("设置中心"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(m_w->minimumSize(), m_w->maximumSize());
        QCOMPARE(m_w->size(), QSize(621, 389));
        QVERIFY(!(m_w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QTabBar* tabs = child<QTabBar>("TabStrip1");
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(0), QStringLiteral("常用查询"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("整理查询记录"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("查询节奏"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("代理"));
        QCOMPARE(tabs->currentIndex(), 0);
        auto* frame0 = child<QGroupBox>("Frame1(0)");
        auto* frame1 = child<QGroupBox>("Frame1(1)");
        // Both frames share the same size and position, so switching tabs swaps one for the other
        // in place.
        QCOMPARE(frame0->size(), frame1->size());
        QCOMPARE(frame0->pos(), frame1->pos());
        QCOMPARE(frame1->title(), QStringLiteral("整理查询记录"));
        QVERIFY(frame0->isVisible());
        QVERIFY(!frame1->isVisible());

        const QList<QPair<const char*, const char*>> captions{
            {"cmdAdd", "添加"},          {"cmdRemove", "移除选中"}, {"cmdSet", "选中项设为默认"},
            {"cmdSave", "保存现有网址"}, {"Command2", "退出"},      {"cmdClr", "开始清理"}};
        for (const auto& [name, caption] : captions)
            QCOMPARE(child<QPushButton>(name)->text(), QString::fromUtf8(caption));
        // As the default button, cmdAdd is triggered by Enter pressed in a child control that does
        // not handle the key itself.
        QVERIFY(child<QPushButton>("cmdAdd")->isDefault());
        const QList<QPair<const char*, const char*>> helps{
            {"Label2", "将经常查询的网址添加并保存，将更方便日后查询。"},
            {"Label3",
             "要添加一个新的网址，请在左侧文本框中输入网址，并点击添加按钮或按下回车键。"},
            {"Label4", "要编辑现有的网址，请在左侧列表中双击要编辑的网址，并在弹出的对话框中进行"
                       "编辑，然后按下回车键。"},
            {"Label5", "要移除某个网址，请在左侧列表中选中要移除的网址，并点击“移除选中”按钮。"},
            {"Label1(0)", "左侧列表是您近期查询并且并没有添加到常用查询里的网址。这些网址可能是您"
                          "并不关注的。因此，你可以将他们的查询记录删除。其实，这些记录只占用不到"
                          "1M甚至更小的空间。"},
            {"Label1(1)", "要想在左侧列表中保留某网址的查询结果，请双击要保留的项，将其从列表中移"
                          "除，那么在整理的过程中，这个网址的记录将会保留下来。"}};
        // heightForWidth gives the height the wrapped text needs at the label's fixed width. A
        // shorter label would clip its last lines.
        for (const auto& [name, text] : helps) {
            QLabel* l = child<QLabel>(name);
            QCOMPARE(l->text(), QString::fromUtf8(text));
            // Every help text shows whole.
            QVERIFY2(l->height() >= l->heightForWidth(l->width()), name);
        }
        QCOMPARE(itemsOf(list1()), (QStringList{"a.com", "b.com", "c.com"}));
        // The address input has focus as soon as the window opens.
        QCOMPARE(QApplication::focusWidget(), text1());

        // Every control sits inside its frame, and the frames inside the window.
        for (QGroupBox* frame : {frame0, frame1}) {
            // A frame's geometry is in window coordinates and its children's in frame coordinates,
            // so each containment check uses the parent's own rect.
            QVERIFY(m_w->rect().contains(frame->geometry()));
            for (QWidget* c : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(frame->rect().contains(c->geometry()), qPrintable(c->objectName()));
        }

        clickTab(1);
        QVERIFY(frame1->isVisible());
        QVERIFY(!frame0->isVisible());
        clickTab(0);
        QVERIFY(frame0->isVisible());
    }

    void loadSplitsTheStoredList_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no file") << QString() << QStringList();
        QTest::newRow("one address") << "[common]\nurls=a.com\n" << QStringList{"a.com"};
        // Section and key names match regardless of case. Splitting on | keeps empty pieces, so
        // "a.com||中文.cn|" gives four entries, two of them empty.
        QTest::newRow("empty pieces kept") << "[COMMON]\nURLS=a.com||中文.cn|\n"
                                           << QStringList{"a.com", "", "中文.cn", ""};
    }
    void loadSplitsTheStoredList() {
        QFETCH(QString, config);
        QFETCH(QStringList, entries);
        // A null config means no file is written for that row.
        if (!config.isNull()) writeConfig(config);
        open();
        QCOMPARE(itemsOf(list1()), entries);
        // Opening reads and writes nothing else.
        QCOMPARE(QFile::exists(paths::configPath()), !config.isNull());
    }

    // Adding, one step after the other, from a stored list.
    void addressesAdded_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("prefix in capitals dropped, then a duplicate")
            << QString()
            << QStringList{"  HTTP://Example.com ", "Example.com", "http://example.com/"}
            << QStringList{"Example.com", "example.com/"};
        QTest::newRow("stored with the prefix counts as listed")
            << "http://a.com" << QStringList{"a.com", " http://A.com"}
            << QStringList{"http://a.com", "A.com"};
        QTest::newRow("capitals are another address")
            << "a.com" << QStringList{"A.COM"} << QStringList{"a.com", "A.COM"};
        // The first empty text adds an empty entry. " " trims to the same empty text and is
        // skipped as a duplicate.
        QTest::newRow("empty text added once")
            << "a.com" << QStringList{"", " "} << QStringList{"a.com", ""};
    }
    void addressesAdded() {
        QFETCH(QString, stored);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, entries);
        if (!stored.isNull()) writeConfig("[common]\nurls=" + stored + "\n");
        const QByteArray before = configBytes();
        open();
        for (const QString& t : typed) {
            add(t);
            QCOMPARE(text1()->text(), QStringLiteral("www."));
            QCOMPARE(text1()->cursorPosition(), 4);
        }
        QCOMPARE(itemsOf(list1()), entries);
        // Nothing is stored before Save.
        QCOMPARE(configBytes(), before);
        // The host is not asked to reload its addresses before Save.
        QCOMPARE(m_host->addressReloads, 0);
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void enterAddsOnce() {
        open();
        text1()->setFocus();
        text1()->clear();
        // The typed prefix is stripped, so the list receives news.cn.
        QTest::keyClicks(text1(), QStringLiteral("http://news.cn"));
        QTest::keyClick(text1(), Qt::Key_Return);
        QCOMPARE(itemsOf(list1()), QStringList{"news.cn"});
        QCOMPARE(text1()->text(), QStringLiteral("www."));
        // Enter with the list focused adds too: the add button is the default.
        QTest::keyClicks(text1(), QStringLiteral("abc.com"));
        list1()->setFocus();
        QTest::keyClick(list1(), Qt::Key_Return);
        QCOMPARE(itemsOf(list1()), (QStringList{"news.cn", "www.abc.com"}));
    }

    void saveJoinsAndReloads() {
        writeConfig("; kept\n[common]\ndefUrl=b.com\n[site.com]\nbaidu=1\n");
        open();
        for (const char* a : {"a.com", "中文网.cn", "c.org"})
            add(QString::fromUtf8(a));
        click("cmdSave");
        // The urls key is added at the end of [common], after defUrl and before the next section.
        // The comment line and the other sections keep their bytes, and the Chinese entry is
        // GBK-encoded.
        QCOMPARE(configBytes(),
                 gbkLines("; kept\n[common]\ndefUrl=b.com\nurls=a.com|中文网.cn|c.org\n"
                          "[site.com]\nbaidu=1\n"));
        QCOMPARE(m_host->addressReloads, 1);
        // A successful Save clears the changed flag and reloads the host's addresses once.
        QVERIFY(!m_w->frequentListChanged());
        // A saved list closes without a question.
        click("Command2");
        // QTRY_VERIFY keeps processing events until the QPointer clears, since the window may be
        // destroyed only after control returns to the event loop.
        QTRY_VERIFY(!m_w);
        QVERIFY(questions().isEmpty());
    }

    void saveOfAnEmptyListDoesNothing() {
        writeConfig("[common]\nurls=a.com\n");
        const QByteArray before = configBytes();
        open();
        select(list1(), 0);
        // Removing the only entry leaves an empty list that still counts as changed.
        click("cmdRemove");
        QCOMPARE(list1()->count(), 0);
        click("cmdSave");
        // Saving an empty list leaves the file untouched and does not reload the host.
        QCOMPARE(configBytes(), before);
        QCOMPARE(m_host->addressReloads, 0);
        // Closing asks, and Yes still leaves the stored list as it was.
        m_dialogs->answers = {dialogs::Answer::Yes};
        m_w->close();
        QCOMPARE(questions(), QStringList{SaveQuestion});
        QCOMPARE(configBytes(), before);
    }

    void removeSelectsTheEntryAbove_data() {
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selected");
        // Traced: removing row 0 keeps row 0 (now b.com) selected, since nothing lies above it.
        // Removing row 1 selects row 0. Removing the last row selects the new last row, 1.
        QTest::newRow("first") << 0 << QStringList{"b.com", "c.com"} << 0;
        QTest::newRow("middle") << 1 << QStringList{"a.com", "c.com"} << 0;
        QTest::newRow("last") << 2 << QStringList{"a.com", "b.com"} << 1;
        // With no selection, remove does nothing and the list is not marked changed.
        QTest::newRow("none selected") << -1 << QStringList{"a.com", "b.com", "c.com"} << -1;
    }
    void removeSelectsTheEntryAbove() {
        QFETCH(int, removed);
        QFETCH(QStringList, left);
        QFETCH(int, selected);
        writeConfig("[common]\nurls=a.com|b.com|c.com\n");
        open();
        if (removed >= 0) select(list1(), removed);
        click("cmdRemove");
        QCOMPARE(itemsOf(list1()), left);
        const QList<QListWidgetItem*> sel = list1()->selectedItems();
        // -1 stands for no selected row, matching the data column.
        QCOMPARE(sel.isEmpty() ? -1 : list1()->row(sel.first()), selected);
        QCOMPARE(m_w->frequentListChanged(), removed >= 0);
    }

    void setDefaultWritesAtOnce() {
        writeConfig("[common]\nurls=a.com|b.com\n");
        open();
        // Entries, none selected: nothing is written.
        click("cmdSet");
        // With nothing selected, set-default leaves the file exactly as written.
        QCOMPARE(configBytes(), gbkLines("[common]\nurls=a.com|b.com\n"));
        select(list1(), 1);
        click("cmdSet");
        // Set-default writes to the file at once, without Save, adding defUrl at the end of
        // [common].
        QCOMPARE(configBytes(), gbkLines("[common]\nurls=a.com|b.com\ndefUrl=b.com\n"));
        // An existing key keeps its spelling and takes the new value.
        select(list1(), 0);
        click("cmdSet");
        // The second click rewrites the same defUrl line in place instead of adding another one.
        QCOMPARE(configBytes(), gbkLines("[common]\nurls=a.com|b.com\ndefUrl=a.com\n"));
        // Changing the default neither reloads the host nor marks the list as changed.
        QCOMPARE(m_host->addressReloads, 0);
        QVERIFY(!m_w->frequentListChanged());
    }

    void editByDoubleClick_data() {
        QTest::addColumn<QString>("answer"); // null: cancelled
        QTest::addColumn<QStringList>("entries");
        // An edit answer is stored verbatim, without the trimming and prefix removal that adding
        // applies.
        QTest::newRow("replaced as typed")
            << " HTTP://B.net " << QStringList{"a.com", " HTTP://B.net ", "c.com"};
        // An empty answer and a cancelled prompt both leave the entry unchanged.
        QTest::newRow("empty answer") << "" << QStringList{"a.com", "b.com", "c.com"};
        QTest::newRow("cancelled") << QString() << QStringList{"a.com", "b.com", "c.com"};
    }
    void editByDoubleClick() {
        QFETCH(QString, answer);
        QFETCH(QStringList, entries);
        writeConfig("[common]\nurls=a.com|b.com|c.com\n");
        open();
        // The fake returns this queued answer from the input prompt that the double click raises.
        m_dialogs->inputAnswers = {answer};
        doubleClick(list1(), 1);
        QCOMPARE(m_dialogs->asked.size(), 1);
        QCOMPARE(m_dialogs->asked[0].title, QStringLiteral("编辑"));
        QCOMPARE(m_dialogs->asked[0].prompt, QStringLiteral("输入新的网址，并点击确定或按回车键"));
        QCOMPARE(m_dialogs->asked[0].defaultText, QStringLiteral("b.com"));
        // The parent is compared as a QWidget pointer, the type the fake records for the prompt.
        QCOMPARE(m_dialogs->asked[0].parent, static_cast<QWidget*>(m_w.data()));
        QCOMPARE(itemsOf(list1()), entries);
    }

    void closingAsksOnlyAfterChanges_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("byExitButton");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        // In the no-change row Yes is queued, but no question is asked at all, so nothing is
        // saved.
        QTest::newRow("no change") << false << true << int(dialogs::Answer::Yes) << "a.com";
        QTest::newRow("changed, No") << true << true << int(dialogs::Answer::No) << "a.com";
        QTest::newRow("changed, Yes, window closed")
            << true << false << int(dialogs::Answer::Yes) << "a.com|b.com";
    }
    void closingAsksOnlyAfterChanges() {
        QFETCH(bool, change);
        QFETCH(bool, byExitButton);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        writeConfig("[common]\nurls=a.com\n");
        open();
        if (change) add(QStringLiteral("b.com"));
        m_dialogs->answers = {dialogs::Answer(answer)};
        // A raw pointer kept for address comparison after m_w clears; it is never dereferenced
        // once the window is gone.
        QWidget* const window = m_w;
        if (byExitButton)
            click("Command2");
        else
            m_w->close();
        QTRY_VERIFY(!m_w);
        QCOMPARE(questions(), change ? QStringList{SaveQuestion} : QStringList());
        // The question belongs to the window.
        // (compared as addresses: the window is gone by now)
        if (change) QVERIFY(m_dialogs->shown[0].parent == window);
        QCOMPARE(configBytes(), gbkLines("[common]\nurls=" + stored + "\n"));
        // Only the saving row expects two entries, so the | in the stored value marks the one case
        // in which the host is reloaded once.
        QCOMPARE(m_host->addressReloads, stored.contains(u'|') ? 1 : 0);
    }

    void escapeClosesWithTheQuestion() {
        open();
        add(QStringLiteral("a.com"));
        m_dialogs->answers = {dialogs::Answer::Yes};
        // Escape closes through the same path as the exit button. Yes saves the list into a file
        // that did not exist, creating [common] with only urls.
        QTest::keyClick(m_w, Qt::Key_Escape);
        QTRY_VERIFY(!m_w);
        QCOMPARE(configBytes(), gbkLines("[common]\nurls=a.com\n"));
    }

    void cleanupListOmitsListedSites() {
        writeConfig("[Common]\nurls=www.abc.com|x.org\n"
                    "[abc.com]\nbaidu=10\n"
                    "[site1.com]\nbaidu=1\n"
                    "[COMMON]\nx=1\n"
                    "[中文站.cn]\nkeywords=站长\n"
                    " [indented.com]\n"
                    "[X.org]\ngoogle=5\n");
        open();
        const QStringList candidates{"site1.com", "中文站.cn", "X.org"};
        QCOMPARE(itemsOf(list2()), candidates);
        // An address added but not saved keeps its site a candidate.
        add(QStringLiteral("site1.com"));
        clickTab(1);
        // The cleanup list is rebuilt from the saved list, not from the unsaved entries, so
        // site1.com is still offered.
        QCOMPARE(itemsOf(list2()), candidates);
        clickTab(0);
        click("cmdSave");
        clickTab(1);
        // After Save, re-entering the tab rebuilds the list, and site1.com drops out.
        QCOMPARE(itemsOf(list2()), (QStringList{"中文站.cn", "X.org"}));
        // The completion offers every site the file has a section for.
        auto* model = qobject_cast<QStringListModel*>(m_w->completer()->model());
        QVERIFY(model);
        // The completion covers every site section, listed or not, but neither the common section
        // nor the indented line.
        QCOMPARE(model->stringList(), (QStringList{"abc.com", "site1.com", "中文站.cn", "X.org"}));
    }

    void cleanDeletesListedSections() {
        writeConfig("; comment\n[common]\nurls=a.com\n"
                    "[a.com]\nbaidu=1\n"
                    "[old.com]\nbaidu=2\ngoogle=3\n"
                    "[keep.com]\nbaidu=4\n"
                    "[旧站.cn]\nkeywords=站长工具\n");
        open();
        clickTab(1);
        QCOMPARE(itemsOf(list2()), (QStringList{"old.com", "keep.com", "旧站.cn"}));
        // Keep one by double click; a double click with nothing selected does nothing.
        m_w->keepSelected();
        QCOMPARE(list2()->count(), 3);
        // Double-clicking keep.com removes it from the candidates, so its section survives the
        // cleanup.
        doubleClick(list2(), 1);
        QCOMPARE(itemsOf(list2()), (QStringList{"old.com", "旧站.cn"}));
        click("cmdClr");
        // Cleaning removes each remaining candidate's whole section with all its keys. The
        // comment, [common], [a.com] and [keep.com] keep their bytes.
        QCOMPARE(configBytes(), gbkLines("; comment\n[common]\nurls=a.com\n[a.com]\nbaidu=1\n"
                                         "[keep.com]\nbaidu=4\n"));
        QCOMPARE(m_dialogs->texts(), QStringList{"清理完成！"});
        // The done notice is an information message parented to the settings window.
        QCOMPARE(m_dialogs->shown[0].icon, dialogs::Icon::Information);
        QCOMPARE(m_dialogs->shown[0].parent, static_cast<QWidget*>(m_w.data()));
        // The list is left as it was until the next rebuild.
        QCOMPARE(list2()->count(), 2);
        clickTab(1);
        QCOMPARE(itemsOf(list2()), QStringList{"keep.com"});
    }

    void cleanWithNothingListed() {
        writeConfig("[common]\nurls=a.com\n[a.com]\nbaidu=1\n");
        const QByteArray before = configBytes();
        open();
        clickTab(1);
        QCOMPARE(list2()->count(), 0);
        // With no candidates, cleaning still shows the done notice and leaves the file's bytes
        // unchanged.
        click("cmdClr");
        QCOMPARE(m_dialogs->texts(), QStringList{"清理完成！"});
        QCOMPARE(configBytes(), before);
    }

    void noSettingsFile() {
        open();
        QCOMPARE(list1()->count(), 0);
        QCOMPARE(list2()->count(), 0);
        // None of these actions creates a file when there is none, and cleaning still reports that
        // it is done.
        click("cmdRemove");
        click("cmdSet");
        click("cmdClr");
        QCOMPARE(m_dialogs->texts(), QStringList{"清理完成！"});
        QVERIFY(!QFile::exists(paths::configPath()));
    }

    // The main window's "设置" button and its address list after Save.
    void openedFromTheMainWindow() {
        // The default is stored as lower-case defurl, yet the main window still selects b.com,
        // since key names match regardless of case.
        writeConfig("[common]\nurls=a.com|b.com\ndefurl=b.com\n");
        MainWindow w;
        w.load();
        QCOMPARE(w.addressBox()->count(), 2);
        QVERIFY(!w.settingsWindow());
        auto* manage = w.findChild<QPushButton*>(QStringLiteral("cmdManage"));
        QTest::mouseClick(manage, Qt::LeftButton);
        QPointer<SettingsWindow> first = w.settingsWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->objectName(), QStringLiteral("frmSet"));
        // A second press brings the same window forward.
        QTest::mouseClick(manage, Qt::LeftButton);
        QCOMPARE(w.settingsWindow(), first.data());
        // The settings window is a child of the main window, and repeated presses never create a
        // second one.
        QCOMPARE(w.findChildren<SettingsWindow*>().size(), 1);

        auto* input = first->findChild<QLineEdit*>(QStringLiteral("Text1"));
        input->setText(QStringLiteral("c.com"));
        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
        // An address added but not saved does not reach the main window's address box.
        QCOMPARE(w.addressBox()->count(), 2);
        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("cmdSave")),
                          Qt::LeftButton);
        QStringList shown;
        for (int i = 0; i < w.addressBox()->count(); ++i)
            shown << w.addressBox()->itemText(i);
        QCOMPARE(shown, (QStringList{"a.com", "b.com", "c.com"}));
        // The reload after Save refills the box and keeps the stored default selected.
        QCOMPARE(w.addressBox()->currentText(), QStringLiteral("b.com"));

        // Closed, it goes; the next press opens a fresh one that reads the file.
        first->close();
        QTRY_VERIFY(!first);
        QVERIFY(!w.settingsWindow());
        QTest::mouseClick(manage, Qt::LeftButton);
        QVERIFY(w.settingsWindow());
        // The new window reads the saved file and lists all three addresses.
        QCOMPARE(w.settingsWindow()->findChild<QListWidget*>(QStringLiteral("List1"))->count(), 3);
        w.settingsWindow()->close();
    }

    // The pacing page: an old file reads the defaults; its tab shows it in
    // place of the other frames; saving writes [pacing], which the next
    // page reads and the queries go by at once; no site is made of it, nor
    // of the proxy's section.
    void pacingPage() {
        writeConfig("[common]\nurls=a.com\n[proxy]\nmode=system\n[b.com]\nbaidusite=,1\n");
        open();
        auto* page = child<PacingPage>("framPacing");
        QSpinBox* baidu = page->intervalBox(QStringLiteral("baidu"));
        QVERIFY(baidu);
        QCOMPARE(baidu->objectName(), QStringLiteral("interval_baidu"));
        // With no [pacing] section, each interval reads 0 and the back-off 10.
        QCOMPARE(baidu->value(), 0);
        QCOMPARE(page->backOffBox()->value(), 10);
        QVERIFY(!page->isVisible());
        clickTab(2);
        QVERIFY(page->isVisible());
        QVERIFY(!child<QGroupBox>("Frame1(0)")->isVisible());
        // The pacing page sits where the frames do and replaces them while its tab is shown.
        QCOMPARE(page->pos(), child<QGroupBox>("Frame1(0)")->pos());
        for (const char* engine : {"baidu", "google", "yahoo", "sogou", "soso", "youdao", "bing"})
            QVERIFY2(page->intervalBox(QLatin1String(engine)), engine);

        baidu->setValue(800);
        page->backOffBox()->setValue(25);
        click("cmdSavePacing");
        QCOMPARE(readIni("pacing", "baidu_interval_ms", paths::configPath()),
                 QStringLiteral("800"));
        // An unchanged engine's interval is written as well, with its value 0.
        QCOMPARE(readIni("pacing", "google_interval_ms", paths::configPath()), QStringLiteral("0"));
        QCOMPARE(readIni("pacing", "backoff_minutes", paths::configPath()), QStringLiteral("25"));
        // The shared pacer takes the new settings at once, without a restart.
        QCOMPARE(services::Pacer::instance().settings().intervalMs("baidu"), 800);
        QCOMPARE(services::Pacer::instance().settings().backOffMinutes, 25);
        // The pacer is shared across the whole process, so it is reset to keep these values out of
        // later tests.
        services::Pacer::instance().reset();

        // A fresh window checks that a newly built page reads its values back from the file.
        delete m_w;
        open();
        QCOMPARE(child<PacingPage>("framPacing")->intervalBox("baidu")->value(), 800);
        QCOMPARE(child<PacingPage>("framPacing")->backOffBox()->value(), 25);
        // Neither [pacing] nor [proxy] counts as a site section, so b.com alone is offered for
        // cleanup.
        QCOMPARE(addresses::siteSections(paths::configPath()), QStringList{"b.com"});
        QCOMPARE(itemsOf(list2()), QStringList{"b.com"});
    }
};

// QTEST_MAIN creates the application and runs each private slot, calling init and cleanup around
// every test and once per data row.
QTEST_MAIN(TestSettingsWindow)
#include "test_settingswindow.moc"
