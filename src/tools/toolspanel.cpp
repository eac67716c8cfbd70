/*
 * Builds a fixed-size panel of five converter groups: download links, ASCII codes and characters,
 * URL encoding, MD5 and HTML/JavaScript. Each group's buttons are wired to a handler that reads
 * the input boxes, calls the converter and writes the result. Every group is one row: input boxes
 * stretch on the left, and a fixed-width right column holds options, buttons and help. Each
 * "清空..." button pops up a menu at the cursor whose items clear some of the boxes. The MD5 digest
 * has no button: it is recomputed whenever the source text or an option changes. Once all groups
 * exist, the result boxes are given the width of a box that shows 32 digest digits whole.
 */
#include "tools/toolspanel.h"

#include "app/dialogs.h"
#include "tools/asciiconv.h"
#include "tools/downloadlink.h"
#include "tools/htmljs.h"
#include "tools/md5tool.h"
#include "tools/urlencode.h"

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

#include <limits>

namespace {

// Shown in each result box until its first conversion; the multi-line result boxes get it followed
// by CR LF.
const QString kResultPlaceholder = QStringLiteral("这里显示结果");
// The right-hand column (buttons, options, help) has one width in every group
// so the groups line up.
constexpr int kRightWidth = 330;
// Fixed height of the two-pane text boxes in the ASCII and HTML groups.
constexpr int kMultiLineHeight = 52;

// For example, indexed("txtSpecial", 2) gives "txtSpecial(2)".
QString indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

QHBoxLayout* groupLayout(QGroupBox* g) {
    auto* l = new QHBoxLayout(g);
    // No top margin, which keeps the five groups inside the panel's fixed height.
    l->setContentsMargins(6, 0, 6, 2);
    l->setSpacing(8);
    return l;
}

// A column of fixed width on the right of a group.
QVBoxLayout* rightColumn(QHBoxLayout* groupRow, QWidget* g) {
    // A fixed-width widget holds the column, so its contents cannot widen it. It is added with
    // stretch 0, so the input boxes take all the spare room.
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

QPlainTextEdit* textBox(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    // The scroll bar is always shown, so the text width does not change when text begins to
    // overflow.
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setFixedHeight(kMultiLineHeight);
    return e;
}

// Width of a line edit that shows a 32-digit digest whole, in its own font.
int digestBoxWidth(const QLineEdit* e) {
    // digit is the widest of the hex digits in either case, so any digest fits in the current
    // font. For example, an 8 px widest digit gives 32*8 + 4 + 1 = 261 px of text before the text
    // margins, and the style then adds its frame.
    const QFontMetrics fm = e->fontMetrics();
    int digit = 0;
    for (QChar c : QStringLiteral("0123456789ABCDEFabcdef"))
        digit = qMax(digit, fm.horizontalAdvance(c));
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QMargins tm = e->textMargins();
    // A line edit keeps 2 px either side of its text, and 1 for the cursor.
    const QSize text(32 * digit + 2 * 2 + 1 + tm.left() + tm.right(), fm.height());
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

// The converters work on CR LF line breaks. Read the document's raw text:
// toPlainText() would also turn no-break spaces into plain ones.
QString boxText(const QPlainTextEdit* e) {
    QString raw = e->document()->toRawText();
    QString out;
    // Reserves a little extra room, because each line break grows from one character to two.
    out.reserve(raw.size() + raw.size() / 16);
    for (QChar c : raw) {
        // Paragraph separators, line separators and LF each become CR LF; for example, "a",
        // U+2029, "b" gives "a\r\nb".
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

} // namespace

ToolsPanel::ToolsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame4"));
    setFrameShape(QFrame::NoFrame);
    // The size is fixed, so the groups must fit in 780 by 446.
    setFixedSize(780, 446);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);

    // Download links.
    {
        QGroupBox* g = group(this, "framethunder", QStringLiteral("通用迅雷旋风快车专用链互转"));
        QHBoxLayout* row = groupLayout(g);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(1);
        const QString captions[4] = {QStringLiteral("通用地址："), QStringLiteral("迅雷专用链："),
                                     QStringLiteral("快车专用链："),
                                     QStringLiteral("旋风专用链：")};
        for (int i = 0; i < 4; ++i) {
            // Each label's buddy is its box, so the label's mnemonic focuses that box.
            txtSpecial[i] = lineEdit(g, indexed("txtSpecial", i));
            auto* l = new QLabel(captions[i], g);
            l->setObjectName(indexed("lblSpecial", i));
            l->setBuddy(txtSpecial[i]);
            grid->addWidget(l, i, 0, Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(txtSpecial[i], i, 1);
        }
        row->addLayout(grid, 1);

        QVBoxLayout* right = rightColumn(row, g);
        auto* buttons = new QHBoxLayout;
        QPushButton* cmdChn = button(g, "cmdChn", QStringLiteral("转换"));
        QPushButton* cmdClr = button(g, "cmdClr", QStringLiteral("清空..."));
        buttons->addStretch();
        buttons->addWidget(cmdChn);
        buttons->addWidget(cmdClr);
        right->addLayout(buttons);
        right->addWidget(helpLabel(g, "lblThunderHelp",
                                   QStringLiteral("在左侧任意一个文本框内输入一个链接地址。这通常是"
                                                  "一个文件下载地址。点击转换按钮，其余三个文本框"
                                                  "的内容会自动完成以实现转换。")),
                         1);

        // "全部清空" clears all four boxes. Each of the four further items clears every box but one,
        // numbering the kept box from 1 in its caption: item keep = 0 reads "第1个".
        mnuclr = menu(this, "mnuclr", QStringLiteral("清空"));
        connect(menuItem(mnuclr, QStringLiteral("mnuclrall"), QStringLiteral("全部清空")),
                &QAction::triggered, this, [this] {
                    for (QLineEdit* e : txtSpecial)
                        e->clear();
                });
        for (int keep = 0; keep < 4; ++keep) {
            QAction* a = menuItem(mnuclr, indexed("mnuexception", keep),
                                  QStringLiteral("但不清空第%1个文本框").arg(keep + 1));
            connect(a, &QAction::triggered, this, [this, keep] {
                for (int i = 0; i < 4; ++i)
                    if (i != keep) txtSpecial[i]->clear();
            });
        }
        connect(cmdChn, &QPushButton::clicked, this, &ToolsPanel::cmdChn_Click);
        // Pops the menu up at the mouse position rather than under the button.
        connect(cmdClr, &QPushButton::clicked, this, [this] { mnuclr->popup(QCursor::pos()); });
        top->addWidget(g);
    }

    // ASCII codes and characters.
    {
        QGroupBox* g = group(this, "Frame5", QStringLiteral("ASCII码/字符互转"));
        QHBoxLayout* row = groupLayout(g);
        txtAsciiSource = textBox(g, "txtAsciiSource");
        txtAsciiResult = textBox(g, "txtAsciiResult", true);
        txtAsciiResult->setPlainText(kResultPlaceholder + QStringLiteral("\r\n"));
        row->addWidget(txtAsciiSource, 1);
        row->addWidget(txtAsciiResult, 1);

        QVBoxLayout* right = rightColumn(row, g);
        auto* buttons = new QHBoxLayout;
        chkAscii = new QCheckBox(QStringLiteral("自动复制结果"), g);
        chkAscii->setObjectName(QStringLiteral("chkAscii"));
        // Auto-copy starts on. Only a result that turns characters into codes is copied
        // (cmdChnAscii_Click).
        chkAscii->setChecked(true);
        QPushButton* cmdChnAscii = button(g, "cmdChnAscii", QStringLiteral("转换"));
        QPushButton* cmdClrAscii = button(g, "cmdClrAscii", QStringLiteral("清空..."));
        buttons->addWidget(chkAscii);
        buttons->addStretch();
        buttons->addWidget(cmdChnAscii);
        buttons->addWidget(cmdClrAscii);
        right->addLayout(buttons);
        right->addWidget(
            helpLabel(g, "Label16",
                      QStringLiteral("如果左侧文本框输入的是ASCII码，右侧将转换为字符。"
                                     "如果左侧文本框输入的是字符，右侧将转换为ASCII"
                                     "码。")),
            1);

        mnuclrAscii = menu(this, "mnuclrAscii", QStringLiteral("清空"));
        connect(menuItem(mnuclrAscii, QStringLiteral("mnuclrAsciiAll"), QStringLiteral("全部清空")),
                &QAction::triggered, this, [this] {
                    txtAsciiSource->clear();
                    txtAsciiResult->clear();
                });
        // The left and right items go straight to each box's clear slot.
        connect(menuItem(mnuclrAscii, QStringLiteral("mnuclrLeft"), QStringLiteral("清空左侧")),
                &QAction::triggered, txtAsciiSource, &QPlainTextEdit::clear);
        connect(menuItem(mnuclrAscii, QStringLiteral("mnuclrRight"), QStringLiteral("清空右侧")),
                &QAction::triggered, txtAsciiResult, &QPlainTextEdit::clear);
        connect(cmdChnAscii, &QPushButton::clicked, this, &ToolsPanel::cmdChnAscii_Click);
        connect(cmdClrAscii, &QPushButton::clicked, this,
                [this] { mnuclrAscii->popup(QCursor::pos()); });
        top->addWidget(g);
    }

    // URL encoding.
    {
        QGroupBox* g = group(this, "Frame6", QStringLiteral("网址加密解密"));
        QHBoxLayout* row = groupLayout(g);
        auto* boxes = new QVBoxLayout;
        boxes->setSpacing(2);
        txtUrlSource = lineEdit(g, QStringLiteral("txtUrlSource"));
        txtDesUrl = lineEdit(g, QStringLiteral("txtDesUrl"), true);
        txtDesUrl->setText(kResultPlaceholder);
        boxes->addWidget(txtUrlSource);
        boxes->addWidget(txtDesUrl);
        row->addLayout(boxes, 1);

        QVBoxLayout* right = rightColumn(row, g);
        auto* options = new QHBoxLayout;
        // GBK is the default. The encode and decode handlers use GBK when this button is checked
        // and UTF-8 otherwise.
        OptGbk = option(g, QStringLiteral("OptGbk"), QStringLiteral("GBK"), true);
        OptUtf = option(g, QStringLiteral("OptUtf"), QStringLiteral("UTF"));
        options->addWidget(OptGbk);
        options->addWidget(OptUtf);
        options->addStretch();
        QPushButton* cmdEncryptUrl = button(g, "cmdEncryptUrl", QStringLiteral("加密"));
        QPushButton* cmdDecryptUrl = button(g, "cmdDecryptUrl", QStringLiteral("解密"));
        options->addWidget(cmdEncryptUrl);
        options->addWidget(cmdDecryptUrl);
        right->addLayout(options);
        right->addStretch();
        connect(cmdEncryptUrl, &QPushButton::clicked, this, &ToolsPanel::cmdEncryptUrl_Click);
        connect(cmdDecryptUrl, &QPushButton::clicked, this, &ToolsPanel::cmdDecryptUrl_Click);
        top->addWidget(g);
    }

    // MD5.
    {
        QGroupBox* g = group(this, "Frame7", QStringLiteral("MD5加密"));
        QHBoxLayout* row = groupLayout(g);
        txtMd5Source = lineEdit(g, QStringLiteral("txtMd5Source"));
        txtMd5Des = lineEdit(g, QStringLiteral("txtMd5Des"), true);
        txtMd5Des->setText(kResultPlaceholder);
        row->addWidget(txtMd5Source, 1);
        row->addWidget(txtMd5Des, 1);

        QVBoxLayout* right = rightColumn(row, g);
        auto* options = new QHBoxLayout;
        options->setSpacing(12);
        // Two option groups: case, and digest length.
        auto* frame9 = new QFrame(g);
        frame9->setObjectName(QStringLiteral("Frame9"));
        auto* caseRow = new QHBoxLayout(frame9);
        caseRow->setContentsMargins(0, 0, 0, 0);
        OptLcase = option(frame9, QStringLiteral("OptLcase"), QStringLiteral("小写"), true);
        OptUcase = option(frame9, QStringLiteral("OptUcase"), QStringLiteral("大写"));
        caseRow->addWidget(OptLcase);
        caseRow->addWidget(OptUcase);
        auto* frame8 = new QFrame(g);
        frame8->setObjectName(QStringLiteral("Frame8"));
        auto* lengthRow = new QHBoxLayout(frame8);
        lengthRow->setContentsMargins(0, 0, 0, 0);
        Opt16bit = option(frame8, QStringLiteral("Opt16bit"), QStringLiteral("16位"), true);
        Opt32bit = option(frame8, QStringLiteral("Opt32bit"), QStringLiteral("32位"));
        lengthRow->addWidget(Opt16bit);
        lengthRow->addWidget(Opt32bit);
        options->addWidget(frame9);
        options->addWidget(frame8);
        options->addStretch();
        right->addLayout(options);

        // The digest is refreshed on every edit of the source, typed or set by code.
        connect(txtMd5Source, &QLineEdit::textChanged, this, &ToolsPanel::refreshMd5);
        for (QRadioButton* r : {OptLcase, OptUcase, Opt16bit, Opt32bit}) {
            connect(r, &QRadioButton::clicked, this, &ToolsPanel::refreshMd5);
            // Also when an option is selected without a click (keyboard, code).
            connect(r, &QRadioButton::toggled, this, [this](bool on) {
                if (on) refreshMd5();
            });
        }
        top->addWidget(g);
    }

    // HTML and JavaScript.
    {
        QGroupBox* g = group(this, "Frame10", QStringLiteral("HTML/JavaScript互转"));
        QHBoxLayout* row = groupLayout(g);
        txtHtmlSource = textBox(g, "txtHtmlSource");
        txtHtmlDes = textBox(g, "txtHtmlDes", true);
        txtHtmlDes->setPlainText(kResultPlaceholder + QStringLiteral("\r\n"));
        row->addWidget(txtHtmlSource, 1);
        row->addWidget(txtHtmlDes, 1);

        QVBoxLayout* right = rightColumn(row, g);
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(0);
        // The HTML to JavaScript direction is the default; cmdChnHtml_Click picks the converter
        // from optHtml[0].
        optHtml[0] =
            option(g, indexed("optHtml", 0), QStringLiteral("HTML ----> JavaScript"), true);
        optHtml[1] = option(g, indexed("optHtml", 1), QStringLiteral("JavaScript ----> HTML"));
        QPushButton* cmdChnHtml = button(g, "cmdChnHtml", QStringLiteral("转换"));
        QPushButton* cmdClrHtml = button(g, "cmdClrHtml", QStringLiteral("清空..."));
        grid->addWidget(optHtml[0], 0, 0);
        grid->addWidget(optHtml[1], 1, 0);
        // Buttons flush right on the first row, as in the other groups.
        grid->addWidget(cmdChnHtml, 0, 2);
        grid->addWidget(cmdClrHtml, 0, 3);
        // Column 1 is empty and stretches, which pushes the buttons in columns 2 and 3 to the
        // right edge.
        grid->setColumnStretch(1, 1);
        right->addLayout(grid);
        right->addStretch();

        mnuHtmlClr = menu(this, "mnuHtmlClr", QStringLiteral("清空"));
        connect(menuItem(mnuHtmlClr, QStringLiteral("mnuClrHtml"), QStringLiteral("全部清空")),
                &QAction::triggered, this, [this] {
                    txtHtmlSource->clear();
                    txtHtmlDes->clear();
                });
        connect(menuItem(mnuHtmlClr, QStringLiteral("mnuClrHtmlLeft"), QStringLiteral("清空左侧")),
                &QAction::triggered, txtHtmlSource, &QPlainTextEdit::clear);
        connect(menuItem(mnuHtmlClr, QStringLiteral("mnuClrHtmlRight"), QStringLiteral("清空右侧")),
                &QAction::triggered, txtHtmlDes, &QPlainTextEdit::clear);
        connect(cmdChnHtml, &QPushButton::clicked, this, &ToolsPanel::cmdChnHtml_Click);
        connect(cmdClrHtml, &QPushButton::clicked, this,
                [this] { mnuHtmlClr->popup(QCursor::pos()); });
        top->addWidget(g);
    }
    // The digest box shows 32 digits whole; the other result boxes take the
    // same width so that the columns of the groups line up.
    const int resultWidth = digestBoxWidth(txtMd5Des);
    // Only a minimum is set, so these boxes can still grow with their row's stretch.
    for (QWidget* w : std::initializer_list<QWidget*>{txtAsciiResult, txtMd5Des, txtHtmlDes})
        w->setMinimumWidth(resultWidth);
    // The trailing stretch keeps the groups packed at the top of the fixed-size panel.
    top->addStretch();
}

void ToolsPanel::cmdChn_Click() {
    // Reads all four link boxes and lets convertLinks decide which one was filled.
    std::array<QString, 4> boxes;
    for (int i = 0; i < 4; ++i)
        boxes[i] = txtSpecial[i]->text();
    const LinkConversion r = convertLinks(boxes);
    // A result that cannot tell which box to convert shows an information box that closes by
    // itself after 8 seconds. Any outcome other than Converted and this one changes nothing.
    if (r.outcome == LinkConversion::TooManyFilled) {
        dialogs::Message m;
        m.caption = QStringLiteral("出错了");
        m.text = QStringLiteral("请保证至少且最多1个文本框内有文字。\r\n"
                                "否则无法知道转换哪个文本框中的内容。\r\n"
                                "右侧的按钮已经为您准备好了。");
        m.icon = dialogs::Icon::Information;
        m.buttons = dialogs::Buttons::Ok;
        m.timeoutMs = 8000;
        dialogs::show(m);
        return;
    }
    if (r.outcome != LinkConversion::Converted) return;
    // Only boxes whose text differs are set, so unchanged boxes are left alone.
    for (int i = 0; i < 4; ++i)
        if (txtSpecial[i]->text() != r.boxes[i]) txtSpecial[i]->setText(r.boxes[i]);
}

void ToolsPanel::cmdChnAscii_Click() {
    // boxText hands the converter CR LF line breaks. Nothing leaves the result box as it was; a
    // text in either direction replaces it.
    const AsciiConversion r = asciiConvert(boxText(txtAsciiSource));
    switch (r.kind) {
    case AsciiConversion::Nothing:
        return;
    case AsciiConversion::Failed:
        // The result box keeps what it showed before.
        dialogs::message(r.error);
        return;
    case AsciiConversion::ToChars:
        txtAsciiResult->setPlainText(r.text);
        return;
    case AsciiConversion::ToCodes:
        txtAsciiResult->setPlainText(r.text);
        if (chkAscii->isChecked()) {
            QClipboard* clip = QGuiApplication::clipboard();
            // The clipboard is cleared before the codes are put on it.
            clip->clear();
            clip->setText(r.text);
        }
        return;
    }
}

void ToolsPanel::cmdEncryptUrl_Click() {
    const QString s = txtUrlSource->text();
    // Both handlers read the same source box and write the same result box, so each press replaces
    // the last result.
    txtDesUrl->setText(OptGbk->isChecked() ? urlEncodeGbk(s) : urlEncodeUtf8(s));
}

void ToolsPanel::cmdDecryptUrl_Click() {
    const QString s = txtUrlSource->text();
    txtDesUrl->setText(OptGbk->isChecked() ? urlDecodeGbk(s) : urlDecodeUtf8(s));
}

void ToolsPanel::cmdChnHtml_Click() {
    const QString source = boxText(txtHtmlSource);
    // Converts the raw text with CR LF breaks in the direction chosen by the first option; any
    // other state converts JavaScript to HTML.
    txtHtmlDes->setPlainText(optHtml[0]->isChecked() ? htmlToJs(source) : jsToHtml(source));
}

void ToolsPanel::refreshMd5() {
    const QString shown =
        md5Display(txtMd5Source->text(), Opt16bit->isChecked(), OptUcase->isChecked());
    // A null result from md5Display leaves the box showing what it showed before. An empty,
    // non-null result clears it.
    if (!shown.isNull()) txtMd5Des->setText(shown);
}
