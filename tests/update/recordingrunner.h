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
    QHash<QString, QString> standIns; // program asked for -> program run instead

    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.append({program, arguments});
        return startSucceeds;
    }
    int run(const QString& program, const QStringList& arguments) override {
        ran.append({program, arguments});
        return ProcessRunner::run(standIns.value(program, program), arguments);
    }
    void quitApplication() override { ++quits; }
};
