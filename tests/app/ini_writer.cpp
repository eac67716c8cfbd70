// Test helper: writes keys into an INI file in a loop and prints each key
// once its write has returned, so the test knows what must be in the file.
// Usage: ini_writer <path> <key prefix> <count, 0 = until killed>
// Exit code 2 when any write showed the failure notice.
#include "app/dialogs.h"
#include "app/ini.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace {
class CountingBackend : public dialogs::Backend {
public:
    int shown = 0;
    dialogs::Answer show(const dialogs::Message&) override {
        ++shown;
        return dialogs::Answer::Ok;
    }
    bool input(const dialogs::Input&, QString*) override { return false; }
};
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 1;
    const QString path = args[1];
    const QString prefix = args[2];
    const int count = args[3].toInt();
    CountingBackend notices;
    dialogs::setBackend(&notices);

    // A value long enough that rewriting the file takes a moment, with
    // Chinese text so the double-byte path is exercised as well.
    const QString filler = QString(QStringLiteral("中文设置值")).repeated(40);
    for (int i = 0; count == 0 || i < count; ++i) {
        const QString key = prefix + QString::number(i);
        writeIni(QStringLiteral("keys"), key, filler + QString::number(i), path);
        std::printf("%s\n", key.toUtf8().constData());
        std::fflush(stdout);
    }
    return notices.shown ? 2 : 0;
}
