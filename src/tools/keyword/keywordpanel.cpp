/*
 * Builds and runs the keyword-ranking tab: combo boxes for the keyword and the page range, a check
 * box per engine with a clickable status box, and a fixed red tip. runQuery checks the inputs,
 * stores them per site and hands them to a RankQuery, whose engineChanged signal repaints that
 * engine's label. loadKeywordSettings brings stored inputs back on entering the tab or on an
 * address change. One event filter serves both status clicks and Enter in the typed boxes.
 */
#include "keyword/keywordpanel.h"

#include "app/dialogs.h"
#include "app/paths.h"
#include "keyword/settings.h"
#include "net/transferslot.h"
#include "text/spaces.h"
#include "ui/layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

using layout::indexedName;
using layout::px;

namespace {

const QString HintText =
    QStringLiteral("点击查询之后，关键词、起止页、每页读取条数和所选搜索引擎会自动为您保存。"
                   "下次选择好地址后，这些项目会自动添加到列表框中。");

// Places in twips: engine boxes in two columns and four rows, each with its
// status box to the right.
constexpr int EngineLefts[2] = {570, 6075};
// Each engine box ends where its status box begins, so both columns give a check box 720 twips
// wide (1290 - 570 and 6795 - 6075).
constexpr int StatusLefts[2] = {1290, 6795};
// These are indexed by i / 2 while the column is i % 2, so engine 5 sits in the right column at
// top 3435.
constexpr int RowTops[4] = {1770, 2625, 3435, 4245};
constexpr int StatusWidth = 4035;
constexpr int StatusHeight = 315;
constexpr int CheckHeight = 20; // pixels
constexpr int ComboHeight = 22; // pixels

QLabel* caption(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QLatin1String(name));
    l->move(px(left), px(top));
    l->adjustSize();
    return l;
}

QComboBox* combo(QWidget* parent, const char* name, bool editable, int left, int top, int width) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    // Typed text is a value, not a new list entry.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(px(left), px(top), px(width), ComboHeight);
    return c;
}

// A white box with a thin border; the style applies to the box alone, not to
// the label inside it.
QFrame* whiteBox(QWidget* parent, const QString& name, const QRect& r) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setGeometry(r);
    // The leading dot makes the selector match objects of class QFrame exactly, which leaves the
    // QLabel child, itself a QFrame, unstyled.
    box->setStyleSheet(
        QStringLiteral(".QFrame { background: #ffffff; border: 1px solid #a5acb8; }"));
    return box;
}

void setTextColour(QLabel* label, const QColor& c) {
    // Both: the palette for whoever reads it, the style sheet so that the
    // application's style sheet cannot override it.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
}

} // namespace

const QColor KeywordPanel::Pending(192, 192, 192);
const QColor KeywordPanel::Found(0, 0, 0);

KeywordPanel::KeywordPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("framKeywords"));
    setFrameShape(QFrame::NoFrame);
    resize(px(11415), px(5370));
    // Slots are numbered 1 to EngineCount, like the engine numbers k that the query and showEngine
    // use.
    m_slots = new net::SlotGroup(QStringLiteral("inetKeyWord"), 1, keyword::EngineCount, this);
    m_query = new keyword::RankQuery(m_slots, this);
    connect(m_query, &keyword::RankQuery::engineChanged, this, &KeywordPanel::showEngine);
    // buildUi must come first, because fillPageLists and the two edit texts below use the combo
    // boxes it creates.
    buildUi();
    // Usable before the tab is first entered: the lists and the default range.
    fillPageLists();
    m_from->setEditText(QStringLiteral("1"));
    m_to->setEditText(QStringLiteral("10"));
}

KeywordPanel::~KeywordPanel() = default;

void KeywordPanel::buildUi() {
    caption(this, "Label9", "关键词：", 1005, 540);
    m_keywords = combo(this, "cmbKeywords", true, 1755, 480, 2325);
    caption(this, "Label8", "查询范围：从第", 4140, 540);
    m_from = combo(this, "cmbFrom", true, 5460, 480, 885);
    caption(this, "Label7", "页到第", 6390, 540);
    m_to = combo(this, "cmbTo", true, 6990, 480, 885);
    caption(this, "Label6", "页，每页读取", 7920, 540);
    m_read = combo(this, "cmbRead", false, 9075, 480, 855);
    caption(this, "Label5", "条", 10005, 540);
    // Enter in a typed box asks as the query button does.
    for (QComboBox* c : {m_keywords, m_from, m_to})
        c->lineEdit()->installEventFilter(this);

    m_chooseAll = new QCheckBox(QStringLiteral("全部选中/全部取消"), this);
    m_chooseAll->setObjectName(QStringLiteral("chkChooseAll"));
    // The box is centred on the panel's width set by the resize above; activated centres it again
    // using the box's own width.
    m_chooseAll->setGeometry((width() - px(1830)) / 2, px(1035), px(1830), CheckHeight);
    connect(m_chooseAll, &QCheckBox::toggled, this, &KeywordPanel::onChooseAllToggled);

    const auto& eng = keyword::engines();
    for (int i = 0; i < keyword::EngineCount; ++i) {
        const int column = i % 2;
        const int top = px(RowTops[i / 2]);
        // Engine i takes column i % 2 and row i / 2, so engine 3 lands at left 6075, top 2625.
        auto* box = new QCheckBox(eng[size_t(i)].caption, this);
        box->setObjectName(indexedName("Check3", i));
        box->setGeometry(px(EngineLefts[column]), top,
                         px(StatusLefts[column] - EngineLefts[column]), CheckHeight);
        connect(box, &QCheckBox::toggled, this, &KeywordPanel::onEngineToggled);
        m_engineBoxes[size_t(i)] = box;

        const int h = px(StatusHeight);
        // The status box is centred on the check box's row; when px(StatusHeight) exceeds
        // CheckHeight the offset is negative and the box reaches above the row.
        QFrame* status = whiteBox(
            this, indexedName("Pic3", i),
            QRect(px(StatusLefts[column]), top + (CheckHeight - h) / 2, px(StatusWidth), h));
        status->setCursor(Qt::PointingHandCursor);
        status->setAccessibleName(eng[size_t(i)].caption + QStringLiteral("排名"));
        // Both the box and the label inside it are watched, since a click on the label's area
        // reaches the label, not the box.
        status->installEventFilter(this);
        m_statusBoxes[size_t(i)] = status;

        auto* label = new QLabel(status);
        label->setObjectName(indexedName("Label4", i));
        label->setAccessibleDescription(status->accessibleName());
        label->move(3, 2);
        label->installEventFilter(this);
        setTextColour(label, Pending);
        m_statusLabels[size_t(i)] = label;
    }

    // The tip: a box that is always ticked and cannot be changed.
    auto* tip = new QCheckBox(QStringLiteral("提示"), this);
    // The tip takes index 7 of the engine and status arrays, so engineBox(7) and statusBox(7)
    // return it and its hint box; the label array stops at EngineCount.
    tip->setObjectName(indexedName("Check3", 7));
    tip->setGeometry(px(6075), px(4305), px(6795 - 6075), CheckHeight);
    tip->setChecked(true);
    tip->setEnabled(false);
    // Naming the disabled state keeps the text red where a disabled box would otherwise take the
    // palette's disabled colour.
    tip->setStyleSheet(QStringLiteral("QCheckBox, QCheckBox:disabled { color: #ff0000; }"));
    m_engineBoxes[7] = tip;
    QFrame* hintBox =
        whiteBox(this, indexedName("Pic3", 7), QRect(px(6795), px(4080), px(StatusWidth), px(645)));
    m_statusBoxes[7] = hintBox;
    auto* hint = new QLabel(HintText, hintBox);
    hint->setObjectName(QStringLiteral("Label3"));
    hint->setWordWrap(true);
    // The Song face's tight lines fit the whole hint into the box.
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(12);
    hint->setFont(song);
    hint->setGeometry(hintBox->rect().adjusted(3, 1, -2, -1));
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// This accepts 0 to 7, the tip included, while statusLabel and resultLink accept engines only; any
// index outside gives null or an empty text.
QCheckBox* KeywordPanel::engineBox(int i) const {
    return i >= 0 && i < 8 ? m_engineBoxes[size_t(i)] : nullptr;
}

QFrame* KeywordPanel::statusBox(int i) const {
    return i >= 0 && i < 8 ? m_statusBoxes[size_t(i)] : nullptr;
}

QLabel* KeywordPanel::statusLabel(int i) const {
    return i >= 0 && i < keyword::EngineCount ? m_statusLabels[size_t(i)] : nullptr;
}

QString KeywordPanel::resultLink(int i) const {
    return i >= 0 && i < keyword::EngineCount ? m_query->outcomes()[size_t(i)].link : QString();
}

const keyword::EngineState& KeywordPanel::engineState(int k) const {
    return m_query->state(k);
}

QString KeywordPanel::currentKeyword() const {
    return m_query->keyword();
}

QString KeywordPanel::currentSiteKey() const {
    return m_query->siteKey();
}

// k counts from 1 while outcomes count from 0; an engine is running while it is chosen and not
// done, and a k out of range gives false.
bool KeywordPanel::isRunning(int k) const {
    if (k < 1 || k > keyword::EngineCount) return false;
    const keyword::RankQuery::Outcome& o = m_query->outcomes()[size_t(k - 1)];
    return o.chosen && !o.done;
}

void KeywordPanel::setTransferTimeoutMs(int ms) {
    m_query->setTimeoutMs(ms);
}

keyword::EngineTicks KeywordPanel::engineTicks() const {
    keyword::EngineTicks ticks{};
    for (int i = 0; i < keyword::EngineCount; ++i)
        ticks[size_t(i)] = m_engineBoxes[size_t(i)]->isChecked();
    return ticks;
}

void KeywordPanel::onEngineToggled() {
    // All seven ticked ticks the choose-all box; unticking one leaves it.
    for (int i = 0; i < keyword::EngineCount; ++i)
        if (!m_engineBoxes[size_t(i)]->isChecked()) return;
    // Ticking an already ticked box emits no toggled signal, so this never loops back through
    // onChooseAllToggled.
    m_chooseAll->setChecked(true);
}

// Unticking the choose-all box unticks every engine, but no engine box unticks it in return.
void KeywordPanel::onChooseAllToggled(bool checked) {
    for (int i = 0; i < keyword::EngineCount; ++i)
        m_engineBoxes[size_t(i)]->setChecked(checked);
}

void KeywordPanel::fillPageLists() {
    // The lists are built afresh; what the boxes show stays.
    const QString from = m_from->currentText();
    const QString to = m_to->currentText();
    const QString read = m_read->currentText();
    m_from->clear();
    m_to->clear();
    m_read->clear();
    // The from and to lists get 1 to 9 and then 10 to 100 in tens, 19 entries; the per-page list
    // gets only the ten tens.
    for (int i = 1; i <= 9; ++i) {
        m_from->addItem(QString::number(i));
        m_to->addItem(QString::number(i));
    }
    for (int i = 10; i <= 100; i += 10)
        for (QComboBox* c : {m_from, m_to, m_read})
            c->addItem(QString::number(i));
    // setEditText brings back a typed value even when it is not on the list; the per-page box is
    // not editable and falls back to its first entry, 10, when the old text is not found.
    m_from->setEditText(from);
    m_to->setEditText(to);
    m_read->setCurrentIndex(qMax(0, m_read->findText(read)));
}

void KeywordPanel::activated() {
    fillPageLists();
    if (!text::isBlank(m_host->addressText())) loadKeywordSettings();
    m_chooseAll->move((width() - m_chooseAll->width()) / 2, m_chooseAll->y());
}

void KeywordPanel::addressChanged() {
    loadKeywordSettings();
}

void KeywordPanel::loadKeywordSettings() {
    const keyword::StoredSettings s =
        keyword::loadSettings(paths::configPath(), keyword::siteKey(m_host->addressText()));
    // A count that is not on the list (only a hand-edited file has one) is
    // shown as the list's first entry, like a missing one.
    m_read->setCurrentIndex(qMax(0, m_read->findText(s.perPage)));
    m_from->setEditText(s.firstPage.isEmpty() ? QStringLiteral("1") : s.firstPage);
    m_to->setEditText(s.lastPage.isEmpty() ? QStringLiteral("10") : s.lastPage);
    // Only ticks: boxes the site does not name keep their state.
    const keyword::EngineTicks ticks = keyword::enginesOf(s.engines);
    for (int i = 0; i < keyword::EngineCount; ++i)
        if (ticks[size_t(i)]) m_engineBoxes[size_t(i)]->setChecked(true);
    // The keyword list is replaced only when the site has stored keywords, and the first of them
    // fills the edit text.
    if (!s.keywords.isEmpty()) {
        const QStringList list = keyword::keywordList(s.keywords);
        m_keywords->clear();
        m_keywords->addItems(list);
        m_keywords->setEditText(list.first());
    }
}

// i counts from 0 and is not checked; adjustSize keeps the label as wide as its text inside the
// fixed box.
void KeywordPanel::setStatus(int i, const QString& text, const QColor& colour) {
    QLabel* label = m_statusLabels[size_t(i)];
    setTextColour(label, colour);
    label->setText(text);
    label->adjustSize();
}

void KeywordPanel::runQuery() {
    if (text::isBlank(m_host->addressText())) return;
    const keyword::EngineTicks ticks = engineTicks();
    keyword::QueryInput input;
    input.keyword = text::trimSpaces(m_keywords->currentText());
    input.anyEngine = std::find(ticks.begin(), ticks.end(), true) != ticks.end();
    input.perPage = m_read->currentText();
    input.firstPage = m_from->currentText();
    input.lastPage = m_to->currentText();
    // A failed check shows its message in a critical box for the time the check gives, and nothing
    // is stored or sent.
    const keyword::Validation v = keyword::validateQuery(input);
    if (!v.ok) {
        dialogs::Message m;
        m.text = v.message;
        m.caption = QStringLiteral("错误");
        m.icon = dialogs::Icon::Critical;
        m.timeoutMs = v.timeoutMs;
        m.parent = this;
        dialogs::show(m);
        return;
    }

    // The inputs are stored before the query starts, so they stay saved whatever the engines
    // answer.
    const QString siteKey = keyword::siteKey(m_host->addressText());
    const QString ini = paths::configPath();
    keyword::saveKeywordHistory(ini, siteKey, input.keyword);
    keyword::saveKeywordPaging(ini, siteKey, text::trimSpaces(m_read->currentText()),
                               text::trimSpaces(m_from->currentText()),
                               text::trimSpaces(m_to->currentText()));
    keyword::saveKeywordEngines(ini, siteKey, ticks);

    // Unticked engines keep what their labels showed.
    m_query->start(m_host->addressText(), input.keyword, ticks, v);
}

// k counts from 1; the label turns black only for a finished, found and answered engine, and grey
// for every paging, not-found or failed status.
void KeywordPanel::showEngine(int k) {
    const keyword::RankQuery::Outcome& o = m_query->outcomes()[size_t(k - 1)];
    const bool found = o.done && o.kind == keyword::Step::Kind::Found && !o.unanswered;
    setStatus(k - 1, o.status, found ? Found : Pending);
}

bool KeywordPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A left-button release on any engine's status box or label opens that engine's result
        // link; the click is consumed even while the link is still empty.
        for (int i = 0; i < keyword::EngineCount; ++i) {
            if (watched != m_statusBoxes[size_t(i)] && watched != m_statusLabels[size_t(i)])
                continue;
            const QString link = m_query->outcomes()[size_t(i)].link;
            if (!link.isEmpty()) m_host->openAddress(link);
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter both count, and the key is consumed so the combo box does
        // not handle it too.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (watched == m_keywords->lineEdit() || watched == m_from->lineEdit() ||
             watched == m_to->lineEdit())) {
            runQuery();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
