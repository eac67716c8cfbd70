#pragma once

#include <QString>

// The entry point of one of the program's own libraries, loaded on first use:
// from the process when it is linked in already (tests), else from beside the
// executable (a build directory) or from the program's library directory of
// an installed copy. Null, with error set to what each try said, when none has
// it. The library stays loaded.
void* programLibraryEntry(const QString& fileName, const char* symbol, QString* error);
