#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QStringList>

// Records every box the code under test shows and answers from a script.
// Installed for its lifetime; the previous backend comes back afterwards.
class FakeDialogs : public dialogs::Backend {
public:
    FakeDialogs();
    ~FakeDialogs() override;

    dialogs::Answer show(const dialogs::Message& message) override;
    bool input(const dialogs::Input& input, QString* text) override;
    QString saveFileName(const dialogs::SaveFile& request) override;

    // Answers handed out in order; when the list is empty, Ok / Yes is used for
    // show(), a cancelled input box for input() and a cancelled file box for
    // saveFileName().
    QList<dialogs::Answer> answers;
    QStringList inputAnswers; // a null QString() entry means "cancelled"
    QStringList fileAnswers;  // an empty entry means "cancelled"

    QList<dialogs::Message> shown;
    QList<dialogs::Input> asked;
    QList<dialogs::SaveFile> filesAsked;

    QStringList texts() const;

private:
    dialogs::Backend* m_previous;
};
