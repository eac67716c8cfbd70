#include "start/skin.h"

#include "app/paths.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QStyle>

namespace {

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

QPalette skinPalette(const QString& data, QPalette palette, int* roles) {
    const QMetaEnum roleNames = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groupNames = QMetaEnum::fromType<QPalette::ColorGroup>();
    int set = 0;
    for (QStringView line : QStringView(data).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        QStringView name = line.left(eq).trimmed();
        const QColor colour = QColor::fromString(line.mid(eq + 1).trimmed());
        if (!colour.isValid()) continue;
        int group = QPalette::All;
        if (const qsizetype slash = name.indexOf(u'/'); slash > 0) {
            bool ok = false;
            group = groupNames.keyToValue(name.left(slash).toLatin1().constData(), &ok);
            if (!ok || group == QPalette::Current || group >= QPalette::NColorGroups) continue;
            name = name.mid(slash + 1);
        }
        bool ok = false;
        const int role = roleNames.keyToValue(name.toLatin1().constData(), &ok);
        if (!ok || role < 0 || role >= QPalette::NColorRoles) continue;
        if (group == QPalette::All)
            palette.setColor(QPalette::ColorRole(role), colour);
        else
            palette.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), colour);
        ++set;
    }
    if (roles) *roles = set;
    return palette;
}

void attachSkin(QApplication& app) {
    // Colours on a style rather than a style sheet: a style sheet restyles
    // every control through its rules, which took a sixth of the start-up.
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QPalette base = QApplication::style()->standardPalette();
    // The released file is the skin the user may have adjusted; when it is
    // missing or holds no colour the copy built into the program is used.
    int roles = 0;
    QPalette skinned =
        skinPalette(readText(paths::dataDir() + QStringLiteral("/skinh.she")), base, &roles);
    if (roles == 0) skinned = skinPalette(readText(QStringLiteral(":/embedded/107")), base);
    app.setPalette(skinned);
}
