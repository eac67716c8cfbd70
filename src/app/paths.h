#pragma once

#include <QString>

// Process-wide paths, worked out once at start.
namespace paths {

// Sets every path from the program's directory (the directory of the executable
// in the program; a temporary directory in tests). Creates tempDir.
void init(const QString& programDir);

// The directory of the executable, without a trailing "/".
QString programDir();
// A private per-user temporary directory (mode 0700), ending with "/".
QString tempDir();
// The program's own stand-in for the system directory, ending with "/".
QString systemDir();
// programDir() + "/config.ini".
QString configPath();

} // namespace paths
