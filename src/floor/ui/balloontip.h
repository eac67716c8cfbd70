#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

// A balloon tooltip with a title. One object shows at most one balloon: each
// create() drops the previous balloon and attaches a new one to the parent
// control, which shows itself while the mouse rests over that control.
class BalloonTip : public QObject {
    Q_OBJECT
public:
    explicit BalloonTip(QObject* parent = nullptr);
    ~BalloonTip() override;

    void setParentControl(QWidget* control) { m_parentControl = control; }
    void setToolTipTitle(const QString& title);
    QString toolTipTitle() const { return m_title; }
    void setToolTipText(const QString& text);
    QString toolTipText() const { return m_text; }

    int create();

    // The control the current balloon covers (null before the first Create).
    QWidget* attachedControl() const { return m_attached; }
    // The balloon window; visible while it is shown.
    QFrame* balloon() const { return m_balloon.data(); }
    void showBalloon();
    void hideBalloon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void destroyBalloon();
    void refreshBalloon();

    QPointer<QWidget> m_parentControl;
    QPointer<QWidget> m_attached;
    QString m_title;
    QString m_text;
    // The balloon is a child of the control it covers and may go with it.
    QPointer<QFrame> m_balloon;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_textLabel;
};

// Whether the address boxes may switch on auto-completion. Completion is part
// of the toolkit here, so it is always available.
int shellMajorVersion();
bool autoCompleteAvailable();
