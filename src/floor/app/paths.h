#pragma once

#include <QString>

// Process-wide paths, worked out once at start.
namespace paths {

// Sets every path from the program's directory (the directory of the executable
// in the program; a temporary directory in tests). Creates tempDir. The data
// directory is the program's directory.
void init(const QString& programDir);

// True when programDir is where an installed copy lives: under /usr or /opt
// (after resolving links). A copy anywhere else, its build directory for
// one, is run in place.
bool isInstalledLocation(const QString& programDir);

// init() for the running program: an installed copy cannot write beside its
// executable and is shared by every user, so it keeps config.ini and its
// released files in the user's data directory (QStandardPaths::AppDataLocation,
// created when missing); a copy run in place keeps them beside the executable.
void initForProgram(const QString& programDir);

// The directory of the executable, without a trailing "/".
QString programDir();
// A private per-user temporary directory (mode 0700), ending with "/".
QString tempDir();
// The program's own stand-in for the system directory, ending with "/".
QString systemDir();
// Where config.ini and the released files live, without a trailing "/".
QString dataDir();
// dataDir() + "/config.ini".
QString configPath();

} // namespace paths
