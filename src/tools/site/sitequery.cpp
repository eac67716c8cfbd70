#include "site/sitequery.h"

#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/pacing.h"
#include "services/requests.h"
#include "services/slottable.h"
#include "site/engines.h"
#include "text/gbk.h"
#include "text/utf8.h"

#include <QPointer>
#include <QTimer>
#include <cmath>
#include <limits>
#include <utility>

namespace site {

namespace {

// The PageRank fills the first rank bar; no site slot asks for it.
const QString PageRankName = QStringLiteral("Google PageRank");
constexpr int PageRankBar = 1;

} // namespace

const QVector<FigureInfo>& figureTable() {
    static const QVector<FigureInfo> table = [] {
        QVector<FigureInfo> t{
            {keys::ggPR, PageRankName, false, PageRankBar - 1, -1, -1, 0},
        };
        // The ranks in bar order, then the two counts of each engine column.
        for (int bar = PageRankBar + 1; bar <= 4; ++bar)
            for (const SiteSlot& s : slotTable())
                if (s.rankBar == bar)
                    t.append({QString::fromLatin1(s.rankKey), QString::fromUtf8(s.rankName),
                              smallerIsBetter(s.figure), bar - 1, -1, -1, s.slot});
        const auto& eng = engines();
        static const char* const elements[] = {"收录数量", "反向链接"};
        for (int e = 0; e < EngineCount; ++e)
            for (int element = 0; element < 2; ++element)
                if (const SiteSlot* s = countSlot(e, element))
                    t.append({QString::fromLatin1(s->countKey),
                              eng[size_t(e)].caption + QString::fromUtf8(elements[element]), false,
                              -1, e, element, s->slot});
        return t;
    }();
    return table;
}

const FigureInfo* figureInfo(const QString& key) {
    for (const FigureInfo& f : figureTable())
        if (f.key == key) return &f;
    return nullptr;
}

QList<QByteArray> slotBytes(const SiteRules& rules, int slot, const net::TransferResult& result) {
    if (rules.decoding(slot) == Decoding::Utf8FirstChunk) return {result.head(FirstChunkBytes)};
    return result.pieces;
}

QString decodeSlotBytes(const SiteRules& rules, int slot, const QList<QByteArray>& bytes) {
    if (rules.decoding(slot) == Decoding::Gbk) return gbk::decode(bytes);
    return utf8::decode(bytes);
}

QList<QByteArray> slotBytes(int slot, const net::TransferResult& result) {
    return slotBytes(SiteRules::builtIn(), slot, result);
}

QString decodeSlotBytes(int slot, const QList<QByteArray>& bytes) {
    return decodeSlotBytes(SiteRules::builtIn(), slot, bytes);
}

namespace {

SlotFigure fromCount(const char* key, const CountResult& r) {
    SlotFigure f;
    f.info = figureInfo(QString::fromLatin1(key));
    f.outcome = r.outcome;
    f.shown = r.value;
    if (r.outcome != Outcome::NotFound) f.recorded = r.value;
    return f;
}

} // namespace

QVector<SlotFigure> slotFigures(const SiteRules& rules, int slot, QString body,
                                const QString& searchUrl, Snapshot* snapshot) {
    const SiteSlot* entry = siteSlot(slot);
    if (!entry) return {};
    QVector<SlotFigure> out;
    switch (entry->figure) {
    case Figure::AlexaRank:
    case Figure::ChinaRank:
        out.append(fromCount(entry->rankKey, rules.parseRank(slot, body)));
        break;
    case Figure::SogouRank: {
        const SogouRank r = rules.parseSogouRank(slot, body);
        SlotFigure f;
        f.info = figureInfo(QString::fromLatin1(entry->rankKey));
        f.outcome = r.outcome;
        f.shown = r.caption;
        f.barValue = r.barValue;
        if (r.outcome != Outcome::NotFound) f.recorded = r.historyValue;
        out.append(f);
        break;
    }
    case Figure::Count:
        break;
    }
    if (!entry->countKey || !rules.countRule(slot)) return out;
    QString cleaned;
    // The body is not needed any more: it is cleaned where it stands.
    const CountResult r = rules.parseCount(slot, std::move(body), &cleaned);
    out.append(fromCount(entry->countKey, r));
    // The Baidu site search lists the site's own entry with its snapshot.
    if (snapshot && r.outcome == Outcome::Found && entry->service == hosts::Role::Baidu &&
        entry->element == 0)
        *snapshot = baiduSnapshot(cleaned, searchUrl);
    return out;
}

QVector<SlotFigure> slotFigures(int slot, QString body, const QString& searchUrl,
                                Snapshot* snapshot) {
    return slotFigures(SiteRules::builtIn(), slot, std::move(body), searchUrl, snapshot);
}

SlotAnswer readSlotAnswer(const SiteRules& rules, int slot, const QList<QByteArray>& bytes,
                          const QString& searchUrl, const QStringList& blockMarks) {
    SlotAnswer a;
    QString text = decodeSlotBytes(rules, slot, bytes);
    if (services::blockedPage(blockMarks, text, bytes)) {
        a.blocked = true;
        return a;
    }
    a.figures = slotFigures(rules, slot, std::move(text), searchUrl, &a.snapshot);
    return a;
}

SlotAnswer readSlotAnswer(int slot, const QList<QByteArray>& bytes, const QString& searchUrl,
                          const QStringList& blockMarks) {
    return readSlotAnswer(SiteRules::builtIn(), slot, bytes, searchUrl, blockMarks);
}

namespace {

// The service of a site slot in the definitions.
QString slotService(int slot) {
    const SiteSlot* entry = siteSlot(slot);
    return entry ? QString::fromLatin1(entry->name) : QString();
}

} // namespace

QString pageRankAddress(const QString& searchUrl) {
    if (searchUrl.left(7).toLower() == QLatin1String("http://")) return searchUrl;
    return QStringLiteral("http://") + searchUrl;
}

PageRankShown pageRankShown(const PageRankClient::Answer& answer) {
    PageRankShown s;
    switch (answer.status) {
    case PageRankClient::Status::RuntimeMissing:
        s.caption = RuntimeMissing;
        return s;
    case PageRankClient::Status::Failed:
        s.caption = QStringLiteral("0");
        s.barValue = 0;
        return s;
    case PageRankClient::Status::Blocked:
        s.caption = Blocked;
        return s;
    case PageRankClient::Status::Paused:
        s.caption = pausedCaption(answer.pausedUntil);
        return s;
    case PageRankClient::Status::Answered:
        break;
    }
    // The bar is filled from the whole number (PageRank 6 fills 60 of 100);
    // the caption is its first character.
    const double fill = std::nearbyint(10.0 * leadingNumber(answer.text));
    if (std::isfinite(fill) && fill >= std::numeric_limits<qint16>::min() &&
        fill <= std::numeric_limits<qint16>::max())
        s.barValue = int(fill);
    s.caption = answer.text.trimmed().left(1);
    s.record = true;
    return s;
}

SiteQuery::SiteQuery(net::SlotGroup* transfers, PageRankClient* pageRank, const QString& configPath,
                     QObject* parent)
    : QObject(parent), m_slots(transfers), m_pageRank(pageRank), m_configPath(configPath),
      m_reader(this) {
    if (m_slots) connect(m_slots, &net::SlotGroup::finished, this, &SiteQuery::onTransferFinished);
}

SiteQuery::~SiteQuery() = default;

static_assert(LastSiteSlot < 32, "one bit per slot in m_awaiting");

bool SiteQuery::allAnswered() const {
    return isFinished() && !m_failures;
}

void SiteQuery::flushHistory() {
    m_history.flush();
}

SiteQuery::Result& SiteQuery::resultFor(const FigureInfo* info) {
    return m_results[info - figureTable().constData()];
}

void SiteQuery::start(const QString& address) {
    // No answer of an earlier query may arrive any more.
    ++m_generation;
    m_reader.reset();
    for (int i = FirstSiteSlot; i <= LastSiteSlot; ++i)
        if (net::TransferSlot* slot = m_slots ? m_slots->at(i) : nullptr) slot->cancel();
    m_searchUrl = normalizeAddress(address);
    // The definitions are looked up here, once a query; the reading work is
    // handed them.
    m_definitions = services::Definitions::current();
    m_results.clear();
    for (const FigureInfo& f : figureTable()) {
        Result r;
        r.info = &f;
        m_results.append(r);
    }
    m_snapshot = Snapshot();
    m_failures = false;
    m_awaiting = 1; // the PageRank
    m_transfers = 0;
    m_reader.setTransfersRunning(true);

    services::Pacer& pacer = services::Pacer::instance();
    for (const SiteRequest& r : siteRequests(*m_definitions, m_searchUrl)) {
        net::TransferSlot* slot = m_slots ? m_slots->at(r.slot) : nullptr;
        m_awaiting |= 1u << r.slot;
        // A click on the figure opens the detail page, whether or not the
        // request went out.
        if (slot) slot->setTag(r.tag);
        const QString engine = services::engineOf(slotService(r.slot));
        if (const QDateTime until = pacer.pausedUntil(engine); until.isValid()) {
            pauseSlot(r.slot, until);
            continue;
        }
        const qint64 turn = pacer.takeTurn(engine);
        if (turn <= 0) {
            send(r);
            continue;
        }
        // Counted as running from now: its answer is awaited.
        m_transfers |= 1u << r.slot;
        QTimer::singleShot(int(turn), Qt::PreciseTimer, this, [this, r, generation = m_generation] {
            if (generation != m_generation) return;
            m_transfers &= ~(1u << r.slot);
            const QDateTime until =
                services::Pacer::instance().pausedUntil(services::engineOf(slotService(r.slot)));
            if (until.isValid())
                pauseSlot(r.slot, until);
            else
                send(r);
        });
    }
    // The last query's figures are on file before this one judges against
    // them; written while the requests are under way, not before they go out.
    m_history.flush();
    emit requestsSent(m_searchUrl);
    // Last: its wait lets the answers above be read and reported as they
    // arrive.
    pageRankStep();
}

void SiteQuery::send(const SiteRequest& r) {
    net::TransferSlot* slot = m_slots ? m_slots->at(r.slot) : nullptr;
    const bool issued = slot && (r.headers.isEmpty() ? slot->issue(r.url)
                                                     : slot->issue(r.url, QStringLiteral("GET"),
                                                                   QByteArray(), r.headers));
    if (issued)
        m_transfers |= 1u << r.slot;
    else
        failSlot(r.slot, Failure::NoAnswer);
}

void SiteQuery::pageRankStep() {
    const quint64 generation = m_generation;
    QPointer<SiteQuery> self(this);
    const PageRankClient::Answer answer = m_pageRank->ask(pageRankAddress(m_searchUrl));
    // The wait runs the event loop: the query may be gone, or a newer one
    // own the results.
    if (!self || generation != m_generation) return;
    const PageRankShown s = pageRankShown(answer);
    const FigureInfo* info = figureInfo(keys::ggPR);
    if (s.record) {
        SlotFigure f;
        f.info = info;
        f.outcome = Outcome::Found;
        f.shown = s.caption;
        f.recorded = s.caption;
        f.barValue = s.barValue;
        settle(f);
    } else {
        Result& r = resultFor(info);
        r.shown = s.caption;
        r.barValue = s.barValue;
        Failure why = Failure::ServiceFailed;
        if (answer.status == PageRankClient::Status::RuntimeMissing) why = Failure::RuntimeMissing;
        if (answer.status == PageRankClient::Status::Blocked) why = Failure::Blocked;
        if (answer.status == PageRankClient::Status::Paused) {
            why = Failure::Paused;
            r.pausedUntil = answer.pausedUntil;
        }
        fail(r, why);
    }
    answerDone(0);
}

void SiteQuery::onTransferFinished(const net::TransferResult& result) {
    const int index = result.index;
    if (index < FirstSiteSlot || index > LastSiteSlot) return;
    const quint32 mask = 1u << index;
    if (!(m_transfers & mask)) return;
    m_transfers &= ~mask;
    // While answers still come in, one reader leaves the other cores to the
    // transfers; once the last is in, what is left is read on every core.
    if (!m_transfers) m_reader.setTransfersRunning(false);
    // A block is no answer, whatever its status: judged before anything
    // else reads it, the page's marks with the page.
    const services::BlockRule rule = services::blockRuleOf(slotService(index));
    if (services::blockedTransfer(rule, result)) {
        blockSlot(index);
        return;
    }
    if (!result.answered()) {
        failSlot(index, Failure::NoAnswer);
        return;
    }
    if (m_httpErrorsFail && !net::isSuccess(result.status)) {
        failSlot(index, Failure::HttpError);
        return;
    }
    // A query's answers arrive close together: they are decoded and read off
    // this thread while it goes on, and reported here in turn.
    const SiteRules& rules = SiteRules::of(*m_definitions);
    m_reader.read(
        [index, bytes = slotBytes(rules, index, result), url = m_searchUrl,
         definitions = m_definitions, marks = rule.marks] {
            return readSlotAnswer(SiteRules::of(*definitions), index, bytes, url, marks);
        },
        [this, index](const SlotAnswer& answer) { showAnswer(index, answer); });
}

void SiteQuery::showAnswer(int slot, const SlotAnswer& answer) {
    if (answer.blocked) {
        blockSlot(slot);
        return;
    }
    for (const SlotFigure& f : answer.figures)
        settle(f);
    if (answer.snapshot.found) {
        m_snapshot = answer.snapshot;
        emit snapshotFound(m_snapshot);
    }
    answerDone(slot);
}

void SiteQuery::settle(const SlotFigure& figure) {
    Result& r = resultFor(figure.info);
    r.settled = true;
    r.outcome = figure.outcome;
    r.shown = figure.shown;
    r.barValue = figure.barValue;
    if (figure.outcome == Outcome::NotFound) {
        r.changeText = NotAvailable;
    } else {
        r.change = m_history.record(m_configPath, m_searchUrl, figure.info->key, figure.recorded,
                                    figure.info->lowerIsBetter);
        r.changeText = r.change.caption;
    }
    emit figureReady(r);
}

void SiteQuery::failSlot(int slot, Failure why) {
    for (const FigureInfo& f : figureTable())
        if (f.slot == slot) fail(resultFor(&f), why);
    answerDone(slot);
}

void SiteQuery::blockSlot(int slot) {
    services::Pacer::instance().block(services::engineOf(slotService(slot)));
    for (const FigureInfo& f : figureTable())
        if (f.slot == slot) resultFor(&f).shown = Blocked;
    failSlot(slot, Failure::Blocked);
}

void SiteQuery::pauseSlot(int slot, const QDateTime& until) {
    for (const FigureInfo& f : figureTable())
        if (f.slot == slot) {
            Result& r = resultFor(&f);
            r.shown = pausedCaption(until);
            r.pausedUntil = until;
        }
    failSlot(slot, Failure::Paused);
}

void SiteQuery::fail(Result& result, Failure why) {
    result.settled = true;
    result.failure = why;
    m_failures = true;
    emit figureFailed(result);
}

void SiteQuery::answerDone(int bit) {
    const quint32 mask = 1u << bit;
    if (!(m_awaiting & mask)) return;
    m_awaiting &= ~mask;
    if (m_awaiting) return;
    emit finished();
    // The figures go on file once the last one has been shown.
    QTimer::singleShot(0, this, [this] { m_history.flush(); });
}

} // namespace site
