#pragma once

#include "net/proxy.h"

#include <QGroupBox>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;

// The "代理" page of the settings window: no proxy, the system's (the
// default), or the proxies given here, used in turn, with a user name and a
// password. The setting goes to config.ini's [proxy] section, the password to
// the desktop's secret store only, read when the page is first shown; where
// the store cannot keep it, the page says so and the password counts for this
// run only.
class ProxyPage : public QGroupBox {
    Q_OBJECT
public:
    explicit ProxyPage(QWidget* parent = nullptr);

    // The setting as the controls show it.
    net::ProxySettings settings() const;
    // Writes the setting and the password; the next request takes them.
    void save();
    // The type, host and port fields added to the list (when they name a
    // server that is not in it yet); false when they name none.
    bool addTyped();

    QLabel* statusLabel() const { return m_status; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void updateEnabled();
    void setStatus(const QString& text);

    QRadioButton* m_none = nullptr;
    QRadioButton* m_system = nullptr;
    QRadioButton* m_given = nullptr;
    QButtonGroup* m_modes = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QPushButton* m_addButton = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_removeButton = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_status = nullptr;
    bool m_passwordAsked = false;
    bool m_passwordEdited = false;
};
