/*
 * Stands in as the dialogs backend for as long as it lives, recording every message, input box and
 * save-file request and answering each from the test's queued lists.
 */
#include "fakedialogs.h"

// The backend in place is captured before this one replaces it, so the destructor can put it back;
// fakes nested in scope unwind in reverse order.
FakeDialogs::FakeDialogs() : m_previous(dialogs::backend()) {
    dialogs::setBackend(this);
}

FakeDialogs::~FakeDialogs() {
    dialogs::setBackend(m_previous);
}

dialogs::Answer FakeDialogs::show(const dialogs::Message& message) {
    shown.append(message);
    if (!answers.isEmpty()) return answers.takeFirst();
    // An unscripted box is accepted: Yes for a Yes/No box, Ok for any other.
    return message.buttons == dialogs::Buttons::YesNo ? dialogs::Answer::Yes : dialogs::Answer::Ok;
}

bool FakeDialogs::input(const dialogs::Input& in, QString* text) {
    asked.append(in);
    if (inputAnswers.isEmpty()) return false;
    const QString a = inputAnswers.takeFirst();
    // A null entry stands for a cancelled box; an empty but non-null string is returned as entered
    // text.
    if (a.isNull()) return false;
    if (text) *text = a;
    return true;
}

QString FakeDialogs::saveFileName(const dialogs::SaveFile& request) {
    filesAsked.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList FakeDialogs::texts() const {
    QStringList out;
    for (const auto& m : shown)
        out << m.text;
    return out;
}
