#pragma once

#include <QFrame>

class MainWindow;
class QPlainTextEdit;

// The page-analysis tab (container Frame3); Text2 is its report box.
class AnalysisPanel : public QFrame {
    Q_OBJECT
public:
    explicit AnalysisPanel(MainWindow* main, QWidget* parent = nullptr);

    QPlainTextEdit* Text2() const { return m_text2; }

private:
    MainWindow* m_main;
    QPlainTextEdit* m_text2;
};
