#pragma once

#include "update/runtimedownload.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TextProgressBar;
class ToolHost;
namespace update {
class ProcessRunner;
}

// "下载.NET Framework 2.0" (frmDown): the view of the runtime download
// (update::RuntimeDownload, on the host's site slot 17). It picks the package
// for the system's platform, starts the download and shows what it does: the
// share of the package that came, unpacking, installing, "安装完成", or
// "安装失败" when the package cannot be checked (no signature, a bad one, a
// build without a release key) or its installation fails. A package of the
// wrong length asks whether to download it again. On this platform the
// package is never made executable, so the unpack step cannot start and the
// window reports the failure instead of restarting.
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
    int dotnetBit() const { return m_download->bit(); }
    bool canceled() const { return m_canceled; }

    // How programs are started (tests record it), which one restarts, and the
    // key the package must be signed with.
    void setRunner(update::ProcessRunner* runner) { m_download->setRunner(runner); }
    void setOwnExecutable(const QString& path) { m_download->setOwnExecutable(path); }
    void setPublicKey(const QByteArray& key) { m_download->setPublicKey(key); }

    // Where the running download is written; empty before a download.
    QString packageFile() const { return m_download->packageFile(); }
    // The download it shows.
    update::RuntimeDownload* download() const { return m_download; }

    // "取消", Esc and the close button all end up here.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPhase(update::RuntimeDownload::Phase phase);
    void onFailed(update::RuntimeDownload::Failure kind);
    // "已完成：n%" after so many pieces of the package.
    void showProgress(qint64 pieces, qint64 length);

    update::RuntimeDownload* m_download;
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
