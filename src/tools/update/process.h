#pragma once

#include <QString>
#include <QStringList>

namespace update {

// Starting other programs and ending this one. Programs are always started
// directly with an argument list; no shell sees a path. Tests put in a
// subclass that records what would be started.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Starts program without waiting for it; false when it could not start.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
    // Runs program to its end while the event loop keeps running. Returns its
    // exit code, or -1 when it could not start or did not exit normally.
    virtual int run(const QString& program, const QStringList& arguments);
    // Ends this program.
    virtual void quitApplication();

    // The runner that really does it; lives as long as the program.
    static ProcessRunner* system();
};

} // namespace update
