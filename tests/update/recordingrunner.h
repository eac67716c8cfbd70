#pragma once

#include "update/process.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Records what the code under test starts and never ends the test program.
// Programs it is asked to run are run for real, unless a stand-in is given
// for them.
class RecordingRunner : public update::ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    QList<Call> started; // startDetached
    QList<Call> ran;     // run
    int quits = 0;
    bool startSucceeds = true;
    // Program asked for -> program run instead; a key matches the whole path
    // or its last components ("dotnetfx/install.exe").
    QHash<QString, QString> standIns;

    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.append({program, arguments});
        return startSucceeds;
    }
    int run(const QString& program, const QStringList& arguments) override {
        ran.append({program, arguments});
        QString runInstead = program;
        for (auto it = standIns.cbegin(); it != standIns.cend(); ++it)
            if (program == it.key() || program.endsWith(QLatin1Char('/') + it.key()))
                runInstead = it.value();
        return ProcessRunner::run(runInstead, arguments);
    }
    void quitApplication() override { ++quits; }
};
