/*
 * Shows the dialogs::Backend calls as Qt dialogs. Construction installs the object as the backend
 * and keeps the one installed before, and destruction puts that one back, so nested instances
 * restore correctly only when destroyed in reverse order. show() builds a modal message box from a
 * Message: it finds the owner window, maps icon and buttons, runs an optional timer that closes
 * the box, and maps the button pressed to an Answer. input() and saveFileName() pass straight to
 * the standard Qt dialogs.
 */
#include "ui/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

// The window a box belongs to: the one of the widget it names, else the
// active window.
QWidget* ownerOf(QWidget* parent) {
    // With no widget and no active window this is null and the box is a top-level window.
    return parent ? parent->window() : QApplication::activeWindow();
}

// The widget a message names: its parent, else the nearest widget among its
// owner and the owner's parent objects.
QWidget* parentOf(const dialogs::Message& m) {
    if (m.parent) return m.parent;
    // An owner that is not a widget itself leads to its nearest widget ancestor; with no widget on
    // the chain there is none.
    for (QObject* o = m.owner; o; o = o->parent())
        if (o->isWidgetType()) return static_cast<QWidget*>(o);
    return nullptr;
}

} // namespace

QtDialogs::QtDialogs() : m_previous(dialogs::backend()) {
    dialogs::setBackend(this);
}

QtDialogs::~QtDialogs() {
    dialogs::setBackend(m_previous);
}

dialogs::Answer QtDialogs::show(const dialogs::Message& m) {
    QWidget* parent = parentOf(m);
    // A box that is neither application-modal nor tied to a widget gets no owner; an
    // application-modal one without a widget goes to the active window.
    QMessageBox box(m.applicationModal || parent ? ownerOf(parent) : nullptr);
    // An empty caption takes the application title, except on an Information box, which keeps its
    // empty title.
    box.setWindowTitle(m.caption.isEmpty() && m.icon != dialogs::Icon::Information
                           ? dialogs::applicationTitle()
                           : m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case dialogs::Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case dialogs::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case dialogs::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case dialogs::Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case dialogs::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (m.buttons) {
    case dialogs::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case dialogs::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case dialogs::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    bool timedOut = false;
    if (m.timeoutMs > 0) {
        // The box is the timer's context, so its call is dropped once the box is destroyed at the
        // end of show() and the captured references are never used after that; the flag tells a
        // time-out apart from a button.
        QTimer::singleShot(m.timeoutMs, &box, [&box, &timedOut] {
            timedOut = true;
            box.done(0);
        });
    }
    const int r = box.exec();
    if (timedOut) return dialogs::Answer::TimedOut;
    switch (r) {
    case QMessageBox::Yes:
        return dialogs::Answer::Yes;
    case QMessageBox::No:
        return dialogs::Answer::No;
    case QMessageBox::Cancel:
        return dialogs::Answer::Cancel;
    // Ok, and any other result of exec(), counts as Ok.
    default:
        return dialogs::Answer::Ok;
    }
}

bool QtDialogs::input(const dialogs::Input& in, QString* text) {
    bool ok = false;
    const QString t = QInputDialog::getText(ownerOf(in.parent), in.title, in.prompt,
                                            QLineEdit::Normal, in.defaultText, &ok);
    // On cancel, or with a null text, the caller's string is left as it was.
    if (ok && text) *text = t;
    return ok;
}

QString QtDialogs::saveFileName(const dialogs::SaveFile& request) {
    return QFileDialog::getSaveFileName(ownerOf(request.parent), request.caption, request.suggested,
                                        request.filter);
}
