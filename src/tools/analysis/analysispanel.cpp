/*
 * Builds the page-analysis tab with widgets placed at fixed pixel positions, and keeps the query's
 * choices in step with those widgets. The constructor builds the widgets, creates the query on the
 * host's site slots and pushes the first choices. It then connects every check box toggle and
 * keyword edit to updateChoices, so the query always holds the tab's current state. Report blocks
 * from the query are appended to the report box as they arrive, and runQuery empties the box
 * first. Both keyword boxes share one event filter: it clears the placeholder on focus and copies
 * typed text into the other box while that box's check is on.
 */
#include "analysis/analysispanel.h"

#include "analysis/pageanalysis.h"
#include "app/dialogs.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString WhoisCaption = QStringLiteral("Whois信息(网址须带www，如www.example.com)");

// Geometry of the panel, in pixels.
constexpr int RowHeight = 22;
constexpr int FirstRow = 6;
// The second row starts below the first row and a 6-pixel gap: 6 + 22 + 6 = 34.
constexpr int SecondRow = FirstRow + RowHeight + 6;
// The report box starts at 34 + 22 + 8 = 64 pixels, and resizeEvent gives it everything below
// that.
constexpr int ReportTop = SecondRow + RowHeight + 8;

} // namespace

AnalysisPanel::AnalysisPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("Frame3"));
    setFrameShape(QFrame::NoFrame);
    buildUi();
    // The query is created after buildUi because updateChoices, called next, reads every widget
    // and then hands the result to the query.
    m_query = new analysis::PageAnalysisQuery(m_host->siteSlots(), this);
    // Sends the initial check states and placeholder texts before the signals are connected, so
    // the query starts in step with the boxes.
    updateChoices();
    for (QCheckBox* box : {m_densityCheck, m_metaCheck, m_whoisCheck, m_frontPageCheck})
        connect(box, &QCheckBox::toggled, this, &AnalysisPanel::updateChoices);
    for (QLineEdit* edit : {m_densityKeywordEdit, m_frontPageKeywordEdit})
        connect(edit, &QLineEdit::textChanged, this, &AnalysisPanel::updateChoices);
    // Each answer adds its block to the box as it is read.
    connect(m_query, &analysis::PageAnalysisQuery::reportReady, m_reportBox,
            [this](analysis::PageAnalysisQuery::Report, const QString& text) {
                m_reportBox->append(text);
            });
    // Failures go to onFailed, which reacts only to whois replies it cannot read.
    connect(m_query, &analysis::PageAnalysisQuery::failed, this, &AnalysisPanel::onFailed);
}

void AnalysisPanel::buildUi() {
    // adjustSize sizes each check box to its caption, so buildUi can place the next widget after
    // that box's right edge.
    auto checkBox = [this](const char* name, const QString& caption, bool checked) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(checked);
        box->adjustSize();
        return box;
    };
    auto keywordBox = [this](const char* name) {
        // Each keyword box starts out holding the placeholder, which hasKeyword treats as no
        // keyword; the event filter clears it on focus.
        auto* edit = new QLineEdit(analysis::KeywordPlaceholder, this);
        edit->setObjectName(QLatin1String(name));
        // Sends the box's focus and key events to eventFilter before the box handles them.
        edit->installEventFilter(this);
        // textEdited is emitted only for user edits and not for setText, so copying one box into
        // the other does not bounce back.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { mirror(edit); });
        return edit;
    };

    m_densityCheck = checkBox("Check1", QStringLiteral("页面关键词密度"), true);
    m_densityKeywordEdit = keywordBox("Text3");
    m_metaCheck = checkBox("Check2", QStringLiteral("网页 META 信息检测"), true);
    m_whoisCheck = checkBox("chkWhois", WhoisCaption, false);
    m_frontPageCheck = checkBox("chkKeyword2", QStringLiteral("关键词是否在百度首页"), true);
    m_frontPageKeywordEdit = keywordBox("txtKeyword2");
    // The boxes have no label of their own: the check box before each names it.
    m_densityKeywordEdit->setAccessibleName(m_densityCheck->text());
    m_frontPageKeywordEdit->setAccessibleName(m_frontPageCheck->text());

    // First row: density, its keyword, META, whois; second row: the
    // front-page check and its keyword; the report box below.
    const int densityWidth = m_densityCheck->width();
    // Both keyword boxes share this fixed width.
    const int keywordWidth = 130;
    m_densityCheck->setGeometry(4, FirstRow, densityWidth, RowHeight);
    // QRect::right() is the last pixel column, so adding 4 leaves a 3-pixel gap. A check box at x
    // 4 with width 100 has right 103, so the edit starts at 107.
    m_densityKeywordEdit->setGeometry(m_densityCheck->geometry().right() + 4, FirstRow,
                                      keywordWidth, RowHeight);
    m_metaCheck->setGeometry(m_densityKeywordEdit->geometry().right() + 16, FirstRow,
                             m_metaCheck->width(), RowHeight);
    m_whoisCheck->setGeometry(m_metaCheck->geometry().right() + 16, FirstRow, m_whoisCheck->width(),
                              RowHeight);
    m_frontPageCheck->setGeometry(4, SecondRow, m_frontPageCheck->width(), RowHeight);
    m_frontPageKeywordEdit->setGeometry(m_frontPageCheck->geometry().right() + 4, SecondRow,
                                        keywordWidth, RowHeight);

    m_reportBox = new ReportBox(this);
    m_reportBox->setObjectName(QStringLiteral("Text2"));
    m_reportBox->setAccessibleName(QStringLiteral("分析结果"));
    // Small enough that a separator line of 90 ">" fits on one line.
    QFont report = m_reportBox->font();
    report.setPointSizeF(9);
    m_reportBox->setFont(report);
}

void AnalysisPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Keeps the report box full width below the controls; std::max stops the height going negative
    // when the panel is shorter than 64 pixels.
    m_reportBox->setGeometry(0, ReportTop, width(), std::max(0, height() - ReportTop));
}

void AnalysisPanel::runQuery() {
    // Clears through ReportBox::setPlainText, so its cached text and revision are reset before new
    // blocks are appended.
    m_reportBox->setPlainText(QString());
    // The address is read from the host when the query starts, not when the tab is built.
    m_query->start(m_host->addressText());
}

void AnalysisPanel::updateChoices() {
    // Builds a full snapshot each time, so a single toggle still sends all six values and replaces
    // the previous choices.
    analysis::PageAnalysisQuery::Choices c;
    c.density = m_densityCheck->isChecked();
    c.densityKeyword = m_densityKeywordEdit->text();
    c.meta = m_metaCheck->isChecked();
    c.whois = m_whoisCheck->isChecked();
    c.frontPage = m_frontPageCheck->isChecked();
    c.frontPageKeyword = m_frontPageKeywordEdit->text();
    m_query->setChoices(c);
}

void AnalysisPanel::onFailed(analysis::PageAnalysisQuery::Report,
                             analysis::PageAnalysisQuery::Failure failure) {
    // A request that failed adds nothing; a whois reply that cannot be read
    // says so.
    if (failure == analysis::PageAnalysisQuery::Failure::UnreadableWhois)
        dialogs::message(QStringLiteral("no"), QString(), 0, dialogs::Icon::None, this);
}

void AnalysisPanel::mirror(QLineEdit* from) {
    // Copies only into the other box, and only when that box's check is on. That setText emits
    // textChanged, so updateChoices still picks up the copied keyword.
    if (from == m_densityKeywordEdit && m_frontPageCheck->isChecked())
        m_frontPageKeywordEdit->setText(m_densityKeywordEdit->text());
    else if (from == m_frontPageKeywordEdit && m_densityCheck->isChecked())
        m_densityKeywordEdit->setText(m_frontPageKeywordEdit->text());
}

bool AnalysisPanel::eventFilter(QObject* watched, QEvent* event) {
    // qobject_cast gives null for any watched object that is not a line edit, and the filter then
    // only forwards the event.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_densityKeywordEdit || edit == m_frontPageKeywordEdit)) {
        if (event->type() == QEvent::FocusIn) {
            // Only the exact placeholder is cleared, so a typed keyword survives a return of
            // focus.
            if (edit->text() == analysis::KeywordPlaceholder) edit->clear();
        } else if (event->type() == QEvent::KeyRelease) {
            // The release of Tab lands in the box focus moved to; it typed nothing.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Any other key release copies the box's current text again, even when the key changed
            // nothing.
            if (key != Qt::Key_Tab && key != Qt::Key_Backtab) mirror(edit);
        }
    }
    // The event is never consumed, so the line edit still gets its focus change and keys.
    return QFrame::eventFilter(watched, event);
}
