#pragma once

#include "analysis/pageanalysisquery.h"
#include "analysis/reportbox.h"
#include "ui/toolhost.h"

#include <QFrame>
#include <QString>

class QCheckBox;
class QLineEdit;

// The page-analysis tab (container Frame3): its boxes choose the reports of
// the page analysis (analysis::PageAnalysisQuery, on Inet1(20) to Inet1(22)),
// and every report block is appended to Text2 as its answer is read.
class AnalysisPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit AnalysisPanel(ToolHost* host, QWidget* parent = nullptr);

    // Empties Text2 and starts the analysis of the address.
    void runQuery() override;

    analysis::PageAnalysisQuery* query() const { return m_query; }

    // The report (Text2).
    ReportBox* reportBox() const { return m_reportBox; }
    // "页面关键词密度" (Check1) and its keyword (Text3).
    QCheckBox* densityCheck() const { return m_densityCheck; }
    QLineEdit* densityKeywordEdit() const { return m_densityKeywordEdit; }
    // "网页 META 信息检测" (Check2).
    QCheckBox* metaCheck() const { return m_metaCheck; }
    // The whois check (chkWhois).
    QCheckBox* whoisCheck() const { return m_whoisCheck; }
    // "关键词是否在百度首页" (chkKeyword2) and its keyword (txtKeyword2).
    QCheckBox* frontPageCheck() const { return m_frontPageCheck; }
    QLineEdit* frontPageKeywordEdit() const { return m_frontPageKeywordEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    // Hands the boxes' choices to the query; called on every change of them.
    void updateChoices();
    void onFailed(analysis::PageAnalysisQuery::Report report,
                  analysis::PageAnalysisQuery::Failure failure);
    void mirror(QLineEdit* from);

    ToolHost* m_host;
    analysis::PageAnalysisQuery* m_query = nullptr;
    QCheckBox* m_densityCheck = nullptr;
    QLineEdit* m_densityKeywordEdit = nullptr;
    QCheckBox* m_metaCheck = nullptr;
    QCheckBox* m_whoisCheck = nullptr;
    QCheckBox* m_frontPageCheck = nullptr;
    QLineEdit* m_frontPageKeywordEdit = nullptr;
    ReportBox* m_reportBox = nullptr;
};
