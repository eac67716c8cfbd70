#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

// Layout units and names shared by every window and panel.
namespace layout {

// The layouts are drawn in twips, 15 to a pixel at the program's 96 dpi.
constexpr int TwipsPerPixel = 15;
constexpr int px(int twips) {
    return twips / TwipsPerPixel;
}
inline QRect pxRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

// The object name of member i of a control array: "name(i)".
inline QString indexedName(const QString& stem, int i) {
    return stem + u'(' + QString::number(i) + u')';
}
inline QString indexedName(const char* stem, int i) {
    return indexedName(QString::fromLatin1(stem), i);
}

// The program's fonts: a CJK face for everything, the faces the layouts name
// ("宋体", "Tahoma") mapped to installed ones.
void setUpFonts();

// f in bold, drawn by emboldening its regular face. The classic interface
// font has no bold face and was always emboldened so; here it also spares
// loading a second CJK face of several megabytes for a few bold captions.
QFont bold(QFont f);

// A picture of the program's own (resources/artwork/<name>.png), as the build
// packs it into the resources: plain pixels, copied instead of decoded. A
// null pixmap for a name it does not hold.
QPixmap artwork(const QString& name);

} // namespace layout
