#include "ui/layout.h"

#include <QApplication>
#include <QFont>

namespace layout {

void setUpFonts() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN"),
                                                        QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
}

QFont bold(QFont f) {
    f.setStyleName(QStringLiteral("Regular"));
    f.setBold(true);
    return f;
}

} // namespace layout
