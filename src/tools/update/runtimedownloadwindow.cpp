/*
 * A dialog that lets the user pick the 32- or 64-bit runtime package, then drives an
 * update::RuntimeDownload and mirrors its signals in a caption and progress bar. The download is
 * created as the dialog's child, so it lives and dies with the window; its progress, phaseChanged,
 * failed and done signals are the only way state flows back here. downDotNet locks the platform
 * choice and starts the download. onFailed either reopens the choice for a retry, asks whether to
 * download again, or just reports the failure. reject cancels the transfer before closing.
 */
#include "update/runtimedownloadwindow.h"

#include "app/browser.h"
#include "app/dialogs.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"
#include "ui/toolhost.h"
#include "update/download.h"
#include "update/runtime.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The progress bar is exactly this wide and the notice label 24 pixels narrower, so the wrapped
// notice sits inside its frame above a bar of the same width.
constexpr int ContentWidth = 430;
} // namespace

// m_download has this dialog as its parent, so deleting the window deletes the download, whose
// destructor cancels its transfer.
RuntimeDownloadWindow::RuntimeDownloadWindow(ToolHost* host, bool is64Bit, QWidget* parent)
    : QDialog(parent), m_download(new update::RuntimeDownload(host->siteSlots(), this)) {
    // The restarted program gets the address box's text as it is then.
    m_download->setAddressSource([host] { return host->addressText(); });
    setObjectName(QStringLiteral("frmDown"));
    setWindowTitle(QStringLiteral("下载.NET Framework 2.0"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Closing destroys the window, and with it the download; a caller holding a plain pointer to
    // it must not use it after close.
    setAttribute(Qt::WA_DeleteOnClose);

    m_noticeFrame = new QGroupBox(QStringLiteral("友情提示"), this);
    m_noticeFrame->setObjectName(QStringLiteral("Frame2"));
    m_notice = new QLabel(
        QStringLiteral("通过下载并安装.NET Framework "
                       "2.0或更高版本，可以解决无法查询Google "
                       "PR值的问题。现在将从微软官方下载，所以可以保证您计算机的安全。安装过程需"
                       "要花费几分钟的时间，请耐心等待。安装完成后，本软件自动重启。"),
        m_noticeFrame);
    m_notice->setObjectName(QStringLiteral("Label3"));
    m_notice->setWordWrap(true);
    // A fixed width gives the word-wrapped label a definite height to lay out at.
    m_notice->setFixedWidth(ContentWidth - 24);
    auto* noticeLayout = new QVBoxLayout(m_noticeFrame);
    noticeLayout->addWidget(m_notice);

    m_systemFrame = new QGroupBox(QStringLiteral("选择操作系统"), this);
    m_systemFrame->setObjectName(QStringLiteral("Frame1"));
    m_detectedLead = new QLabel(QStringLiteral("系统发现您的操作系统是"), m_systemFrame);
    m_detectedLead->setObjectName(QStringLiteral("Label2"));
    m_detected = new QLabel(m_systemFrame);
    m_detected->setObjectName(QStringLiteral("lblver"));
    m_detected->setFont(layout::bold(m_detected->font()));
    m_detectedTail =
        new QLabel(QStringLiteral("，如果您确定这是错误的，请自行选择："), m_systemFrame);
    m_detectedTail->setObjectName(QStringLiteral("Label1"));
    m_option32 = new QRadioButton(QStringLiteral("32位"), m_systemFrame);
    m_option32->setObjectName(QStringLiteral("Option1"));
    m_option64 = new QRadioButton(QStringLiteral("64位"), m_systemFrame);
    m_option64->setObjectName(QStringLiteral("Option2"));
    auto* lineLayout = new QHBoxLayout;
    lineLayout->setSpacing(0);
    lineLayout->addWidget(m_detectedLead);
    lineLayout->addWidget(m_detected);
    lineLayout->addWidget(m_detectedTail);
    lineLayout->addStretch();
    auto* optionLayout = new QHBoxLayout;
    optionLayout->addSpacing(20);
    optionLayout->addWidget(m_option32);
    optionLayout->addSpacing(40);
    optionLayout->addWidget(m_option64);
    optionLayout->addStretch();
    auto* systemLayout = new QVBoxLayout(m_systemFrame);
    systemLayout->addLayout(lineLayout);
    systemLayout->addLayout(optionLayout);

    m_progress = new TextProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Pb1"));
    m_progress->setFixedSize(ContentWidth, 22);

    m_pageLink = new QLabel(QStringLiteral("打开下载页"), this);
    m_pageLink->setObjectName(QStringLiteral("Label4"));
    QFont underlined = m_pageLink->font();
    underlined.setUnderline(true);
    m_pageLink->setFont(underlined);
    m_pageLink->setStyleSheet(QStringLiteral("color: #0000ff;"));
    m_pageLink->setCursor(Qt::PointingHandCursor);
    // The label is not a button, so clicks reach openDownloadPage through eventFilter below.
    m_pageLink->installEventFilter(this);
    m_downButton = new QPushButton(QStringLiteral("开始下载"), this);
    m_downButton->setObjectName(QStringLiteral("cmdDown"));
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    // Enter must not start a download of some hundred megabytes by accident.
    m_downButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->addWidget(m_pageLink);
    buttonLayout->addStretch();
    buttonLayout->addWidget(m_downButton);
    buttonLayout->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size of its content and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_noticeFrame);
    layout->addWidget(m_systemFrame);
    layout->addWidget(m_progress);
    layout->addLayout(buttonLayout);

    connect(m_downButton, &QPushButton::clicked, this, &RuntimeDownloadWindow::downDotNet);
    connect(m_cancelButton, &QPushButton::clicked, this, &RuntimeDownloadWindow::reject);
    connect(m_download, &update::RuntimeDownload::progress, this,
            &RuntimeDownloadWindow::showProgress);
    connect(m_download, &update::RuntimeDownload::phaseChanged, this,
            &RuntimeDownloadWindow::onPhase);
    connect(m_download, &update::RuntimeDownload::failed, this, &RuntimeDownloadWindow::onFailed);
    connect(m_download, &update::RuntimeDownload::done, this,
            [this] { m_progress->setCaption(QStringLiteral("安装完成")); });

    // Load: the detected platform preselects its package.
    m_detected->setText(is64Bit ? QStringLiteral("64位") : QStringLiteral("32位"));
    (is64Bit ? m_option64 : m_option32)->setChecked(true);
    // The caption before any download starts; showProgress and onPhase replace it.
    m_progress->setCaption(QStringLiteral("点击“开始下载”开始下载"));

    // adjustSize runs first so rect() has its final size when the window is centred; without a
    // primary screen it stays where Qt put it.
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The download goes with the window: its transfer is cancelled, and what it
// wrote removed unless a step of the installation runs from it.
RuntimeDownloadWindow::~RuntimeDownloadWindow() = default;

// The options stay disabled for the whole run, so the package cannot change under a running
// download; only an Unanswered failure enables them again. The WrongLength retry also comes
// through here. Checked 32-bit gives start(0), anything else start(1).
void RuntimeDownloadWindow::downDotNet() {
    m_option32->setEnabled(false);
    m_option64->setEnabled(false);
    m_canceled = false;
    m_downButton->setEnabled(false);
    m_download->start(m_option32->isChecked() ? 0 : 1);
}

void RuntimeDownloadWindow::installDotNet() {
    m_download->install();
}

// The caption and the bar use two different helpers: piecePercentCut for the text, and qRound of
// piecePercent for the bar value.
void RuntimeDownloadWindow::showProgress(qint64 pieces, qint64 length) {
    m_progress->setCaption(QStringLiteral("已完成：") +
                           QString::number(update::piecePercentCut(pieces, length)) +
                           QStringLiteral("%"));
    m_progress->setValue(qRound(update::piecePercent(pieces, length)));
}

// While downloading or fetching the signature, the caption stays with what showProgress last
// wrote.
void RuntimeDownloadWindow::onPhase(update::RuntimeDownload::Phase phase) {
    switch (phase) {
    case update::RuntimeDownload::Phase::Downloading:
    case update::RuntimeDownload::Phase::FetchingSignature:
        return;
    case update::RuntimeDownload::Phase::Unpacking:
        m_progress->setCaption(QStringLiteral("下载完成,解压中..."));
        return;
    case update::RuntimeDownload::Phase::Installing:
        m_progress->setCaption(QStringLiteral("安装中..."));
        return;
    }
}

void RuntimeDownloadWindow::onFailed(update::RuntimeDownload::Failure kind) {
    // Only a broken transfer reopens the choice and the button; every other failure leaves them
    // disabled.
    if (kind == update::RuntimeDownload::Failure::Unanswered) {
        // The transfer broke off: said so, and the download may start again.
        m_progress->setCaption(QStringLiteral("下载失败，请重试"));
        m_option32->setEnabled(true);
        m_option64->setEnabled(true);
        m_downButton->setEnabled(true);
        return;
    }
    // NoKey, Unverified and InstallFailed all end here with the same caption, and no retry is
    // offered.
    if (kind != update::RuntimeDownload::Failure::WrongLength) {
        m_progress->setCaption(QStringLiteral("安装失败"));
        return;
    }
    // The window may be deleted while the question is shown, so self is checked before the window
    // is touched again.
    QPointer<RuntimeDownloadWindow> self(this);
    if (dialogs::question(QStringLiteral("下载到的文件大小似乎和原本大小不一致\r\n"
                                         "如果多次出现此问题，多数是因为网速过慢引起的\r\n"
                                         "可以尝试换个时段再下载。是否重新下载？"),
                          QString(), this)) {
        // A new download, of the same package, since the options are still disabled.
        if (self) downDotNet();
        return;
    }
    // self becomes null if the window went away, and the message is then shown without an owner.
    dialogs::message(QStringLiteral("抱歉，您遇到的问题似乎仍然没有解决。\r\n"
                                    "将此问题反映给软件作者，有助于提高软件质量，方便您的使用\r\n"
                                    "本工具下方有作者联系方式，在此表示感谢。"),
                     QString(), 0, dialogs::Icon::None, self);
}

void RuntimeDownloadWindow::openDownloadPage() {
    // Uses the package that is checked now: 64-bit checked gives runtimeAddress(1), otherwise
    // runtimeAddress(0).
    const QString address = update::runtimeAddress(m_option64->isChecked() ? 1 : 0);
    QApplication::clipboard()->setText(address);
    openInBrowser(address);
    dialogs::message(QStringLiteral("下载地址已复制到剪贴板。\r\n如果迅雷没有启动，\r\n"
                                    "请手动启动并在新建任务时将下载地址粘贴到“下载链接”处。"),
                     QString(), 0, dialogs::Icon::None, this);
}

void RuntimeDownloadWindow::reject() {
    // Set before the download is cancelled and the dialog closes, so canceled() reports true from
    // here on, until the next downDotNet.
    m_canceled = true;
    m_download->cancel();
    QDialog::reject();
}

// Only a left-button release on the link opens the page; the event still goes on to QDialog, so
// the label is not kept from it.
bool RuntimeDownloadWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        openDownloadPage();
    return QDialog::eventFilter(watched, event);
}
