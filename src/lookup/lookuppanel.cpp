/*
 * Builds the lookup tab's empty, frameless container named Frame1(2).
 */
#include "lookup/lookuppanel.h"

LookupPanel::LookupPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("Frame1(2)"));
    setFrameShape(QFrame::NoFrame);
}
