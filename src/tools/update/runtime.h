#pragma once

#include <QString>
#include <QStringList>

namespace update {

// The runtime redistributable the PageRank component once needed, by
// platform: 0 is the 32-bit package, 1 the 64-bit one.
struct RuntimePackage {
    int bit;
    QString path;     // on the vendor's download server
    QString fileName; // in the temporary directory
    QString folder;   // unpacked into this folder of the temporary directory
};

RuntimePackage runtimePackage(int bit);
// "http://" + the download server + the package's path.
QString runtimeAddress(int bit);
// Its signature file, published beside it (as the program's beside the program).
QString runtimeSignatureAddress(int bit);

// Whether the running system is a 64-bit one, from the architecture the
// system reports ("x86_64", "arm64" ...): what the program was built for
// does not matter.
bool isNative64Bit(const QString& systemArchitecture);
bool systemIs64Bit();

// One command of the installation: a program with its arguments.
struct Command {
    QString program;
    QStringList arguments;
};

// Unpacks the package in tempDir (ending with "/") into its folder.
Command unpackCommand(int bit, const QString& tempDir);
// Runs the unpacked installer silently.
Command installCommand(int bit, const QString& tempDir);
// The program started again once the runtime is installed: the address box's
// text comes along as "query|" + address.
Command restartCommand(const QString& ownExecutable, const QString& address);

} // namespace update
