#pragma once

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The conversion tab: download links, ASCII/characters, URL encoding, MD5 and
// HTML/JavaScript, top to bottom. Text boxes on the left, buttons, options and
// help on the right of each group.
class ToolsPanel : public QFrame {
    Q_OBJECT
public:
    explicit ToolsPanel(QWidget* parent = nullptr);

private:
    void cmdChn_Click();
    void cmdChnAscii_Click();
    void cmdEncryptUrl_Click();
    void cmdDecryptUrl_Click();
    void cmdChnHtml_Click();
    void refreshMd5();

    QLineEdit* txtSpecial[4] = {};
    QMenu* mnuclr = nullptr;

    QPlainTextEdit* txtAsciiSource = nullptr;
    QPlainTextEdit* txtAsciiResult = nullptr;
    QCheckBox* chkAscii = nullptr;
    QMenu* mnuclrAscii = nullptr;

    QLineEdit* txtUrlSource = nullptr;
    QLineEdit* txtDesUrl = nullptr;
    QRadioButton* OptGbk = nullptr;
    QRadioButton* OptUtf = nullptr;

    QLineEdit* txtMd5Source = nullptr;
    QLineEdit* txtMd5Des = nullptr;
    QRadioButton* OptLcase = nullptr;
    QRadioButton* OptUcase = nullptr;
    QRadioButton* Opt16bit = nullptr;
    QRadioButton* Opt32bit = nullptr;

    QPlainTextEdit* txtHtmlSource = nullptr;
    QPlainTextEdit* txtHtmlDes = nullptr;
    QRadioButton* optHtml[2] = {};
    QMenu* mnuHtmlClr = nullptr;
};
