#pragma once

#include <QFrame>
#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;

// The conversion tab: download links, ASCII/characters, URL encoding, MD5 and
// HTML/JavaScript, top to bottom. Text boxes on the left, buttons, options and
// help on the right of each group.
class ToolsPanel : public QFrame {
    Q_OBJECT
public:
    explicit ToolsPanel(QWidget* parent = nullptr);

private:
    QGroupBox* buildLinkGroup();
    QGroupBox* buildAsciiGroup();
    QGroupBox* buildUrlGroup();
    QGroupBox* buildMd5Group();
    QGroupBox* buildHtmlGroup();

    void onConvertLinksClicked();
    void onConvertAsciiClicked();
    void onEncodeUrlClicked();
    void onDecodeUrlClicked();
    void onConvertHtmlClicked();
    void refreshMd5();

    // The plain address, then its thunder, flashget and qqdl links.
    std::array<QLineEdit*, 4> m_linkBoxes{};
    QMenu* m_clearLinksMenu = nullptr;

    QPlainTextEdit* m_asciiSource = nullptr;
    QPlainTextEdit* m_asciiResult = nullptr;
    QCheckBox* m_copyAsciiResult = nullptr;
    QMenu* m_clearAsciiMenu = nullptr;

    QLineEdit* m_urlSource = nullptr;
    QLineEdit* m_urlResult = nullptr;
    QRadioButton* m_urlGbk = nullptr;
    QRadioButton* m_urlUtf8 = nullptr;

    QLineEdit* m_md5Source = nullptr;
    QLineEdit* m_md5Result = nullptr;
    QRadioButton* m_md5Lower = nullptr;
    QRadioButton* m_md5Upper = nullptr;
    QRadioButton* m_md5Short = nullptr;
    QRadioButton* m_md5Full = nullptr;

    QPlainTextEdit* m_htmlSource = nullptr;
    QPlainTextEdit* m_htmlResult = nullptr;
    QRadioButton* m_htmlToJs = nullptr;
    QMenu* m_clearHtmlMenu = nullptr;
};
