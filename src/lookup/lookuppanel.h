#pragma once

#include <QFrame>

class MainWindow;

// The phone/IP location tab (container Frame1(2)).
class LookupPanel : public QFrame {
    Q_OBJECT
public:
    explicit LookupPanel(MainWindow* main, QWidget* parent = nullptr);

private:
    MainWindow* m_main;
};
