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

    // Answers handed out in order; when the list is empty, Ok / Yes is used for
    // show() and a cancelled input box for input().
    QList<dialogs::Answer> answers;
    QStringList inputAnswers; // a null QString() entry means "cancelled"

    QList<dialogs::Message> shown;
    QList<dialogs::Input> asked;

    QStringList texts() const;

private:
    dialogs::Backend* m_previous;
};
