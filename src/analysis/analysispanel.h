#pragma once

#include "ui/toolhost.h"

#include <QFrame>

class QPlainTextEdit;

// The page-analysis tab (container Frame3); Text2 is its report box.
class AnalysisPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit AnalysisPanel(ToolHost* host, QWidget* parent = nullptr);

    QPlainTextEdit* Text2() const { return m_text2; }

private:
    ToolHost* m_host;
    QPlainTextEdit* m_text2;
};
