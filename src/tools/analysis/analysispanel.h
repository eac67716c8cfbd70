#pragma once

#include "analysis/reportbox.h"
#include "ui/toolhost.h"

namespace net {
struct TransferResult;
} // namespace net

#include <QFrame>
#include <QString>

class QCheckBox;
class QLineEdit;

// The page-analysis tab (container Frame3): fetches the address's page on
// Inet1(20) for the keyword-density and META reports, and asks Inet1(21) for
// the domain's whois record and Inet1(22) for a Baidu result page on which
// the site should appear. Every report is appended to Text2 as its reply
// completes.
class AnalysisPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    static constexpr int PageSlot = 20;
    static constexpr int WhoisSlot = 21;
    static constexpr int FrontPageSlot = 22;

    explicit AnalysisPanel(ToolHost* host, QWidget* parent = nullptr);

    // Empties Text2 and sends the page request, then the front-page and the
    // whois requests as their check boxes ask.
    void runQuery() override;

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

    // The site the front-page check looks for, as sent with its request.
    QString keyWordUrl() const { return m_keyWordUrl; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What one answer adds to the report box.
    struct Block {
        QString text;
        bool unknownLayout = false; // a whois reply the program cannot read
    };

    void buildUi();
    void onTransferFinished(const net::TransferResult& result);
    QString pageReports(const QString& page) const;
    void whoisBlock(const QString& page, Block* block) const;
    void mirror(QLineEdit* from);

    ToolHost* m_host;
    QCheckBox* m_densityCheck = nullptr;
    QLineEdit* m_densityKeywordEdit = nullptr;
    QCheckBox* m_metaCheck = nullptr;
    QCheckBox* m_whoisCheck = nullptr;
    QCheckBox* m_frontPageCheck = nullptr;
    QLineEdit* m_frontPageKeywordEdit = nullptr;
    ReportBox* m_reportBox = nullptr;
    QString m_keyWordUrl;
};
