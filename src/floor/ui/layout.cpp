/*
 * Loads the program's fonts, turns packed pixel resources into pixmaps and makes bold fonts; the
 * three functions share no state.
 */
#include "ui/layout.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QResource>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace layout {

void setUpFonts() {
    // A request for a family the layouts name falls back through the listed installed families in
    // turn.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN"),
                                                        QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
}

QPixmap artwork(const QString& name) {
    // Plain pixels as the build packs them: width and height (32-bit little
    // endian), then R, G, B, A premultiplied, row by row.
    const QResource packed(QStringLiteral(":/artwork/%1.rgba").arg(name));
    const QByteArray bytes = packed.uncompressedData();
    // A missing resource gives empty data, which lands here as a null pixmap.
    if (bytes.size() < 8) return {};
    const quint32 width = qFromLittleEndian<quint32>(bytes.constData());
    const quint32 height = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The pixel data must match the header exactly: a 2×3 picture needs 2*3*4 = 24 bytes after the
    // 8-byte header, 32 in all; any other size is refused.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        qsizetype(width) * height * 4 != bytes.size() - 8)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    const qsizetype row = qsizetype(width) * 4;
    for (int y = 0; y < int(height); ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + 8 + y * row, size_t(row));
    return QPixmap::fromImage(std::move(image));
}

QFont bold(QFont f) {
    // With the style name fixed to Regular, the regular face is matched and setBold emboldens it.
    f.setStyleName(QStringLiteral("Regular"));
    f.setBold(true);
    return f;
}

} // namespace layout
