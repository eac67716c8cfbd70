/*
 * Routes every notice and question through one Backend held in a file-local pointer that
 * setBackend replaces without deleting the old one. Without a backend, show answers No for a
 * yes/no box and Ok otherwise, input returns false and saveFileName returns empty. message and
 * question only fill a Message and go through show.
 */
#include "app/dialogs.h"

namespace dialogs {

namespace {
Backend* g_backend = nullptr;
}

void setBackend(Backend* b) {
    g_backend = b;
}
Backend* backend() {
    return g_backend;
}

Answer show(const Message& m) {
    if (!g_backend) return m.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    return g_backend->show(m);
}

void message(const QString& text, const QString& caption, int timeoutMs, Icon icon,
             QWidget* parent) {
    Message m;
    m.parent = parent;
    m.text = text;
    m.caption = caption;
    m.timeoutMs = timeoutMs;
    m.icon = icon;
    show(m);
}

bool question(const QString& text, const QString& caption, QWidget* parent) {
    Message m;
    m.parent = parent;
    m.text = text;
    m.caption = caption;
    m.icon = Icon::Question;
    m.buttons = Buttons::YesNo;
    // True only for Yes: No, TimedOut or a missing backend all give false.
    return show(m) == Answer::Yes;
}

bool input(const QString& prompt, const QString& title, const QString& defaultText, QString* text,
           QWidget* parent) {
    if (!g_backend) return false;
    return g_backend->input(Input{prompt, title, defaultText, parent}, text);
}

QString saveFileName(const SaveFile& request) {
    return g_backend ? g_backend->saveFileName(request) : QString();
}

QString applicationTitle() {
    return QStringLiteral("洛岑网络工具箱");
}

} // namespace dialogs
