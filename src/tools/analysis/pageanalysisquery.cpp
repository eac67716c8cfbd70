/*
 * Sends the page-analysis requests on three fixed slots and turns each answer into a report block.
 * start takes the current definitions and issues the page request, then the front-page and whois
 * requests as the choices allow. onTransferFinished ignores other slots and signals failed for
 * requests that got no whole answer. Answered requests go to the AnswerReader with copies of the
 * result, the current choices, the site and the definitions. The reader's callback emits
 * reportReady, or failed for a whois reply it cannot read.
 */
#include "analysis/pageanalysisquery.h"

#include "analysis/pageanalysis.h"
#include "net/transferslot.h"
#include "text/spaces.h"

namespace analysis {

namespace {

using Report = PageAnalysisQuery::Report;
using Choices = PageAnalysisQuery::Choices;

// What reading one answer gave.
struct Reading {
    Report report = Report::Page;
    bool unreadable = false; // a whois reply in another layout
    QString text;
};

QString pageReports(const QString& page, const Choices& choices) {
    QString out;
    // Density runs only with a real keyword and is skipped when keywordDensity gives none. META
    // adds a block whenever it is chosen, and the result is empty when neither applies.
    if (choices.density && hasKeyword(choices.densityKeyword)) {
        const auto density = keywordDensity(page, text::trimSpaces(choices.densityKeyword));
        if (density) out += block(*density);
    }
    if (choices.meta) out += block(checkMeta(page));
    return out;
}

// Plain work on its own copies, for the answer reader.
Reading read(const net::TransferResult& result, const Choices& choices, const QString& site,
             const services::Definitions& definitions) {
    Reading r;
    const QString page = net::pageText(result.body(), true);
    // The slot index picks the reader, and any other index is read as whois; onTransferFinished
    // lets only the three known slots through.
    switch (result.index) {
    case PageAnalysisQuery::PageSlot:
        r.report = Report::Page;
        r.text = pageReports(page, choices);
        break;
    case PageAnalysisQuery::FrontPageSlot:
        r.report = Report::FrontPage;
        // The site is the address of the start that last issued a front-page request, copied when
        // the answer arrived.
        r.text = frontPageReport(page, site, text::trimSpaces(choices.frontPageKeyword));
        break;
    default: {
        r.report = Report::Whois;
        const WhoisResult whois = whoisReport(definitions, page);
        // Only the Unknown kind is unreadable; a NoRecord reply still adds its block.
        r.unreadable = whois.kind == WhoisResult::Kind::Unknown;
        r.text = whois.text;
        break;
    }
    }
    return r;
}

// Uses the same slot-to-report mapping as read, for failures where there is no body to read.
Report reportOf(int slot) {
    return slot == PageAnalysisQuery::PageSlot        ? Report::Page
           : slot == PageAnalysisQuery::FrontPageSlot ? Report::FrontPage
                                                      : Report::Whois;
}

} // namespace

PageAnalysisQuery::PageAnalysisQuery(net::SlotGroup* transfers, QObject* parent)
    : QObject(parent), m_slots(transfers) {
    // Without a slot group no answers ever arrive, and start returns at once.
    if (m_slots)
        connect(m_slots, &net::SlotGroup::finished, this, &PageAnalysisQuery::onTransferFinished);
}

void PageAnalysisQuery::start(const QString& address) {
    // The reset comes before the null check, so even a query without slots drops readings still
    // pending.
    m_reader.reset();
    if (!m_slots) return;
    const QString trimmed = text::trimSpaces(address);
    // The services' definitions, once a query; its answers are read by the
    // same.
    m_definitions = services::Definitions::current();
    const auto& definitions = m_definitions;
    // The page request is always sent, with the trimmed address as its URL; a missing slot is
    // skipped.
    if (net::TransferSlot* slot = m_slots->at(PageSlot)) slot->issue(trimmed);

    if (m_choices.frontPage && hasKeyword(m_choices.frontPageKeyword)) {
        // The site is recorded only when a front-page request is asked for, so the previous site
        // stays otherwise.
        m_frontPageSite = trimmed;
        if (net::TransferSlot* slot = m_slots->at(FrontPageSlot))
            slot->issue(frontPageUrl(*definitions, m_choices.frontPageKeyword));
    }

    if (m_choices.whois) {
        // No whois request is sent when the address has no dot or the definitions lack a whois
        // entry.
        const auto url = whoisUrl(*definitions, trimmed);
        net::TransferSlot* slot = m_slots->at(WhoisSlot);
        if (url && slot) slot->issue(*url);
    }
}

void PageAnalysisQuery::onTransferFinished(const net::TransferResult& result) {
    const int index = result.index;
    if (index != PageSlot && index != WhoisSlot && index != FrontPageSlot) return;
    if (!result.answered()) {
        emit failed(reportOf(index), Failure::RequestFailed);
        return;
    }
    // One reader thread: the blocks come in the order the answers did.
    const auto definitions = m_definitions ? m_definitions : services::Definitions::builtIn();
    // The reading works only on captured copies and never touches the query's members; the choices
    // are those in force when the answer arrived.
    m_reader.read([result, choices = m_choices, site = m_frontPageSite,
                   definitions] { return read(result, choices, site, *definitions); },
                  [this](const Reading& r) {
                      if (r.unreadable)
                          emit failed(r.report, Failure::UnreadableWhois);
                      else
                          emit reportReady(r.report, r.text);
                  });
}

} // namespace analysis
