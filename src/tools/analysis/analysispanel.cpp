#include "analysis/analysispanel.h"

#include "analysis/pageanalysis.h"
#include "app/dialogs.h"
#include "net/transferslot.h"
#include "text/spaces.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

const QString WhoisCaption = QStringLiteral("Whois信息(网址须带www，如www.example.com)");

// Geometry of the panel, in pixels.
constexpr int RowHeight = 22;
constexpr int FirstRow = 6;
constexpr int SecondRow = FirstRow + RowHeight + 6;
constexpr int ReportTop = SecondRow + RowHeight + 8;

} // namespace

AnalysisPanel::AnalysisPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("Frame3"));
    setFrameShape(QFrame::NoFrame);
    buildUi();
    if (net::SlotGroup* group = m_host->siteSlots())
        connect(group, &net::SlotGroup::finished, this, &AnalysisPanel::onTransferFinished);
}

void AnalysisPanel::buildUi() {
    auto checkBox = [this](const char* name, const QString& caption, bool checked) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(checked);
        box->adjustSize();
        return box;
    };
    auto keywordBox = [this](const char* name) {
        auto* edit = new QLineEdit(analysis::KeywordPlaceholder, this);
        edit->setObjectName(QLatin1String(name));
        edit->installEventFilter(this);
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
    const int keywordWidth = 130;
    m_densityCheck->setGeometry(4, FirstRow, densityWidth, RowHeight);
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
    m_reportBox->setGeometry(0, ReportTop, width(), std::max(0, height() - ReportTop));
}

void AnalysisPanel::runQuery() {
    m_reportBox->setPlainText(QString());
    net::SlotGroup* inet = m_host->siteSlots();
    const QString address = text::trimSpaces(m_host->addressText());
    // A slot still busy with the previous query refuses the request; its
    // earlier answer is the one that arrives.
    if (net::TransferSlot* slot = inet->at(PageSlot)) slot->issue(address);

    if (m_frontPageCheck->isChecked() && analysis::hasKeyword(m_frontPageKeywordEdit->text())) {
        m_keyWordUrl = address;
        if (net::TransferSlot* slot = inet->at(FrontPageSlot))
            slot->issue(analysis::frontPageUrl(m_frontPageKeywordEdit->text()));
    }

    if (m_whoisCheck->isChecked()) {
        const auto url = analysis::whoisUrl(address);
        net::TransferSlot* slot = inet->at(WhoisSlot);
        if (url && slot) slot->issue(*url);
    }
}

void AnalysisPanel::onTransferFinished(const net::TransferResult& result) {
    const int index = result.index;
    if (!result.answered() || (index != PageSlot && index != WhoisSlot && index != FrontPageSlot))
        return;
    // Each answer adds its block to the box as it arrives.
    Block block;
    const QString page = net::pageText(result.body(), true);
    if (index == PageSlot)
        block.text = pageReports(page);
    else if (index == FrontPageSlot)
        block.text = analysis::frontPageReport(page, m_keyWordUrl,
                                               text::trimSpaces(m_frontPageKeywordEdit->text()));
    else
        whoisBlock(page, &block);
    m_reportBox->append(block.text);
    if (block.unknownLayout)
        dialogs::message(QStringLiteral("no"), QString(), 0, dialogs::Icon::None, this);
}

QString AnalysisPanel::pageReports(const QString& page) const {
    QString out;
    if (m_densityCheck->isChecked() && analysis::hasKeyword(m_densityKeywordEdit->text())) {
        const auto density =
            analysis::keywordDensity(page, text::trimSpaces(m_densityKeywordEdit->text()));
        if (density) out += analysis::block(*density);
    }
    if (m_metaCheck->isChecked()) out += analysis::block(analysis::checkMeta(page));
    return out;
}

void AnalysisPanel::whoisBlock(const QString& page, Block* block) const {
    const analysis::WhoisResult r = analysis::whoisReport(page);
    if (r.kind == analysis::WhoisResult::Kind::Unknown)
        block->unknownLayout = true;
    else
        block->text = r.text;
}

void AnalysisPanel::mirror(QLineEdit* from) {
    if (from == m_densityKeywordEdit && m_frontPageCheck->isChecked())
        m_frontPageKeywordEdit->setText(m_densityKeywordEdit->text());
    else if (from == m_frontPageKeywordEdit && m_densityCheck->isChecked())
        m_densityKeywordEdit->setText(m_frontPageKeywordEdit->text());
}

bool AnalysisPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_densityKeywordEdit || edit == m_frontPageKeywordEdit)) {
        if (event->type() == QEvent::FocusIn) {
            if (edit->text() == analysis::KeywordPlaceholder) edit->clear();
        } else if (event->type() == QEvent::KeyRelease) {
            // The release of Tab lands in the box focus moved to; it typed nothing.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Tab && key != Qt::Key_Backtab) mirror(edit);
        }
    }
    return QFrame::eventFilter(watched, event);
}
