#pragma once

#include "ui/toolhost.h"

#include <QFrame>

// The phone/IP location tab (container Frame1(2)).
class LookupPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit LookupPanel(ToolHost* host, QWidget* parent = nullptr);

private:
    ToolHost* m_host;
};
