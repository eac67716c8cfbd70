#pragma once

#include <QStringList>

class QTextStream;

// The command line: site queries, history export and keyword ranks without a
// window, for scheduled checks. Same core and the same config.ini as the
// window.
namespace cli {

enum ExitCode {
    ExitOk = 0, // every request answered
    ExitBadArguments = 1,
    ExitSomeFailed = 2,  // some request got no answer, or an engine blocked or was backed off
    ExitNotRecorded = 3, // the figures could not be written to config.ini
};

// True when the arguments ask for the command line instead of the window:
// past Qt's own window options (-style fusion, -platform ...), the first
// argument is a command or an option ("-h", "--format"). Anything else, or
// nothing, starts the window, which ignores such words as it always did.
bool wantsCommandLine(const QStringList& arguments);

// The arguments without the window options in front of the command (with
// their values), which the command line has no use for.
QStringList withoutWindowOptions(const QStringList& arguments);

// Runs the command the arguments name (arguments[0] is the program) and
// returns the exit code. Needs a QCoreApplication; paths:: must be set up.
// Results go to out, usage and errors to err.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace cli
