#include "lookup/lookuppanel.h"

LookupPanel::LookupPanel(MainWindow* main, QWidget* parent) : QFrame(parent), m_main(main) {
    setObjectName(QStringLiteral("Frame1(2)"));
    setFrameShape(QFrame::NoFrame);
}
