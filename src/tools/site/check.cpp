/*
 * Reads a saved answer page with a service definition in the same way a live query reads it.
 * PageRank has no site slot, so it is decoded and parsed here. A site-overview service is matched
 * to its slot, and its body is wrapped in a made-up 200 answer so that the slot code decodes it
 * like a live reply. Each figure the slot reads then becomes one part of the shown text. A page
 * the definition marks as blocked is reported instead of any reading.
 */
#include "site/check.h"

#include "net/transferslot.h"
#include "services/checksum.h"
#include "site/sitequery.h"
#include "text/gbk.h"

namespace site {

namespace {

const QString NoFigure = QStringLiteral("没有读到数字");

} // namespace

std::optional<services::PageCheck> checkPage(const services::Definitions& definitions,
                                             const QString& service, const QByteArray& body,
                                             const QString& site) {
    const services::Definition* d = definitions.find(service);
    if (!d) return std::nullopt;
    services::PageCheck c;
    // The PageRank page is decoded as GBK when the definition's "decoding" names it, and as UTF-8
    // otherwise.
    if (service == QLatin1String("pagerank")) {
        const QString text = decodingNamed(d->text(QStringLiteral("decoding"))) == Decoding::Gbk
                                 ? gbk::decode(body)
                                 : QString::fromUtf8(body);
        if (auto blocked = services::blockedPageCheck(*d, text)) return blocked;
        const QString rank = parsePageRankAnswer(text);
        c.ok = rank != PageRankFailed;
        c.text = c.ok ? QStringLiteral("Google PageRank ") + rank.trimmed() : NoFigure;
        return c;
    }
    for (const SiteSlot& slot : slotTable()) {
        if (service != QLatin1String(slot.name)) continue;
        const SiteRules& rules = SiteRules::of(definitions);
        // The answer has the shape of a single-piece, answered reply on the slot's own index,
        // which is what slotBytes expects from a live transfer.
        net::TransferResult answer;
        answer.index = slot.slot;
        answer.outcome = net::Outcome::Answered;
        answer.status = 200;
        answer.pieces = {body};
        const QString text = decodeSlotBytes(rules, slot.slot, slotBytes(rules, slot.slot, answer));
        if (auto blocked = services::blockedPageCheck(*d, text)) return blocked;
        QStringList read;
        // A single figure that is not found marks the whole check as failed, but every figure is
        // still listed, for example "name1 1200；name2 没有读到数字".
        c.ok = true;
        for (const SlotFigure& f : slotFigures(rules, slot.slot, text, site)) {
            QString shown = f.info->name + QStringLiteral(" ");
            switch (f.outcome) {
            case Outcome::Found:
                shown += f.shown;
                break;
            case Outcome::NoResult:
                shown += f.shown + QStringLiteral("（服务说没有结果）");
                break;
            case Outcome::NotFound:
                shown += NoFigure;
                c.ok = false;
                break;
            }
            read.append(shown);
        }
        c.text = read.join(QStringLiteral("；"));
        return c;
    }
    // A service that has a definition but matches neither PageRank nor any slot also gives
    // nothing.
    return std::nullopt;
}

} // namespace site
