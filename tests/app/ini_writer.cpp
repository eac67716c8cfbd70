// Test helper: writes keys into an INI file in a loop and prints each key
// once its write has succeeded, so the test knows what must be in the file.
// Usage: ini_writer <path> <key prefix> <count, 0 = until killed>
// Exit code 2 when any write failed.
#include "app/ini.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 1;
    const QString path = args[1];
    const QString prefix = args[2];
    const int count = args[3].toInt();
    IniFailureLog failures;

    // A value long enough that rewriting the file takes a moment, with
    // Chinese text so the double-byte path is exercised as well.
    const QString filler = QString(QStringLiteral("中文设置值")).repeated(40);
    for (int i = 0; count == 0 || i < count; ++i) {
        const QString key = prefix + QString::number(i);
        if (!writeIni(QStringLiteral("keys"), key, filler + QString::number(i), path)) continue;
        std::printf("%s\n", key.toUtf8().constData());
        std::fflush(stdout);
    }
    for (const QString& m : failures.messages())
        std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
    return failures.isEmpty() ? 0 : 2;
}
