// Draws the program's pictures: the two logos above the tabs and the four
// rank-box logos of the site overview. The build packs the PNG files this
// writes (resources/artwork) into the program as plain pixels, so that start-up
// copies six small images instead of loading faces and sizes of a CJK font
// for them.
//
// Build with -DTARNICK_ARTWORK=ON and run when the artwork changes:
//   QT_QPA_PLATFORM=offscreen build/render_artwork resources/artwork
#include "ui/layout.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QVector>
#include <algorithm>
#include <cstdio>

namespace {

// The rank-box logo label of the site overview.
constexpr int RankLogoWidth = 160;
// main draws all four rank logos at this one 160×32 size.
constexpr int RankLogoHeight = 32;

// Fills every pixel with a diagonal gradient from the top-left corner (from) to the bottom-right
// (to). It then draws the title in white 17pt bold in the upper six tenths and the subtitle in
// 9pt, slightly translucent white, in the lower four tenths.
QPixmap paintLogo(const QSize& size, const QString& title, const QString& subtitle,
                  const QColor& from, const QColor& to) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = layout::bold(QApplication::font());
    f.setPointSizeF(17);
    p.setFont(f);
    // For a 60-pixel-high logo the title box covers y 4 to 39 (60 * 6 / 10 = 36 high) and the
    // subtitle box starts at y 34, overlapping it slightly, and is 24 high.
    p.drawText(QRect(14, 4, size.width() - 20, size.height() * 6 / 10),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    f.setBold(false);
    f.setPointSizeF(9);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRect(16, size.height() * 6 / 10 - 2, size.width() - 20, size.height() * 4 / 10),
               Qt::AlignLeft | Qt::AlignTop, subtitle);
    return pm;
}

// Sets the pieces of one of four logos side by side on a transparent background, each in its own
// colour and in either the 13pt bold or the 8pt face; any index above 2 gives the ChinaRank logo.
QPixmap rankLogo(const QSize& size, int index) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont big = layout::bold(QFont(QStringLiteral("Noto Sans CJK SC")));
    big.setPointSizeF(13);
    QFont small(QStringLiteral("Noto Sans CJK SC"));
    small.setPointSizeF(8);
    struct Piece {
        QString text;
        QColor colour;
        bool bigFont;
    };
    QVector<Piece> pieces;
    switch (index) {
    case 0:
        pieces = {{QStringLiteral("G"), QColor(0x42, 0x85, 0xf4), true},
                  {QStringLiteral("o"), QColor(0xea, 0x43, 0x35), true},
                  {QStringLiteral("o"), QColor(0xfb, 0xbc, 0x05), true},
                  {QStringLiteral("g"), QColor(0x42, 0x85, 0xf4), true},
                  {QStringLiteral("l"), QColor(0x34, 0xa8, 0x53), true},
                  {QStringLiteral("e"), QColor(0xea, 0x43, 0x35), true},
                  {QStringLiteral(" PageRank"), QColor(0x55, 0x55, 0x55), false}};
        break;
    case 1:
        pieces = {{QStringLiteral("搜狗"), QColor(0xf0, 0x5a, 0x28), true},
                  {QStringLiteral("评级"), QColor(0x33, 0x33, 0x33), true},
                  {QStringLiteral(" Sogou Rank"), QColor(0x77, 0x77, 0x77), false}};
        break;
    case 2:
        pieces = {{QStringLiteral("Alexa"), QColor(0x1d, 0x5f, 0xb5), true},
                  {QStringLiteral(" 世界排名"), QColor(0x33, 0x33, 0x33), false}};
        break;
    default:
        pieces = {{QStringLiteral("China"), QColor(0xc8, 0x1e, 0x1e), true},
                  {QStringLiteral("Rank"), QColor(0x1d, 0x5f, 0xb5), true},
                  {QStringLiteral(" 中国排名"), QColor(0x33, 0x33, 0x33), false}};
        break;
    }
    int width = 0;
    for (const Piece& piece : pieces)
        width += QFontMetrics(piece.bigFont ? big : small).horizontalAdvance(piece.text);
    // The summed advance of all pieces centres the row; when the row is wider than the box, x
    // stays 0 and the row is clipped on the right.
    int x = std::max(0, (size.width() - width) / 2);
    // With the 32-pixel height the text stands on y 24.
    const int baseline = size.height() - 8;
    for (const Piece& piece : pieces) {
        const QFont& f = piece.bigFont ? big : small;
        p.setFont(f);
        p.setPen(piece.colour);
        p.drawText(x, baseline, piece.text);
        // Advancing by each piece's own advance keeps the drawn row exactly as wide as the one
        // measured for centring.
        x += QFontMetrics(f).horizontalAdvance(piece.text);
    }
    return pm;
}

// Writes name.png into dir; a failure is reported on stderr rather than ending the run, so main
// still tries every image.
bool save(const QPixmap& pm, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (pm.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // QApplication comes before the usage check because pixmaps and fonts need an application
    // object.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_artwork <directory>\n");
        return 2;
    }
    // paintLogo takes its face from QApplication::font(), so this must be set before any logo is
    // painted.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = save(paintLogo(QSize(234, 60), QStringLiteral("洛岑网络工具箱"),
                             QStringLiteral("站长 · SEO 工具集"), QColor(0x1f, 0x6f, 0xc5),
                             QColor(0x0b, 0x3d, 0x7a)),
                   dir, QStringLiteral("product"));
    // Each save comes before '&& ok' so that an earlier failure cannot short-circuit the saves
    // after it; ok ends false if any save failed.
    ok = save(paintLogo(
                  QSize(468, 60), QStringLiteral("收录 · 反链 · 排名 · PR 一目了然"),
                  QStringLiteral(
                      "七大搜索引擎收录与反向链接、关键词排名、友情链接检查、页面分析、编码转换"),
                  QColor(0x2e, 0x8b, 0x57), QColor(0x12, 0x5a, 0x3c)),
              dir, QStringLiteral("home")) &&
         ok;
    for (int i = 0; i < 4; ++i)
        ok = save(rankLogo(QSize(RankLogoWidth, RankLogoHeight), i), dir,
                  QStringLiteral("rank%1").arg(i)) &&
             ok;
    // Returns 1 when any image could not be written, and 2 for wrong usage.
    return ok ? 0 : 1;
}
