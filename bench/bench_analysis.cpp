// Page-analysis reports on a 1 MB page.
//  - BM_Decode: a bare decode of the page (Qt's own GBK converter, see
//    baredecode.h), the floor.
//  - BM_PageText: pageText of the page, the decode every report starts from.
//  - BM_CheckMeta: the META report; its tags sit at the end of the page, so
//    every search runs through the whole text. Goal: within 2 x BM_Decode.
//  - BM_KeywordDensity: the density report for a plain and for a pattern
//    keyword. Goal: within 2 x BM_Decode.
#include "analysis/pageanalysis.h"
#include "baredecode.h"
#include "net/transferslot.h"
#include "ratios.h"
#include "start/startup.h"
#include "text/gbk.h"

namespace {

const QByteArray& gbkPage() {
    static const QByteArray page = [] {
        QString html =
            QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=gb2312\"></head><body>\n");
        int i = 0;
        while (html.size() < 600 * 1024)
            html += QStringLiteral("<div class=\"post\"><a href=\"/p/%1.html\">SEO 网站优化教程 "
                                   "第%1篇</a> 关键词排名与外链建设 Keyword Density</div>\n")
                        .arg(i++);
        html += QStringLiteral("<title>站长工具 - SEO综合查询</title>"
                               "<meta name=\"keywords\" content=\"seo,网站优化\">"
                               "<meta name=\"description\" content=\"示例站\"></body></html>");
        QByteArray bytes = gbk::encode(html);
        return bytes.right(1024 * 1024);
    }();
    return page;
}

const QString& pageText() {
    static const QString text = net::pageText(gbkPage(), true);
    return text;
}

void BM_Decode(benchmark::State& state) {
    const QByteArray& page = gbkPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::bareGbkDecode(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_PageText(benchmark::State& state) {
    const QByteArray& page = gbkPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(net::pageText(page, true));
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_CheckMeta(benchmark::State& state) {
    const QString& text = pageText();
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::checkMeta(text));
    if (!analysis::checkMeta(text).contains(QStringLiteral("seo,网站优化")))
        state.SkipWithError("the META tags were not found");
}

void BM_KeywordDensity(benchmark::State& state) {
    const QString& text = pageText();
    const QString keyword = state.range(0) == 0 ? QStringLiteral("seo") : QStringLiteral("seo.");
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::keywordDensity(text, keyword));
}

} // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckMeta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordDensity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    startup::tuneHeap(); // as the program starts
    return bench::run(
        argc, argv,
        {{"META report / page decode", "BM_CheckMeta", "BM_Decode", 2},
         {"keyword density / page decode", "BM_KeywordDensity/0", "BM_Decode", 2},
         {"pattern keyword density / page decode", "BM_KeywordDensity/1", "BM_Decode", 2},
         {"pageText / page decode", "BM_PageText", "BM_Decode", 0}});
}
