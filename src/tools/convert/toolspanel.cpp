/*
 * Builds a fixed-size panel of five converter groups stacked top to bottom: download links, chr
 * codes, URL encoding, MD5 and HTML/JavaScript. Each group puts its boxes on the left and a
 * fixed-width column of buttons, options and help on the right. The build methods create the
 * widgets and store them in members. Button slots read those boxes, call the converters and write
 * the results back. The constructor must run every build method before it measures m_md5Result,
 * because the members stay unset until then.
 */
#include "convert/toolspanel.h"

#include "app/dialogs.h"
#include "convert/asciiconv.h"
#include "convert/downloadlink.h"
#include "convert/htmljs.h"
#include "convert/md5tool.h"
#include "text/urlencode.h"
#include "ui/layout.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QVBoxLayout>

#include <array>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// Shown in each result box until the first conversion replaces it.
const QString kResultPlaceholder = QStringLiteral("这里显示结果");
// The right-hand column (buttons, options, help) has one width in every group
// so the groups line up.
constexpr int kRightWidth = 330;
// Fixed height of every multi-line box made by textBox.
constexpr int kMultiLineHeight = 52;

QGroupBox* group(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

QHBoxLayout* groupLayout(QGroupBox* g) {
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(6, 0, 6, 2);
    l->setSpacing(8);
    return l;
}

// A column of fixed width on the right of a group.
QVBoxLayout* rightColumn(QHBoxLayout* groupRow, QWidget* g) {
    // A wrapper widget holds the fixed width; its stretch of 0 leaves all spare width to the boxes
    // on the left.
    auto* w = new QWidget(g);
    w->setFixedWidth(kRightWidth);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    groupRow->addWidget(w, 0);
    return l;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Links and texts of any length: no 32,767-character cap.
    e->setMaxLength(std::numeric_limits<int>::max());
    e->setReadOnly(readOnly);
    return e;
}

// The vertical scroll bar is always on, and the height is fixed so the row does not grow with the
// text.
QPlainTextEdit* textBox(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setFixedHeight(kMultiLineHeight);
    return e;
}

// Width of a line edit that shows a 32-digit digest whole, in its own font.
int digestBoxWidth(const QLineEdit* e) {
    const QFontMetrics fm = e->fontMetrics();
    int digit = 0;
    // Uses the widest of the hex characters, so a digest of any mix of digits and letters fits.
    for (QChar c : QStringLiteral("0123456789ABCDEFabcdef"))
        digit = qMax(digit, fm.horizontalAdvance(c));
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QMargins tm = e->textMargins();
    // A line edit keeps 2 px either side of its text, and 1 for the cursor.
    const QSize text(32 * digit + 2 * 2 + 1 + tm.left() + tm.right(), fm.height());
    // The style adds its frame and padding around the text size, so the result is the whole
    // widget's width.
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, e).width();
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption,
                     bool checked = false) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setChecked(checked);
    return r;
}

QMenu* menu(QWidget* parent, const char* name, const QString& title) {
    auto* m = new QMenu(title, parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

QAction* menuItem(QMenu* m, const QString& name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    return a;
}

QLabel* helpLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A source box and a read-only result box side by side in a group's row; the
// result box shows the placeholder until the first conversion.
std::pair<QPlainTextEdit*, QPlainTextEdit*> sourceAndResult(QHBoxLayout* row, const char* source,
                                                            const char* result) {
    // The row is installed on the group box, so both boxes become children of the group; a stretch
    // of 1 each splits the width evenly.
    QWidget* g = row->parentWidget();
    QPlainTextEdit* s = textBox(g, source);
    QPlainTextEdit* r = textBox(g, result, true);
    r->setPlainText(kResultPlaceholder + QStringLiteral("\r\n"));
    row->addWidget(s, 1);
    row->addWidget(r, 1);
    return {s, r};
}

// The "清空" menu of a source and a result box: both, the left one, the right one.
QMenu* clearMenu(QWidget* parent, const char* name, const std::array<const char*, 3>& items,
                 QPlainTextEdit* left, QPlainTextEdit* right) {
    QMenu* m = menu(parent, name, QStringLiteral("清空"));
    QObject::connect(menuItem(m, QLatin1String(items[0]), QStringLiteral("全部清空")),
                     &QAction::triggered, left, [left, right] {
                         left->clear();
                         right->clear();
                     });
    QObject::connect(menuItem(m, QLatin1String(items[1]), QStringLiteral("清空左侧")),
                     &QAction::triggered, left, &QPlainTextEdit::clear);
    QObject::connect(menuItem(m, QLatin1String(items[2]), QStringLiteral("清空右侧")),
                     &QAction::triggered, right, &QPlainTextEdit::clear);
    return m;
}

// The converters work on CR LF line breaks. Read the document's raw text:
// toPlainText() would also turn no-break spaces into plain ones.
QString boxText(const QPlainTextEdit* e) {
    // Raw text keeps block separators (U+2029) and no-break spaces as they are. The loop maps
    // U+2029, U+2028 and line feeds to CR LF, so blocks "a" and "b" come out as "a\r\nb". Each
    // break grows by one character, hence the 1/16 spare room.
    QString raw = e->document()->toRawText();
    QString out;
    out.reserve(raw.size() + raw.size() / 16);
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

} // namespace

// Group order here is the top-to-bottom order on screen; every m_ member used below is set by one
// of the build calls.
ToolsPanel::ToolsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame4"));
    setFrameShape(QFrame::NoFrame);
    setFixedSize(780, 446);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(buildLinkGroup());
    top->addWidget(buildAsciiGroup());
    top->addWidget(buildUrlGroup());
    top->addWidget(buildMd5Group());
    top->addWidget(buildHtmlGroup());
    // The digest box shows 32 digits whole; the other result boxes take the
    // same width so that the columns of the groups line up.
    const int resultWidth = digestBoxWidth(m_md5Result);
    // m_urlResult is left out, so only these three result boxes share the digest width as their
    // minimum.
    for (QWidget* w : std::initializer_list<QWidget*>{m_asciiResult, m_md5Result, m_htmlResult})
        w->setMinimumWidth(resultWidth);
    // Keeps the groups packed at the top of the fixed-size panel.
    top->addStretch();
}

QGroupBox* ToolsPanel::buildLinkGroup() {
    QGroupBox* g = group(this, "framethunder", QStringLiteral("通用迅雷旋风快车专用链互转"));
    QHBoxLayout* row = groupLayout(g);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    const QString captions[4] = {QStringLiteral("通用地址："), QStringLiteral("迅雷专用链："),
                                 QStringLiteral("快车专用链："), QStringLiteral("旋风专用链：")};
    for (int i = 0; i < 4; ++i) {
        m_linkBoxes[i] = lineEdit(g, layout::indexedName("txtSpecial", i));
        auto* l = new QLabel(captions[i], g);
        l->setObjectName(layout::indexedName("lblSpecial", i));
        // The buddy lets the label's keyboard mnemonic move focus to its box.
        l->setBuddy(m_linkBoxes[i]);
        grid->addWidget(l, i, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_linkBoxes[i], i, 1);
    }
    row->addLayout(grid, 1);

    QVBoxLayout* right = rightColumn(row, g);
    auto* buttons = new QHBoxLayout;
    QPushButton* convert = button(g, "cmdChn", QStringLiteral("转换"));
    QPushButton* clear = button(g, "cmdClr", QStringLiteral("清空..."));
    buttons->addStretch();
    buttons->addWidget(convert);
    buttons->addWidget(clear);
    right->addLayout(buttons);
    right->addWidget(helpLabel(g, "lblThunderHelp",
                               QStringLiteral("在左侧任意一个文本框内输入一个链接地址。这通常是"
                                              "一个文件下载地址。点击转换按钮，其余三个文本框"
                                              "的内容会自动完成以实现转换。")),
                     1);

    // One item clears all four link boxes; four more each clear every box but one.
    m_clearLinksMenu = menu(this, "mnuclr", QStringLiteral("清空"));
    connect(menuItem(m_clearLinksMenu, QStringLiteral("mnuclrall"), QStringLiteral("全部清空")),
            &QAction::triggered, this, [this] {
                for (QLineEdit* e : m_linkBoxes)
                    e->clear();
            });
    for (int keep = 0; keep < 4; ++keep) {
        QAction* a = menuItem(m_clearLinksMenu, layout::indexedName("mnuexception", keep),
                              QStringLiteral("但不清空第%1个文本框").arg(keep + 1));
        connect(a, &QAction::triggered, this, [this, keep] {
            for (int i = 0; i < 4; ++i)
                if (i != keep) m_linkBoxes[i]->clear();
        });
    }
    connect(convert, &QPushButton::clicked, this, &ToolsPanel::onConvertLinksClicked);
    connect(clear, &QPushButton::clicked, this,
            [this] { m_clearLinksMenu->popup(QCursor::pos()); });
    return g;
}

QGroupBox* ToolsPanel::buildAsciiGroup() {
    QGroupBox* g = group(this, "Frame5", QStringLiteral("ASCII码/字符互转"));
    QHBoxLayout* row = groupLayout(g);
    std::tie(m_asciiSource, m_asciiResult) =
        sourceAndResult(row, "txtAsciiSource", "txtAsciiResult");

    QVBoxLayout* right = rightColumn(row, g);
    auto* buttons = new QHBoxLayout;
    m_copyAsciiResult = new QCheckBox(QStringLiteral("自动复制结果"), g);
    m_copyAsciiResult->setObjectName(QStringLiteral("chkAscii"));
    // Checked by default; it only affects conversions from characters to codes.
    m_copyAsciiResult->setChecked(true);
    QPushButton* convert = button(g, "cmdChnAscii", QStringLiteral("转换"));
    QPushButton* clear = button(g, "cmdClrAscii", QStringLiteral("清空..."));
    buttons->addWidget(m_copyAsciiResult);
    buttons->addStretch();
    buttons->addWidget(convert);
    buttons->addWidget(clear);
    right->addLayout(buttons);
    right->addWidget(helpLabel(g, "Label16",
                               QStringLiteral("如果左侧文本框输入的是ASCII码，右侧将转换为字符。"
                                              "如果左侧文本框输入的是字符，右侧将转换为ASCII"
                                              "码。")),
                     1);

    m_clearAsciiMenu =
        clearMenu(this, "mnuclrAscii", {"mnuclrAsciiAll", "mnuclrLeft", "mnuclrRight"},
                  m_asciiSource, m_asciiResult);
    connect(convert, &QPushButton::clicked, this, &ToolsPanel::onConvertAsciiClicked);
    connect(clear, &QPushButton::clicked, this,
            [this] { m_clearAsciiMenu->popup(QCursor::pos()); });
    return g;
}

QGroupBox* ToolsPanel::buildUrlGroup() {
    QGroupBox* g = group(this, "Frame6", QStringLiteral("网址加密解密"));
    QHBoxLayout* row = groupLayout(g);
    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(2);
    m_urlSource = lineEdit(g, QStringLiteral("txtUrlSource"));
    m_urlResult = lineEdit(g, QStringLiteral("txtDesUrl"), true);
    m_urlResult->setText(kResultPlaceholder);
    boxes->addWidget(m_urlSource);
    boxes->addWidget(m_urlResult);
    row->addLayout(boxes, 1);

    QVBoxLayout* right = rightColumn(row, g);
    auto* options = new QHBoxLayout;
    // The two options are siblings in g, so Qt's auto-exclusivity makes them one choice, with GBK
    // selected first.
    m_urlGbk = option(g, QStringLiteral("OptGbk"), QStringLiteral("GBK"), true);
    m_urlUtf8 = option(g, QStringLiteral("OptUtf"), QStringLiteral("UTF"));
    options->addWidget(m_urlGbk);
    options->addWidget(m_urlUtf8);
    options->addStretch();
    QPushButton* encode = button(g, "cmdEncryptUrl", QStringLiteral("加密"));
    QPushButton* decode = button(g, "cmdDecryptUrl", QStringLiteral("解密"));
    options->addWidget(encode);
    options->addWidget(decode);
    right->addLayout(options);
    right->addStretch();
    connect(encode, &QPushButton::clicked, this, &ToolsPanel::onEncodeUrlClicked);
    connect(decode, &QPushButton::clicked, this, &ToolsPanel::onDecodeUrlClicked);
    return g;
}

QGroupBox* ToolsPanel::buildMd5Group() {
    QGroupBox* g = group(this, "Frame7", QStringLiteral("MD5加密"));
    QHBoxLayout* row = groupLayout(g);
    m_md5Source = lineEdit(g, QStringLiteral("txtMd5Source"));
    m_md5Result = lineEdit(g, QStringLiteral("txtMd5Des"), true);
    m_md5Result->setText(kResultPlaceholder);
    row->addWidget(m_md5Source, 1);
    row->addWidget(m_md5Result, 1);

    QVBoxLayout* right = rightColumn(row, g);
    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    // Two option groups: case, and digest length.
    auto* caseFrame = new QFrame(g);
    caseFrame->setObjectName(QStringLiteral("Frame9"));
    auto* caseRow = new QHBoxLayout(caseFrame);
    caseRow->setContentsMargins(0, 0, 0, 0);
    m_md5Lower = option(caseFrame, QStringLiteral("OptLcase"), QStringLiteral("小写"), true);
    m_md5Upper = option(caseFrame, QStringLiteral("OptUcase"), QStringLiteral("大写"));
    caseRow->addWidget(m_md5Lower);
    caseRow->addWidget(m_md5Upper);
    auto* lengthFrame = new QFrame(g);
    lengthFrame->setObjectName(QStringLiteral("Frame8"));
    auto* lengthRow = new QHBoxLayout(lengthFrame);
    lengthRow->setContentsMargins(0, 0, 0, 0);
    m_md5Short = option(lengthFrame, QStringLiteral("Opt16bit"), QStringLiteral("16位"), true);
    m_md5Full = option(lengthFrame, QStringLiteral("Opt32bit"), QStringLiteral("32位"));
    lengthRow->addWidget(m_md5Short);
    lengthRow->addWidget(m_md5Full);
    options->addWidget(caseFrame);
    options->addWidget(lengthFrame);
    options->addStretch();
    right->addLayout(options);

    // The digest updates as the user types, with no button to press.
    connect(m_md5Source, &QLineEdit::textChanged, this, &ToolsPanel::refreshMd5);
    for (QRadioButton* r : {m_md5Lower, m_md5Upper, m_md5Short, m_md5Full}) {
        connect(r, &QRadioButton::clicked, this, &ToolsPanel::refreshMd5);
        // Also when an option is selected without a click (keyboard, code).
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) refreshMd5();
        });
    }
    return g;
}

QGroupBox* ToolsPanel::buildHtmlGroup() {
    QGroupBox* g = group(this, "Frame10", QStringLiteral("HTML/JavaScript互转"));
    QHBoxLayout* row = groupLayout(g);
    std::tie(m_htmlSource, m_htmlResult) = sourceAndResult(row, "txtHtmlSource", "txtHtmlDes");

    QVBoxLayout* right = rightColumn(row, g);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    m_htmlToJs =
        option(g, layout::indexedName("optHtml", 0), QStringLiteral("HTML ----> JavaScript"), true);
    QRadioButton* jsToHtml =
        option(g, layout::indexedName("optHtml", 1), QStringLiteral("JavaScript ----> HTML"));
    QPushButton* convert = button(g, "cmdChnHtml", QStringLiteral("转换"));
    QPushButton* clear = button(g, "cmdClrHtml", QStringLiteral("清空..."));
    grid->addWidget(m_htmlToJs, 0, 0);
    grid->addWidget(jsToHtml, 1, 0);
    // Buttons flush right on the first row, as in the other groups.
    grid->addWidget(convert, 0, 2);
    grid->addWidget(clear, 0, 3);
    // The empty stretching column 1 pushes the buttons in columns 2 and 3 to the right edge.
    grid->setColumnStretch(1, 1);
    right->addLayout(grid);
    right->addStretch();

    m_clearHtmlMenu =
        clearMenu(this, "mnuHtmlClr", {"mnuClrHtml", "mnuClrHtmlLeft", "mnuClrHtmlRight"},
                  m_htmlSource, m_htmlResult);
    connect(convert, &QPushButton::clicked, this, &ToolsPanel::onConvertHtmlClicked);
    connect(clear, &QPushButton::clicked, this, [this] { m_clearHtmlMenu->popup(QCursor::pos()); });
    return g;
}

void ToolsPanel::onConvertLinksClicked() {
    std::array<QString, 4> boxes;
    for (int i = 0; i < 4; ++i)
        boxes[i] = m_linkBoxes[i]->text();
    const LinkConversion r = convertLinks(boxes);
    // Two or more non-blank boxes give an informational message that closes by itself after
    // timeoutMs (8000 ms) and changes no box.
    if (r.outcome == LinkConversion::TooManyFilled) {
        dialogs::Message m;
        m.caption = QStringLiteral("出错了");
        m.text = QStringLiteral("请保证至少且最多1个文本框内有文字。\r\n"
                                "否则无法知道转换哪个文本框中的内容。\r\n"
                                "右侧的按钮已经为您准备好了。");
        m.icon = dialogs::Icon::Information;
        m.buttons = dialogs::Buttons::Ok;
        m.timeoutMs = 8000;
        m.parent = this;
        dialogs::show(m);
        return;
    }
    // All-blank input (outcome Nothing) leaves the boxes as they are.
    if (r.outcome != LinkConversion::Converted) return;
    for (int i = 0; i < 4; ++i)
        if (m_linkBoxes[i]->text() != r.boxes[i]) m_linkBoxes[i]->setText(r.boxes[i]);
}

void ToolsPanel::onConvertAsciiClicked() {
    const AsciiConversion r = asciiConvert(boxText(m_asciiSource));
    switch (r.kind) {
    case AsciiConversion::Nothing:
        return;
    case AsciiConversion::Failed:
        // The result box keeps what it showed before.
        dialogs::message(r.error, QString(), 0, dialogs::Icon::None, this);
        return;
    case AsciiConversion::ToChars:
        // Decoded characters are never copied to the clipboard; only the code chain below is.
        m_asciiResult->setPlainText(r.text);
        return;
    case AsciiConversion::ToCodes:
        m_asciiResult->setPlainText(r.text);
        if (m_copyAsciiResult->isChecked()) {
            QClipboard* clip = QGuiApplication::clipboard();
            // Clears the clipboard before putting the code chain on it.
            clip->clear();
            clip->setText(r.text);
        }
        return;
    }
}

void ToolsPanel::onEncodeUrlClicked() {
    const QString s = m_urlSource->text();
    // The selected option chooses between GBK and UTF-8 percent-encoding. Any text, including an
    // empty one, overwrites the result.
    m_urlResult->setText(m_urlGbk->isChecked() ? urlEncodeGbk(s) : urlEncodeUtf8(s));
}

void ToolsPanel::onDecodeUrlClicked() {
    const QString s = m_urlSource->text();
    m_urlResult->setText(m_urlGbk->isChecked() ? urlDecodeGbk(s) : urlDecodeUtf8(s));
}

void ToolsPanel::onConvertHtmlClicked() {
    // boxText supplies CR LF line breaks, which both converters split on.
    const QString source = boxText(m_htmlSource);
    m_htmlResult->setPlainText(m_htmlToJs->isChecked() ? htmlToJs(source) : jsToHtml(source));
}

void ToolsPanel::refreshMd5() {
    const QString shown =
        md5Display(m_md5Source->text(), m_md5Short->isChecked(), m_md5Upper->isChecked());
    // A null string means the source is blank, so the last digest stays on display; an empty
    // digest is never shown.
    if (!shown.isNull()) m_md5Result->setText(shown);
}
