// The conversion tab driven through its widgets: typing into the boxes,
// clicking buttons and menu items, reading result boxes, clipboard and boxes shown.
#include "convert/downloadlink.h"
#include "convert/toolspanel.h"
#include "fakedialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// Types text as the user would: ASCII as key presses, anything else committed
// by the input method.
void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QCoreApplication::sendEvent(w, &e);
        }
    }
}

} // namespace

class TestToolsPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linkConvertFromPlainAddress();
    void linkConvertFromEachLink_data();
    void linkConvertFromEachLink();
    void linkTooManyBoxes();
    void linkBlankBoxesDoNothing();
    void linkBadPayload();
    void linkClearMenu_data();
    void linkClearMenu();
    void clearButtonsPopUpTheirMenus_data();
    void clearButtonsPopUpTheirMenus();

    void asciiToCodesCopies();
    void asciiToCharsLeavesClipboard();
    void asciiNoCopyWhenUnchecked();
    void asciiFailureKeepsResult();
    void asciiLineBreaks();
    void multiLineBoxesKeepCharacters();
    void asciiClearMenu();

    void urlButtons_data();
    void urlButtons();

    void md5Refresh();
    void md5Chinese();
    void md5DigestFitsItsBox();

    void htmlConvert();
    void htmlClearMenu();

    void captions_data();
    void captions();
    void layoutFits();

private:
    template <typename T> T* child(const QString& name) {
        T* w = m_panel->findChild<T*>(name);
        if (!w) qFatal("no child %s", qPrintable(name));
        return w;
    }
    QLineEdit* special(int i) { return child<QLineEdit>(QStringLiteral("txtSpecial(%1)").arg(i)); }
    void click(const QString& buttonName) {
        QTest::mouseClick(child<QAbstractButton>(buttonName), Qt::LeftButton);
    }
    void trigger(const QString& actionName) { child<QAction>(actionName)->trigger(); }

    std::unique_ptr<ToolsPanel> m_panel;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

void TestToolsPanel::initTestCase() {
    QApplication::setFont(QFont("Noto Sans CJK SC", 9));
}

void TestToolsPanel::init() {
    m_dialogs = std::make_unique<FakeDialogs>();
    m_panel = std::make_unique<ToolsPanel>();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    QGuiApplication::clipboard()->setText(QStringLiteral("sentinel"));
}

void TestToolsPanel::cleanup() {
    m_panel.reset();
    m_dialogs.reset();
}

// Typing only into the plain-address box and converting fills the three link boxes from it and
// leaves the typed box as it was, which fixes the box order used everywhere: 0 plain address, 1
// thunder, 2 flashget, 3 qqdl.
void TestToolsPanel::linkConvertFromPlainAddress() {
    type(special(0), "abc");
    click("cmdChn");
    QCOMPARE(special(0)->text(), QStringLiteral("abc"));
    QCOMPARE(special(1)->text(), QStringLiteral("thunder://QUFhYmNaWg=="));
    QCOMPARE(special(2)->text(), QStringLiteral("flashget://W0ZMQVNIR0VUXWFiY1tGTEFTSEdFVF0="));
    QCOMPARE(special(3)->text(), QStringLiteral("qqdl://YWJj"));
    // A successful conversion shows no message box; `shown` only collects what the panel asked the
    // fake dialogs to display.
    QVERIFY(m_dialogs->shown.isEmpty());
}

// Each row fills one link box and expects the other three to be derived from it. The long row
// checks that a 40,000-character address survives a round trip through encoding and decoding.
void TestToolsPanel::linkConvertFromEachLink_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("address");
    QTest::newRow("thunder") << 1 << "abc";
    QTest::newRow("flashget chinese") << 2 << QStringLiteral("http://例子.cn/下载/歌曲 一.mp3");
    QTest::newRow("qqdl chinese") << 3 << QStringLiteral("ftp://x.org/软件/安装包.exe?a=1&b=%20");
    QTest::newRow("thunder long") << 1 << "http://a.cn/" + QString(40000, u'x') + ".zip";
}

void TestToolsPanel::linkConvertFromEachLink() {
    QFETCH(int, box);
    QFETCH(QString, address);
    // The array is indexed by box number, so `links[box]` is the text typed into the chosen box
    // and `links[i]` is what every box must hold afterwards.
    const QString links[4] = {address, thunderLink(address), flashgetLink(address),
                              qqdlLink(address)};
    if (address.size() > 1000)
        special(box)->setText(links[box]); // typing 50,000 characters takes too long
    else
        type(special(box), links[box]);
    click("cmdChn");
    // This includes the typed box itself, so a decode followed by a re-encode must give back
    // exactly the link that was typed.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(special(i)->text(), links[i]);
}

// With two boxes filled, the panel cannot tell which one to convert. It shows a single information
// message with an OK button and an 8-second timeout, parented to the panel, and leaves every box
// untouched.
void TestToolsPanel::linkTooManyBoxes() {
    type(special(0), "abc");
    type(special(2), "x");
    click("cmdChn");
    QCOMPARE(m_dialogs->shown.size(), 1);
    const dialogs::Message& m = m_dialogs->shown.first();
    QCOMPARE(m.caption, QStringLiteral("出错了"));
    QCOMPARE(m.text, QStringLiteral("请保证至少且最多1个文本框内有文字。\r\n否则无法知道转换哪个文"
                                    "本框中的内容。\r\n右侧的按钮已经为您准备好了。"));
    QCOMPARE(m.timeoutMs, 8000);
    QCOMPARE(m.icon, dialogs::Icon::Information);
    QCOMPARE(m.buttons, dialogs::Buttons::Ok);
    QCOMPARE(m.parent, static_cast<QWidget*>(m_panel.get()));
    QCOMPARE(special(0)->text(), QStringLiteral("abc"));
    QCOMPARE(special(1)->text(), QString());
    QCOMPARE(special(2)->text(), QStringLiteral("x"));
    QCOMPARE(special(3)->text(), QString());
}

// Boxes holding only spaces count as empty. Even with two of them filled, there is no "too many
// boxes" message, nothing is converted, and the spaces stay where they were typed.
void TestToolsPanel::linkBlankBoxesDoNothing() {
    type(special(1), "   ");
    type(special(3), " ");
    click("cmdChn");
    QVERIFY(m_dialogs->shown.isEmpty());
    QCOMPARE(special(0)->text(), QString());
    QCOMPARE(special(1)->text(), QStringLiteral("   "));
    QCOMPARE(special(3)->text(), QStringLiteral(" "));
}

void TestToolsPanel::linkBadPayload() {
    // Payload of length 4k + 2: nothing decodes, the link box is emptied.
    type(special(1), "THUNDER://QUFhYmNaWg");
    click("cmdChn");
    // The typed box is cleared too, not just left unconverted.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(special(i)->text(), QString());
    QVERIFY(m_dialogs->shown.isEmpty());
}

// The row with kept -1 is the "clear all" item: no box index equals -1, so the check below expects
// all four boxes to be empty.
void TestToolsPanel::linkClearMenu_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("kept");
    QTest::newRow("all") << "mnuclrall" << -1;
    for (int i = 0; i < 4; ++i)
        QTest::addRow("keep %d", i) << QStringLiteral("mnuexception(%1)").arg(i) << i;
}

void TestToolsPanel::linkClearMenu() {
    QFETCH(QString, item);
    QFETCH(int, kept);
    // The boxes are filled with setText rather than typed, since only the menu action is under
    // test here.
    for (int i = 0; i < 4; ++i)
        special(i)->setText(QStringLiteral("box%1").arg(i));
    // Firing the QAction directly runs the same handler the menu item would run, without having to
    // open the popup.
    trigger(item);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(special(i)->text(), i == kept ? QStringLiteral("box%1").arg(i) : QString());
}

// Each row pairs a clear button with the menu it opens and the item captions in menu order. The
// link menu has one "keep this box" item per box, following the "clear all" item.
void TestToolsPanel::clearButtonsPopUpTheirMenus_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("links") << "cmdClr"
                           << "mnuclr"
                           << QStringList{"全部清空", "但不清空第1个文本框", "但不清空第2个文本框",
                                          "但不清空第3个文本框", "但不清空第4个文本框"};
    QTest::newRow("ascii") << "cmdClrAscii"
                           << "mnuclrAscii" << QStringList{"全部清空", "清空左侧", "清空右侧"};
    QTest::newRow("html") << "cmdClrHtml"
                          << "mnuHtmlClr" << QStringList{"全部清空", "清空左侧", "清空右侧"};
}

void TestToolsPanel::clearButtonsPopUpTheirMenus() {
    QFETCH(QString, button);
    QFETCH(QString, menu);
    QFETCH(QStringList, captions);
    QMenu* m = child<QMenu>(menu);
    // The menu must start hidden, so that the visibility check after the click really shows that
    // the click opened it.
    QVERIFY(!m->isVisible());
    QStringList got;
    for (QAction* a : m->actions())
        got << a->text();
    QCOMPARE(got, captions);
    click(button);
    // A popup can become visible only after the event loop runs, so the check polls instead of
    // testing once.
    QTRY_VERIFY(m->isVisible());
    // Hiding the popup stops it from staying open while the panel is destroyed in cleanup().
    m->hide();
}

void TestToolsPanel::asciiToCodesCopies() {
    auto* source = child<QPlainTextEdit>("txtAsciiSource");
    // Auto-copy starts checked, so this test needs no setup to expect the result on the clipboard.
    QVERIFY(child<QCheckBox>("chkAscii")->isChecked());
    type(source, QStringLiteral("A中B"));
    click("cmdChnAscii");
    // 中 is GBK bytes D6 D0, read as the 16-bit value 0xD6D0 = 54992. As a signed value that is
    // 54992 - 65536 = -10544, which is why it appears as a negative code.
    const QString expected = QStringLiteral("chr(65) & chr(-10544) & chr(66)");
    QCOMPARE(child<QPlainTextEdit>("txtAsciiResult")->toPlainText(), expected);
    // init() set the clipboard to "sentinel", so a match here shows that the conversion itself
    // copied the result.
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TestToolsPanel::asciiToCharsLeavesClipboard() {
    // The input mixes CHR/Chr/chr and has "&" both with and without spaces around it; all of these
    // forms are accepted. Direction is chosen from the input: codes give characters.
    type(child<QPlainTextEdit>("txtAsciiSource"), "CHR(72)&Chr(105) & chr(-10544)");
    click("cmdChnAscii");
    QCOMPARE(child<QPlainTextEdit>("txtAsciiResult")->toPlainText(), QStringLiteral("Hi中"));
    // Auto-copy is still checked, yet turning codes back into characters leaves the clipboard at
    // "sentinel".
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

void TestToolsPanel::asciiNoCopyWhenUnchecked() {
    // The check box is toggled by a real click, so its own state change, not a setter, turns
    // auto-copy off.
    click("chkAscii");
    QVERIFY(!child<QCheckBox>("chkAscii")->isChecked());
    type(child<QPlainTextEdit>("txtAsciiSource"), " A");
    click("cmdChnAscii");
    // A leading space is not trimmed: it becomes chr(32). Text and codes are still shown even
    // though nothing is copied.
    QCOMPARE(child<QPlainTextEdit>("txtAsciiResult")->toPlainText(),
             QStringLiteral("chr(32) & chr(65)"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

void TestToolsPanel::asciiFailureKeepsResult() {
    auto* source = child<QPlainTextEdit>("txtAsciiSource");
    auto* result = child<QPlainTextEdit>("txtAsciiResult");
    // The result box starts with a placeholder line that ends in a newline; the test expects the
    // same text after the failed conversion.
    QCOMPARE(result->toPlainText(), QStringLiteral("这里显示结果\n"));
    // "abc" after the "&" is neither a code nor plain text, so parsing fails part way through the
    // input.
    type(source, "chr(65) & abc");
    click("cmdChnAscii");
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY(!m_dialogs->shown.first().text.isEmpty());
    QCOMPARE(m_dialogs->shown.first().buttons, dialogs::Buttons::Ok);
    QCOMPARE(m_dialogs->shown.first().parent, static_cast<QWidget*>(m_panel.get()));
    // On failure, one OK message is parented to the panel, and neither the result box nor the
    // clipboard receives a partial result.
    QCOMPARE(result->toPlainText(), QStringLiteral("这里显示结果\n"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

void TestToolsPanel::asciiLineBreaks() {
    // A line break in the box is CR LF, and comes back as one.
    auto* source = child<QPlainTextEdit>("txtAsciiSource");
    auto* result = child<QPlainTextEdit>("txtAsciiResult");
    type(source, "a");
    QTest::keyClick(source, Qt::Key_Return);
    type(source, "b");
    click("cmdChnAscii");
    const QString codes = QStringLiteral("chr(97) & chr(13) & chr(10) & chr(98)");
    QCOMPARE(result->toPlainText(), codes);
    // Feeding the codes back in tests the reverse direction. The CR LF pair comes back as a single
    // "\n" in the box's plain text.
    source->setPlainText(codes);
    click("cmdChnAscii");
    QCOMPARE(result->toPlainText(), QStringLiteral("a\nb"));
}

void TestToolsPanel::multiLineBoxesKeepCharacters() {
    // A no-break space is converted as itself (GBK has no code for it, so "?"),
    // not as a plain space; a line typed with Shift+Return still breaks as CR LF.
    auto* source = child<QPlainTextEdit>("txtAsciiSource");
    type(source, QStringLiteral("a\u00A0b"));
    QTest::keyClick(source, Qt::Key_Return, Qt::ShiftModifier);
    type(source, "c");
    click("cmdChnAscii");
    QCOMPARE(child<QPlainTextEdit>("txtAsciiResult")->toPlainText(),
             QStringLiteral("chr(97) & chr(63) & chr(98) & chr(13) & chr(10) & chr(99)"));

    // The HTML converter hands the no-break space through unchanged.
    auto* html = child<QPlainTextEdit>("txtHtmlSource");
    // The no-break space is committed through an input-method event by type(), because it lies
    // outside 0x20-0x7E.
    type(html, QStringLiteral("<b>1\u00A0000</b>"));
    click("cmdChnHtml");
    // toRawText is used because QTextDocument::toPlainText turns no-break spaces into plain
    // spaces, which would hide whether the converter kept the U+00A0.
    QCOMPARE(child<QPlainTextEdit>("txtHtmlDes")->document()->toRawText(),
             QStringLiteral("document.writeln(\"<b>1\u00A0000</b>\");"));
}

void TestToolsPanel::asciiClearMenu() {
    auto* source = child<QPlainTextEdit>("txtAsciiSource");
    auto* result = child<QPlainTextEdit>("txtAsciiResult");
    // Each step sets one box and fires one item, so every item is seen to clear its own side and
    // leave the other one alone.
    source->setPlainText("left");
    trigger("mnuclrRight");
    QCOMPARE(source->toPlainText(), QStringLiteral("left"));
    QCOMPARE(result->toPlainText(), QString());
    result->setPlainText("right");
    trigger("mnuclrLeft");
    QCOMPARE(source->toPlainText(), QString());
    QCOMPARE(result->toPlainText(), QStringLiteral("right"));
    source->setPlainText("left");
    trigger("mnuclrAsciiAll");
    QCOMPARE(source->toPlainText(), QString());
    QCOMPARE(result->toPlainText(), QString());
}

// Each row chooses the encoding option, the button and an input/output pair. In GBK mode, digits
// and "." are escaped and a space becomes %20. In UTF mode, they are kept and a space becomes "+".
void TestToolsPanel::urlButtons_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("gbk encode") << "OptGbk"
                                << "cmdEncryptUrl" << QStringLiteral("a b.1中")
                                << "a%20b%2E%31%D6%D0";
    // When GBK-decoding, "+" stays as is; the UTF decode row shows that "+" turns into a space
    // there.
    QTest::newRow("gbk decode") << "OptGbk"
                                << "cmdDecryptUrl"
                                << "%D6%D0a+b" << QStringLiteral("中a+b");
    QTest::newRow("utf encode") << "OptUtf"
                                << "cmdEncryptUrl" << QStringLiteral("a b.1中") << "a+b.1%E4%B8%AD";
    // The three escaped bytes decode to one é, and the lone "%" at the end is kept as a literal
    // character rather than failing the decode.
    QTest::newRow("utf decode") << "OptUtf"
                                << "cmdDecryptUrl"
                                << "%E0%83%A9a+b%" << QStringLiteral("éa b%");
}

void TestToolsPanel::urlButtons() {
    QFETCH(QString, option);
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // Every row starts from a fresh panel with GBK selected and the placeholder result, so
    // clicking the row's option is the only change of mode.
    QVERIFY(child<QRadioButton>("OptGbk")->isChecked());
    QCOMPARE(child<QLineEdit>("txtDesUrl")->text(), QStringLiteral("这里显示结果"));
    click(option);
    type(child<QLineEdit>("txtUrlSource"), input);
    click(button);
    QCOMPARE(child<QLineEdit>("txtDesUrl")->text(), output);
}

// The digest refreshes on each edit, with no button: typing "abc" already shows the default
// 16-digit lower-case form. That form is digits 9 to 24 of the 32-digit digest, as the two
// expected values show.
void TestToolsPanel::md5Refresh() {
    auto* source = child<QLineEdit>("txtMd5Source");
    auto* des = child<QLineEdit>("txtMd5Des");
    QCOMPARE(des->text(), QStringLiteral("这里显示结果"));
    type(source, "abc");
    QCOMPARE(des->text(), QStringLiteral("3cd24fb0d6963f7d"));
    // Switching option buttons recomputes the digest from the current source text straight away.
    click("Opt32bit");
    QCOMPARE(des->text(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    click("OptUcase");
    QCOMPARE(des->text(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Blank input keeps the last digest.
    source->clear();
    QCOMPARE(des->text(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    type(source, "  ");
    QCOMPARE(des->text(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // The leading spaces are digested with the text.
    type(source, "abc");
    // The source now holds "  abc", because the blank spaces typed earlier were kept.
    QCOMPARE(des->text(), QStringLiteral("67683C9A020FC956D0B48C9A6B1BC0BE"));
    click("Opt16bit");
    click("OptLcase");
    // The 16-digit value again matches the middle of the 32-digit one: 67683C9A | 020FC956D0B48C9A
    // | 6B1BC0BE.
    QCOMPARE(des->text(), QStringLiteral("020fc956d0b48c9a"));
}

void TestToolsPanel::md5Chinese() {
    type(child<QLineEdit>("txtMd5Source"), QStringLiteral("中"));
    // MD5 of the GBK bytes D6 D0.
    QCOMPARE(child<QLineEdit>("txtMd5Des")->text(), QStringLiteral("e5ffca1823a5cef6"));
}

void TestToolsPanel::md5DigestFitsItsBox() {
    // The widest form, 32 upper-case digits, is shown whole: with the cursor
    // at its end the first digit is still in view.
    auto* des = child<QLineEdit>("txtMd5Des");
    click("Opt32bit");
    click("OptUcase");
    type(child<QLineEdit>("txtMd5Source"), "WWW");
    QCOMPARE(des->text(), QStringLiteral("793B899A4F8FDF8109B9B0E71AA0F28E"));
    // Putting the cursor at the end makes the line edit scroll, if it needs to, so that the last
    // digit is visible. After the repaint, the first digit stays at the left edge only if all 32
    // digits fit.
    des->setCursorPosition(des->text().size());
    des->repaint();
    const QRect inside = des->contentsRect();
    // The probe points sit a few pixels inside the contents rectangle, so that frame and margin
    // pixels do not change which cursor position is reported.
    QCOMPARE(des->cursorPositionAt(QPoint(inside.left() + 4, inside.center().y())), 0);
    QCOMPARE(des->cursorPositionAt(QPoint(inside.right() - 2, inside.center().y())),
             des->text().size());
}

void TestToolsPanel::htmlConvert() {
    auto* source = child<QPlainTextEdit>("txtHtmlSource");
    auto* des = child<QPlainTextEdit>("txtHtmlDes");
    // The Return after the line leaves an empty second line, and that line becomes its own writeln
    // call.
    type(source, "<a href=\"x\">it's</a>");
    QTest::keyClick(source, Qt::Key_Return);
    click("cmdChnHtml");
    // Each source line becomes one document.writeln("...") call, with a backslash added before
    // both double and single quotes.
    const QString js = QStringLiteral("document.writeln(\"<a href=\\\"x\\\">it\\'s</a>\");\n"
                                      "document.writeln(\"\");");
    QCOMPARE(des->toPlainText(), js);

    // Selecting the second direction turns writeln calls back into HTML. The empty call is
    // restored as the trailing newline.
    click("optHtml(1)");
    source->setPlainText(js);
    click("cmdChnHtml");
    QCOMPARE(des->toPlainText(), QStringLiteral("<a href=\"x\">it's</a>\n"));
}

void TestToolsPanel::htmlClearMenu() {
    auto* source = child<QPlainTextEdit>("txtHtmlSource");
    auto* des = child<QPlainTextEdit>("txtHtmlDes");
    source->setPlainText("left");
    trigger("mnuClrHtmlLeft");
    QCOMPARE(source->toPlainText(), QString());
    // Clearing only the left side keeps the result box's placeholder, and its trailing newline,
    // exactly as it was.
    QCOMPARE(des->toPlainText(), QStringLiteral("这里显示结果\n"));
    source->setPlainText("left");
    trigger("mnuClrHtmlRight");
    QCOMPARE(source->toPlainText(), QStringLiteral("left"));
    QCOMPARE(des->toPlainText(), QString());
    des->setPlainText("right");
    trigger("mnuClrHtml");
    QCOMPARE(source->toPlainText(), QString());
    QCOMPARE(des->toPlainText(), QString());
}

void TestToolsPanel::captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // For option and check boxes, `checked` holds the expected start state as int(isChecked()), so
    // 1 means on and 0 means off.
    QTest::addColumn<int>("checked"); // -1: not an option or check box
    const QStringList labels{"通用地址：", "迅雷专用链：", "快车专用链：", "旋风专用链："};
    for (int i = 0; i < 4; ++i)
        QTest::addRow("lblSpecial(%d)", i)
            << QStringLiteral("lblSpecial(%1)").arg(i) << labels[i] << -1;
    QTest::newRow("thunder help")
        << "lblThunderHelp"
        << "在左侧任意一个文本框内输入一个链接地址。这通常是一个文件下载地址。点击转换按钮，其余三"
           "个文本框的内容会自动完成以实现转换。"
        << -1;
    QTest::newRow("ascii help")
        << "Label16"
        << "如果左侧文本框输入的是ASCII码，右侧将转换为字符。如果左侧文本框输入的是字符，右侧将转换"
           "为ASCII码。"
        << -1;
    // The table gives each named control its caption and its initial checked state. A selected and
    // an unselected option appear in each group, showing which option is the default.
    const struct {
        const char* name;
        const char* caption;
        int checked;
    } controls[] = {
        {"cmdChn", "转换", -1},
        {"cmdClr", "清空...", -1},
        {"chkAscii", "自动复制结果", 1},
        {"cmdChnAscii", "转换", -1},
        {"cmdClrAscii", "清空...", -1},
        {"OptGbk", "GBK", 1},
        {"OptUtf", "UTF", 0},
        {"cmdEncryptUrl", "加密", -1},
        {"cmdDecryptUrl", "解密", -1},
        {"OptLcase", "小写", 1},
        {"OptUcase", "大写", 0},
        {"Opt16bit", "16位", 1},
        {"Opt32bit", "32位", 0},
        {"optHtml(0)", "HTML ----> JavaScript", 1},
        {"optHtml(1)", "JavaScript ----> HTML", 0},
        {"cmdChnHtml", "转换", -1},
        {"cmdClrHtml", "清空...", -1},
    };
    for (const auto& c : controls)
        QTest::newRow(c.name) << QString::fromUtf8(c.name) << QString::fromUtf8(c.caption)
                              << c.checked;
}

void TestToolsPanel::captions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, checked);
    // Labels are looked up without failing first, because a row's name may belong to a button.
    // Only when no QLabel has that name does child() insist on a button.
    if (auto* label = m_panel->findChild<QLabel*>(name)) {
        QCOMPARE(label->text(), caption);
        return;
    }
    auto* b = child<QAbstractButton>(name);
    QCOMPARE(b->text(), caption);
    // For a button that is not checkable, -1 is compared, so push buttons must not be checkable.
    QCOMPARE(b->isCheckable() ? int(b->isChecked()) : -1, checked);
}

void TestToolsPanel::layoutFits() {
    QCOMPARE(m_panel->objectName(), QStringLiteral("Frame4"));
    // The panel has a fixed 780x446 size, and every fit check below is made against that
    // rectangle.
    QCOMPARE(m_panel->size(), QSize(780, 446));
    // Five groups, top to bottom, inside the panel, not overlapping.
    const QStringList order{"framethunder", "Frame5", "Frame6", "Frame7", "Frame10"};
    const QStringList titles{"通用迅雷旋风快车专用链互转", "ASCII码/字符互转", "网址加密解密",
                             "MD5加密", "HTML/JavaScript互转"};
    // Starting at -1 lets the first group sit at y = 0. Each later group must start strictly below
    // the previous group's bottom edge.
    int bottom = -1;
    for (int i = 0; i < order.size(); ++i) {
        auto* g = child<QGroupBox>(order[i]);
        QCOMPARE(g->title(), titles[i]);
        QVERIFY2(g->geometry().top() > bottom, qPrintable(order[i]));
        QVERIFY2(m_panel->rect().contains(g->geometry()), qPrintable(order[i]));
        bottom = g->geometry().bottom();
    }
    // Every caption and box gets at least the room it asks for, inside the panel;
    // multi-line boxes show two lines or more.
    const auto widgets = m_panel->findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* w : widgets) {
        if (!w->isVisible()) continue;
        const QString name = w->objectName();
        // geometry() is relative to the direct parent, so the top-left corner is mapped into panel
        // coordinates before the containment check.
        const QRect inPanel(w->mapTo(m_panel.get(), QPoint(0, 0)), w->size());
        if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
            // Plain text edits are checked by viewport height instead of their size hint, because
            // a scrolling box can be shorter than its hint and still be usable.
            QVERIFY2(box->viewport()->height() >= 2 * box->fontMetrics().lineSpacing(),
                     qPrintable(name));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
            // A word-wrapping label needs the height its text takes at its actual width. Any other
            // label needs its minimum hint height.
            const int need = label->wordWrap() ? label->heightForWidth(w->width())
                                               : w->minimumSizeHint().height();
            QVERIFY2(w->height() >= need, qPrintable(name));
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) {
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(name));
        } else {
            // Containers, viewports, scroll bars and other helper widgets fall through to this
            // branch; they are not counted and their position is not checked.
            continue;
        }
        QVERIFY2(m_panel->rect().contains(inPanel), qPrintable(name));
        ++checked;
    }
    // The count catches a control that was hidden, removed or changed to a type that escapes the
    // checks above, any of which would otherwise pass unnoticed.
    QCOMPARE(checked, 35); // every box, label, button and option
}

QTEST_MAIN(TestToolsPanel)
#include "test_toolspanel.moc"
