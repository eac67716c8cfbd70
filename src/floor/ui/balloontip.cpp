/*
 * Shows a framed tooltip with a bold title and a text line under a chosen control, in place of
 * Qt's plain tooltip. create() builds the frame as a tool-tip window that is a child of the parent
 * control, and installs this object as that control's event filter. eventFilter() then shows the
 * balloon on the control's ToolTip event and hides it on leave, hide or a mouse press. The setters
 * only store title and text until a balloon exists; after that they also update its labels.
 */
#include "ui/balloontip.h"

#include "ui/layout.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

BalloonTip::BalloonTip(QObject* parent) : QObject(parent) {}

BalloonTip::~BalloonTip() {
    destroyBalloon();
}

void BalloonTip::setToolTipTitle(const QString& title) {
    m_title = title;
    refreshBalloon();
}

void BalloonTip::setToolTipText(const QString& text) {
    m_text = text;
    refreshBalloon();
}

void BalloonTip::refreshBalloon() {
    // Before create() there are no labels, so title and text are only kept; adjustSize refits the
    // frame to changed text.
    if (!m_balloon) return;
    m_titleLabel->setText(m_title);
    m_textLabel->setText(m_text);
    m_balloon->adjustSize();
}

void BalloonTip::destroyBalloon() {
    // The filter comes off the old control before its balloon goes, so that control's events no
    // longer reach this object after a later create() elsewhere.
    if (m_attached) m_attached->removeEventFilter(this);
    m_attached = nullptr;
    // The QPointer is null when the frame was already deleted along with its control, and deleting
    // null does nothing.
    delete m_balloon.data();
    m_balloon = nullptr;
    m_titleLabel = nullptr;
    m_textLabel = nullptr;
}

int BalloonTip::create() {
    destroyBalloon();
    // Returns 0 whether or not a balloon was made; without a parent control there is none, and
    // showBalloon does nothing.
    if (!m_parentControl) return 0;
    m_attached = m_parentControl;
    m_balloon = new QFrame(m_attached, Qt::ToolTip | Qt::FramelessWindowHint);
    m_balloon->setObjectName(QStringLiteral("balloon"));
    m_balloon->setFrameShape(QFrame::Box);
    m_balloon->setStyleSheet(QStringLiteral(
        "QFrame#balloon { background: #ffffe1; border: 1px solid #767676; border-radius: 6px; }"
        "QLabel { background: transparent; color: #000000; }"));
    auto* layout = new QVBoxLayout(m_balloon);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    m_titleLabel = new QLabel(m_balloon);
    m_titleLabel->setObjectName(QStringLiteral("balloonTitle"));
    m_titleLabel->setFont(layout::bold(m_titleLabel->font()));
    m_textLabel = new QLabel(m_balloon);
    m_textLabel->setObjectName(QStringLiteral("balloonText"));
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_textLabel);
    refreshBalloon();
    m_attached->installEventFilter(this);
    m_attached->setAttribute(Qt::WA_Hover);
    return 0;
}

void BalloonTip::showBalloon() {
    if (!m_balloon || !m_attached) return;
    refreshBalloon();
    const QPoint below =
        m_attached->mapToGlobal(QPoint(m_attached->width() / 2, m_attached->height()));
    // The balloon's corner sits 12 px left of the control's bottom middle and 2 px below it: a
    // 100×20 control at global (200, 300) puts it at (238, 322).
    m_balloon->move(below + QPoint(-12, 2));
    m_balloon->show();
}

void BalloonTip::hideBalloon() {
    if (m_balloon) m_balloon->hide();
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_attached) {
        switch (event->type()) {
        case QEvent::ToolTip:
            showBalloon();
            return true; // the balloon replaces the plain tooltip
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
            // These hide the balloon but are not consumed, so the control still receives them.
            hideBalloon();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

int shellMajorVersion() {
    // A fixed value, so autoCompleteAvailable() always returns true.
    return 6;
}

bool autoCompleteAvailable() {
    return shellMajorVersion() >= 5;
}
