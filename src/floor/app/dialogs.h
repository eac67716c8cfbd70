#pragma once

#include <QString>

class QObject;
class QWidget;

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
    // The widget whose window the box belongs to; null: the active window.
    QWidget* parent = nullptr;
    // For logic that holds no widget: the box belongs to the window of the
    // nearest widget among owner and its parent objects. parent comes first.
    QObject* owner = nullptr;
};

struct Input {
    QString prompt;
    QString title;
    QString defaultText;
    QWidget* parent = nullptr;
};

// A file to write, chosen by the user.
struct SaveFile {
    QString caption;
    QString suggested; // the path offered first
    QString filter;    // e.g. "CSV (*.csv)"
    QWidget* parent = nullptr;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Answer show(const Message& message) = 0;
    // Returns false when the user cancelled.
    virtual bool input(const Input& input, QString* text) = 0;
    // The path chosen; empty when the user cancelled (as a backend that
    // cannot ask does).
    virtual QString saveFileName(const SaveFile&) { return QString(); }
};

// The installed backend; without one, message() answers Ok and input() and
// saveFileName() cancel.
void setBackend(Backend* backend);
Backend* backend();

Answer show(const Message& message);
// A box with OK and no icon; caption empty means the application title.
void message(const QString& text, const QString& caption = QString(), int timeoutMs = 0,
             Icon icon = Icon::None, QWidget* parent = nullptr);
bool question(const QString& text, const QString& caption = QString(), QWidget* parent = nullptr);
bool input(const QString& prompt, const QString& title, const QString& defaultText, QString* text,
           QWidget* parent = nullptr);
QString saveFileName(const SaveFile& request);

// The caption used when a box names none.
QString applicationTitle();

} // namespace dialogs
