#pragma once

// Ends the process the moment a window has painted for the first time, so a
// start-up measured from outside runs from process start to the first paint.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(QWidget* window) : m_window(window) {
        qApp->installEventFilter(this);
        // A window that never paints fails the run.
        QTimer::singleShot(20000, [] { std::_Exit(2); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The update request of the top-level window paints every widget of it
        // and flushes the result.
        if (watched == m_window && event->type() == QEvent::UpdateRequest &&
            m_window->isVisible()) {
            qApp->removeEventFilter(this);
            watched->event(event);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    QWidget* m_window;
};
