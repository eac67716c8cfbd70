#pragma once

#include "analysis/reportbox.h"
#include "ui/toolhost.h"

#include <QFrame>
#include <QMap>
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

    ReportBox* Text2() const { return m_text2; }
    QCheckBox* Check1() const { return m_check1; }
    QLineEdit* Text3() const { return m_text3; }
    QCheckBox* Check2() const { return m_check2; }
    QCheckBox* chkWhois() const { return m_chkWhois; }
    QCheckBox* chkKeyword2() const { return m_chkKeyword2; }
    QLineEdit* txtKeyword2() const { return m_txtKeyword2; }

    // The site the front-page check looks for, as sent with its request.
    QString keyWordUrl() const { return m_keyWordUrl; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What one completed reply adds to Text2, once every earlier reply has.
    struct Block {
        bool ready = false;
        QString text;
        bool unknownLayout = false; // a whois reply the program cannot read
    };

    void buildUi();
    void onStateChanged(int index, int state);
    QString pageReports(const QString& page) const;
    void whoisBlock(const QString& page, Block* block) const;
    void flushReady();
    void mirror(QLineEdit* from);

    ToolHost* m_host;
    QCheckBox* m_check1 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QCheckBox* m_chkWhois = nullptr;
    QCheckBox* m_chkKeyword2 = nullptr;
    QLineEdit* m_txtKeyword2 = nullptr;
    ReportBox* m_text2 = nullptr;
    QString m_keyWordUrl;
    // Replies in the order they completed, keyed by arrival number.
    QMap<quint64, Block> m_waiting;
    quint64 m_nextTicket = 0;
};
