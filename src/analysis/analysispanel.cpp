/*
 * Builds the page-analysis container: a borderless frame named Frame3 whose layout holds only a
 * read-only Text2 editor, filling it edge to edge.
 */
#include "analysis/analysispanel.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

AnalysisPanel::AnalysisPanel(ToolHost* host, QWidget* parent)
    : QFrame(parent), m_host(host), m_text2(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("Frame3"));
    setFrameShape(QFrame::NoFrame);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text2);
}
