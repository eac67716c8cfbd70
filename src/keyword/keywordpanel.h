#pragma once

#include <QFrame>

class MainWindow;

// The keyword-ranking tab (container framKeywords).
class KeywordPanel : public QFrame {
    Q_OBJECT
public:
    explicit KeywordPanel(MainWindow* main, QWidget* parent = nullptr);

private:
    MainWindow* m_main;
};
