#pragma once

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TextProgressBar;
class ToolHost;
namespace net {
class SlotGroup;
class TransferSlot;
} // namespace net
namespace update {
class ProcessRunner;
}

// "下载.NET Framework 2.0" (frmDown): downloads the runtime package for the
// system's platform on site slot 17 into the temporary directory, checks its
// length, then unpacks and installs it and starts the program again. On this
// platform the package is never made executable, so the unpack step cannot
// start and the window reports the failure instead of restarting.
class RuntimeDownloadWindow : public QDialog {
    Q_OBJECT
public:
    // is64Bit: whether the running system is a 64-bit one (preselects the package).
    RuntimeDownloadWindow(ToolHost* host, bool is64Bit, QWidget* parent = nullptr);
    ~RuntimeDownloadWindow() override;

    // "开始下载": removes leftover packages and starts the download; also the retry.
    void downDotNet();
    // Unpacks and installs the downloaded package, then restarts the program.
    void installDotNet();
    // "打开下载页": the package's address to the clipboard and the browser.
    void openDownloadPage();

    // 0 for the 32-bit package, 1 for the 64-bit one.
    int dotnetBit() const { return m_dotnetBit; }
    bool canceled() const { return m_canceled; }

    // How programs are started (tests record it) and which one restarts.
    void setRunner(update::ProcessRunner* runner) { m_runner = runner; }
    void setOwnExecutable(const QString& path) { m_ownExecutable = path; }

    // "取消", Esc and the close button all end up here.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSlotStateChanged(int index, int state);
    void downloadStep();
    QString packageFile() const;
    net::TransferSlot* downloadSlot() const;

    ToolHost* m_host;
    QPointer<net::SlotGroup> m_slots;
    update::ProcessRunner* m_runner;
    QString m_ownExecutable;
    int m_dotnetBit = 0;
    bool m_canceled = false;

    QGroupBox* m_noticeFrame;
    QLabel* m_notice;
    QGroupBox* m_systemFrame;
    QLabel* m_detectedLead;
    QLabel* m_detected;
    QLabel* m_detectedTail;
    QRadioButton* m_option32;
    QRadioButton* m_option64;
    TextProgressBar* m_progress;
    QLabel* m_pageLink;
    QPushButton* m_downButton;
    QPushButton* m_cancelButton;
};
