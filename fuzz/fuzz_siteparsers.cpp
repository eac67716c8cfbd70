// Every site-overview parser on one answer body, decoded both ways the slots
// decode (GBK text and UTF-8), and the figure readers on the same text.
#include "services/checksum.h"
#include "site/chartdata.h"
#include "site/history.h"
#include "site/parsers.h"
#include "text/gbk.h"

#include <cstdint>

namespace {

void parseAll(const QString& body) {
    for (int slot = 1; slot <= 16; ++slot) {
        const site::CountRule* rule = site::countRule(slot);
        if (!rule) continue;
        // A body of its own is cleaned where it stands; it must come out as
        // the shared one does.
        QString shared, own;
        const site::CountResult r = site::parseCount(*rule, body, &shared);
        QString mine = body;
        mine.detach();
        const site::CountResult o = site::parseCount(*rule, std::move(mine), &own);
        if (own != shared || o.value != r.value || o.outcome != r.outcome) __builtin_trap();
    }
    (void)site::parseAlexa(body);
    (void)site::parseChinaRank(body);
    (void)site::parseSogouRank(body);
    QString cleaned;
    if (const site::CountRule* rule = site::countRule(4)) {
        (void)site::parseCount(*rule, body, &cleaned);
        (void)site::baiduSnapshot(cleaned, QStringLiteral("www.example.com"));
    }
    (void)site::chineseCountValue(body);
    (void)site::formatCount(site::chineseCountValue(body.left(64)));
    (void)site::leadingNumber(body);
    (void)site::parsePageRankAnswer(body);
    (void)site::chartData(body, body.left(body.size() / 2));
    (void)site::chartValue(body.left(64));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    parseAll(gbk::decode(bytes));
    parseAll(QString::fromUtf8(bytes));
    return 0;
}
