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
struct TransferResult;
} // namespace net
namespace update {
class ProcessRunner;
}

// "下载.NET Framework 2.0" (frmDown): downloads the runtime package for the
// system's platform on site slot 17 into a directory of its own under the
// temporary directory, checks its length and its signature file (the same
// form and release key as the self-update's, fetched beside the package),
// then unpacks and installs it and starts the program again. Nothing is run
// without a valid signature: a missing or bad one, or a build without a
// release key, ends in the failure text of the installation. On this
// platform the package is never made executable either, so the unpack step
// cannot start and the window reports the failure instead of restarting.
class RuntimeDownloadWindow : public QDialog {
    Q_OBJECT
public:
    // is64Bit: whether the running system is a 64-bit one (preselects the package).
    RuntimeDownloadWindow(ToolHost* host, bool is64Bit, QWidget* parent = nullptr);
    ~RuntimeDownloadWindow() override;

    // "开始下载": removes leftover packages and starts the download; also the retry.
    void downDotNet();
    // Unpacks and installs the downloaded package, then restarts the program;
    // a package whose signature has not verified is never run ("安装失败").
    void installDotNet();
    // "打开下载页": the package's address to the clipboard and the browser.
    void openDownloadPage();

    // 0 for the 32-bit package, 1 for the 64-bit one.
    int dotnetBit() const { return m_dotnetBit; }
    bool canceled() const { return m_canceled; }

    // How programs are started (tests record it), which one restarts, and the
    // key the package must be signed with.
    void setRunner(update::ProcessRunner* runner) { m_runner = runner; }
    void setOwnExecutable(const QString& path) { m_ownExecutable = path; }
    void setPublicKey(const QByteArray& key) { m_publicKey = key; }

    // Where the running download is written; empty before a download.
    QString packageFile() const;

    // "取消", Esc and the close button all end up here.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTransferFinished(const net::TransferResult& result);
    void downloadStep(const net::TransferResult& result);
    void signatureStep(const net::TransferResult& result);
    // "已完成：n%" after so many pieces of the package.
    void showProgress(qint64 pieces, qint64 length);
    void reportFailure();
    void discardDownload();
    net::TransferSlot* downloadSlot() const;

    ToolHost* m_host;
    QPointer<net::SlotGroup> m_slots;
    update::ProcessRunner* m_runner;
    QString m_ownExecutable;
    QByteArray m_publicKey;
    int m_dotnetBit = 0;
    bool m_canceled = false;
    // The package's own directory, and whether its signature file was fetched
    // (the slot is on it) and verified the package there.
    QString m_downloadDir;
    bool m_fetchingSignature = false;
    bool m_verified = false;
    bool m_installing = false;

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
