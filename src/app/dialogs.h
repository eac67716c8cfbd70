#pragma once

#include <QString>
#include <functional>

// The one seam through which logic and panels ask the user something or tell
// them something. The program installs a backend that shows real dialogs; a
// test installs one that records what was asked and gives scripted answers.
namespace dialogs {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Cancel, Yes, No, TimedOut };

struct Message {
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int timeoutMs = 0; // closes by itself after this long; 0 = stays
    bool applicationModal = true;
};

struct Input {
    QString prompt;
    QString title;
    QString defaultText;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Answer show(const Message& message) = 0;
    // Returns false when the user cancelled.
    virtual bool input(const Input& input, QString* text) = 0;
};

// The installed backend; without one, message() answers Ok and input() cancels.
void setBackend(Backend* backend);
Backend* backend();

Answer show(const Message& message);
// A box with OK and no icon; caption empty means the application title.
void message(const QString& text, const QString& caption = QString(), int timeoutMs = 0,
             Icon icon = Icon::None);
bool question(const QString& text, const QString& caption = QString());
bool input(const QString& prompt, const QString& title, const QString& defaultText, QString* text);

// The caption used when a box names none.
QString applicationTitle();

} // namespace dialogs
