#include "keyword/keywordpanel.h"

KeywordPanel::KeywordPanel(MainWindow* main, QWidget* parent) : QFrame(parent), m_main(main) {
    setObjectName(QStringLiteral("framKeywords"));
    setFrameShape(QFrame::NoFrame);
}
