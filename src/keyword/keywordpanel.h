/*
 * Declares the keyword tab: a frame panel that keeps its host and has no contents.
 */
#pragma once

#include "ui/toolhost.h"

#include <QFrame>

// The keyword-ranking tab (container framKeywords).
class KeywordPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit KeywordPanel(ToolHost* host, QWidget* parent = nullptr);

private:
    ToolHost* m_host;
};
