/*
 * Builds the addresses and command lines for fetching, unpacking and installing one of two runtime
 * packages, picked by bit, plus the command that restarts this program. Paths are joined by plain
 * concatenation, so tempDir must end with "/".
 */
#include "update/runtime.h"

#include "net/hosts.h"

#include <QSysInfo>

namespace update {

RuntimePackage runtimePackage(int bit) {
    // Only 1 selects the first package; any other value, negative included, gives the second.
    if (bit == 1)
        return {1,
                QStringLiteral("/download/a/3/f/a3f1bf98-18f3-4036-9b68-8e6de530ce0a/NetFx64.exe"),
                QStringLiteral("NetFx64.exe"), QStringLiteral("NetFx64")};
    return {0, QStringLiteral("/download/5/6/7/567758a3-759e-473e-bf8f-52154438565a/dotnetfx.exe"),
            QStringLiteral("dotnetfx.exe"), QStringLiteral("dotnetfx")};
}

QString runtimeAddress(int bit) {
    return hosts::base(hosts::Role::DotNetDownload) + runtimePackage(bit).path;
}

QString runtimeSignatureAddress(int bit) {
    // The signature lies beside the package under the same address with ".sig" appended.
    return runtimeAddress(bit) + QStringLiteral(".sig");
}

bool isNative64Bit(const QString& systemArchitecture) {
    // Any name containing "64", such as "x86_64" or "arm64", counts as 64-bit.
    return systemArchitecture.contains(QLatin1String("64"));
}

bool systemIs64Bit() {
    return isNative64Bit(QSysInfo::currentCpuArchitecture());
}

Command unpackCommand(int bit, const QString& tempDir) {
    const RuntimePackage p = runtimePackage(bit);
    // With tempDir "/tmp/x/" and bit 1: program "/tmp/x/NetFx64.exe", arguments "/c" and
    // "/t:/tmp/x/NetFx64".
    return {tempDir + p.fileName,
            {QStringLiteral("/c"), QStringLiteral("/t:") + tempDir + p.folder}};
}

Command installCommand(int bit, const QString& tempDir) {
    const RuntimePackage p = runtimePackage(bit);
    // install.exe lies in the folder the unpack step fills, so unpackCommand must run first.
    return {tempDir + p.folder + QStringLiteral("/install.exe"), {QStringLiteral("/q")}};
}

Command restartCommand(const QString& ownExecutable, const QString& address) {
    // The address travels inside a single argument after "query|", never split by a shell.
    return {ownExecutable, {QStringLiteral("query|") + address}};
}

} // namespace update
