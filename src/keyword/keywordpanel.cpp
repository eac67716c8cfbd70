/*
 * Builds the keyword tab's empty, frameless container named framKeywords.
 */
#include "keyword/keywordpanel.h"

KeywordPanel::KeywordPanel(ToolHost* host, QWidget* parent) : QFrame(parent), m_host(host) {
    setObjectName(QStringLiteral("framKeywords"));
    setFrameShape(QFrame::NoFrame);
}
