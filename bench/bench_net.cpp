// Page text decoding speed.
//  - BM_GbkDecode: a bare GBK decode of a 1 MB GBK page, the floor.
//  - BM_PageText: pageText on the same page (the charset probe finds
//    "charset=gb2312" in its META tag), with and without ignoring spaces.
//    Goal: within 1.3 x BM_GbkDecode.
//  - BM_PageTextUtf8: pageText on a 1 MB UTF-8 page, for comparison.
#include "net/transferslot.h"
#include "ratios.h"
#include "text/gbk.h"

namespace {

QString pageSource(const QString& meta) {
    QString html = QStringLiteral("<html><head>") + meta +
                   QStringLiteral("<title>站长工具 - SEO综合查询</title></head><body>\n");
    int i = 0;
    while (html.size() < 600 * 1024) {
        html +=
            QStringLiteral("<div class=\"result\"><a href=\"http://www.example%1.com/Page.html\">"
                           "搜索引擎收录查询 Result %1</a> 百度快照 - 网站排名 ABC</div>\n")
                .arg(i++);
    }
    return html + QStringLiteral("</body></html>");
}

const QByteArray& gbkPage() {
    static const QByteArray page = [] {
        QByteArray b = gbk::encode(pageSource(QStringLiteral(
            "<META http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">")));
        return b.left(1024 * 1024);
    }();
    return page;
}

const QByteArray& utf8Page() {
    static const QByteArray page =
        pageSource(QStringLiteral("<meta charset=\"utf-8\">")).toUtf8().left(1024 * 1024);
    return page;
}

void BM_GbkDecode(benchmark::State& state) {
    const QByteArray& page = gbkPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(gbk::decode(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_PageText(benchmark::State& state) {
    const QByteArray& page = gbkPage();
    const bool ignoreSpaces = state.range(0) != 0;
    bool wasGbk = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(net::pageText(page, ignoreSpaces, &wasGbk));
    if (!wasGbk) state.SkipWithError("the probe missed the GBK page");
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_PageTextUtf8(benchmark::State& state) {
    const QByteArray& page = utf8Page();
    for (auto _ : state)
        benchmark::DoNotOptimize(net::pageText(page, true));
    state.SetBytesProcessed(state.iterations() * page.size());
}

} // namespace

BENCHMARK(BM_GbkDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTextUtf8)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::run(
        argc, argv,
        {{"pageText / GBK decode", "BM_PageText/0", "BM_GbkDecode", 1.3},
         {"pageText, spaces ignored / GBK decode", "BM_PageText/1", "BM_GbkDecode", 1.3}});
}
