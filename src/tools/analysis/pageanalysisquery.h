#pragma once

#include "net/answerreader.h"

#include "services/definitions.h"

#include <QObject>
#include <QString>
#include <memory>

namespace net {
class SlotGroup;
struct TransferResult;
} // namespace net

namespace analysis {

// The page analysis of one address, on three of the site slots: the page
// itself (its keyword-density and META reports), the Baidu result page on
// which the site should appear and the domain's whois record. Each answer is
// read off the window's thread and its report block comes in the order the
// answers arrived. start() does not cancel the slots: a slot still busy with
// the previous query refuses the new request, and the earlier answer is the
// one reported; an answer still being read when start() is called is dropped.
class PageAnalysisQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int PageSlot = 20;
    static constexpr int WhoisSlot = 21;
    static constexpr int FrontPageSlot = 22;

    enum class Report { Page, Whois, FrontPage };
    enum class Failure {
        RequestFailed,  // the request got no whole answer
        UnreadableWhois // a whois reply in a layout the program cannot read
    };

    // What the reports ask for, as the boxes of the tab say. start() reads
    // which requests to send; every answer is read with the choices as they
    // stand when it arrives (the page's reports, the front-page keyword).
    struct Choices {
        bool density = true;
        QString densityKeyword; // as typed; blank or the placeholder is none
        bool meta = true;
        bool whois = false;
        bool frontPage = true;
        QString frontPageKeyword; // as typed
    };

    // The slots are the caller's.
    explicit PageAnalysisQuery(net::SlotGroup* transfers, QObject* parent = nullptr);

    void setChoices(const Choices& choices) { m_choices = choices; }
    const Choices& choices() const { return m_choices; }

    // Asks for the page at the address (blanks around it trimmed), then for
    // the front-page result and the whois record as the choices say.
    void start(const QString& address);

    // The site the front-page check looks for: the address of the last
    // query that asked for it.
    QString frontPageSite() const { return m_frontPageSite; }

signals:
    // The block an answer adds to the report (possibly empty).
    void reportReady(analysis::PageAnalysisQuery::Report report, const QString& text);
    void failed(analysis::PageAnalysisQuery::Report report,
                analysis::PageAnalysisQuery::Failure failure);

private:
    void onTransferFinished(const net::TransferResult& result);

    net::SlotGroup* m_slots;
    Choices m_choices;
    QString m_frontPageSite;
    std::shared_ptr<const services::Definitions> m_definitions;
    net::AnswerReader m_reader{this};
};

} // namespace analysis
