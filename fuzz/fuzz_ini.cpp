// The INI store on an arbitrary settings file: every read returns, and a
// value written is read back as written while the rest of the file stays
// readable.
#include "app/dialogs.h"
#include "app/ini.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// A failed write would open a notice; there is nobody to close it.
class NoDialogs : public dialogs::Backend {
public:
    dialogs::Answer show(const dialogs::Message&) override { return dialogs::Answer::Ok; }
    bool input(const dialogs::Input&, QString*) override { return false; }
};

QString workPath() {
    // In memory where the system offers it: every run writes the file twice.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/fuzz_ini-XXXXXX"));
    static NoDialogs noDialogs;
    dialogs::setBackend(&noDialogs);
    return dir.filePath(QStringLiteral("config.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = workPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // Names taken from the file itself, so that the sections and keys it
    // holds are found, plus fixed ones.
    const QString text = gbk::decode(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(qMin<size_t>(size, 64))));
    const QString fromFile = text.section(QLatin1Char('['), 1, 1).section(QLatin1Char(']'), 0, 0);
    const QStringList sections = {QStringLiteral("common"), fromFile};
    const QStringList keys = {QStringLiteral("urls"),
                              text.section(QLatin1Char('='), 0, 0).trimmed()};
    for (const QString& s : sections)
        for (const QString& k : keys)
            (void)readIni(s, k, path);

    const QString value = QStringLiteral("站长 工具=1");
    writeIni(QStringLiteral("fuzz"), QStringLiteral("k"), value, path);
    if (readIni(QStringLiteral("fuzz"), QStringLiteral("k"), path) != value) std::abort();
    writeIni(QStringLiteral("fuzz"), QString(), QString(), path);
    if (!readIni(QStringLiteral("fuzz"), QStringLiteral("k"), path).isEmpty()) std::abort();
    return 0;
}
