/*
 * Holds program-wide look helpers: font substitutions and the application font, artwork read from
 * the resources, and a bold copy of a font.
 */
#include "ui/layout.h"

#include <QApplication>
#include <QFont>
#include <QImageReader>

namespace layout {

void setUpFonts() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN"),
                                                        QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    // Applied to the whole application, so widgets created afterwards inherit this 9-point face
    // unless they set their own.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
}

QPixmap artwork(const QString& name) {
    QImageReader reader(QStringLiteral(":/artwork/%1.png").arg(name), "png");
    // With detection off, the resource is decoded only as PNG; a missing or unreadable file yields
    // a null pixmap.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// Takes the font by value, so the caller's font is left unchanged.
QFont bold(QFont f) {
    f.setStyleName(QStringLiteral("Regular"));
    f.setBold(true);
    return f;
}

} // namespace layout
