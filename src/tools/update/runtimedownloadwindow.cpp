#include "update/runtimedownloadwindow.h"

#include "app/browser.h"
#include "app/dialogs.h"
#include "app/paths.h"
#include "net/transferslot.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"
#include "ui/toolhost.h"
#include "update/download.h"
#include "update/process.h"
#include "update/runtime.h"
#include "update/signature.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
// The transfer slot of the site slots that carries the runtime download.
constexpr int DownloadSlot = 17;
constexpr int ContentWidth = 430;
} // namespace

RuntimeDownloadWindow::RuntimeDownloadWindow(ToolHost* host, bool is64Bit, QWidget* parent)
    : QDialog(parent), m_host(host), m_slots(host->siteSlots()),
      m_runner(update::ProcessRunner::system()),
      m_ownExecutable(QCoreApplication::applicationFilePath()),
      m_publicKey(update::releasePublicKey()) {
    setObjectName(QStringLiteral("frmDown"));
    setWindowTitle(QStringLiteral("下载.NET Framework 2.0"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_noticeFrame);
    layout->addWidget(m_systemFrame);
    layout->addWidget(m_progress);
    layout->addLayout(buttonLayout);

    connect(m_downButton, &QPushButton::clicked, this, &RuntimeDownloadWindow::downDotNet);
    connect(m_cancelButton, &QPushButton::clicked, this, &RuntimeDownloadWindow::reject);
    connect(m_slots, &net::SlotGroup::finished, this, &RuntimeDownloadWindow::onTransferFinished);
    // The bar fills while the package arrives.
    connect(m_slots, &net::SlotGroup::received, this,
            [this](int index, qint64 bytes, qint64 total) {
                if (index == DownloadSlot && !m_fetchingSignature && total > 0)
                    showProgress(bytes / update::PieceSize, total);
            });

    // Load: the detected platform preselects its package.
    m_detected->setText(is64Bit ? QStringLiteral("64位") : QStringLiteral("32位"));
    (is64Bit ? m_option64 : m_option32)->setChecked(true);
    m_progress->setCaption(QStringLiteral("点击“开始下载”开始下载"));

    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

RuntimeDownloadWindow::~RuntimeDownloadWindow() {
    // No completion may arrive for a window that is gone.
    if (net::TransferSlot* slot = downloadSlot()) slot->cancel();
    // A step of the installation may still be running from the directory.
    if (!m_installing) discardDownload();
}

net::TransferSlot* RuntimeDownloadWindow::downloadSlot() const {
    // The host's slots may go before this window when both close with the
    // program.
    return m_slots ? m_slots->at(DownloadSlot) : nullptr;
}

QString RuntimeDownloadWindow::packageFile() const {
    if (m_downloadDir.isEmpty()) return QString();
    return m_downloadDir + QLatin1Char('/') + update::runtimePackage(m_dotnetBit).fileName;
}

void RuntimeDownloadWindow::discardDownload() {
    update::removeDownloadDir(m_downloadDir);
    m_downloadDir.clear();
    m_verified = false;
}

void RuntimeDownloadWindow::reportFailure() {
    discardDownload();
    m_progress->setCaption(QStringLiteral("安装失败"));
}

void RuntimeDownloadWindow::downDotNet() {
    m_option32->setEnabled(false);
    m_option64->setEnabled(false);
    m_canceled = false;
    const QString temp = paths::tempDir();
    if (m_option32->isChecked()) {
        m_dotnetBit = 0;
        update::removeLeftover(temp + update::runtimePackage(0).fileName);
        update::removeLeftover(temp + update::runtimePackage(1).fileName);
    } else {
        m_dotnetBit = 1;
        update::removeLeftover(temp + update::runtimePackage(1).fileName);
    }
    discardDownload();
    m_fetchingSignature = false;
    m_downButton->setEnabled(false);
    // Without a release key no package could be checked, and an unchecked
    // one is never run: nothing is fetched.
    if (m_publicKey.size() != update::PublicKeySize) {
        reportFailure();
        return;
    }
    if (net::TransferSlot* slot = downloadSlot()) {
        update::prepareForDownload(slot);
        slot->issue(update::runtimeAddress(m_dotnetBit));
    }
}

void RuntimeDownloadWindow::onTransferFinished(const net::TransferResult& result) {
    if (result.index != DownloadSlot) return;
    if (m_fetchingSignature) {
        m_fetchingSignature = false;
        // No signature, no installation.
        if (result.answered())
            signatureStep(result);
        else
            reportFailure();
        return;
    }
    if (!result.answered()) return;
    downloadStep(result);
}

void RuntimeDownloadWindow::downloadStep(const net::TransferResult& result) {
    net::TransferSlot* slot = downloadSlot();
    if (!slot) return;
    const qint64 length =
        update::announcedLength(QString::fromLatin1(result.header("Content-Length")));
    if (length <= 0) return;

    QPointer<RuntimeDownloadWindow> self(this);
    discardDownload();
    m_downloadDir = update::makeDownloadDir(paths::tempDir());
    const QString path = packageFile();
    QFile file(path);
    const bool written = !path.isEmpty() && update::createPrivateFile(file);
    if (written) {
        update::writeInPieces(result, file, [this, length](qint64 n) { showProgress(n, length); });
        file.close();
    }

    if (written && QFileInfo(path).size() == length) {
        // The package's signature file comes next; it is small, so the
        // usual deadline holds.
        m_fetchingSignature = true;
        slot->setDeadlineMs(net::TransferSlot::DefaultDeadlineMs);
        slot->setMaxBodyBytes(update::MaxSignatureFileBytes);
        slot->issue(update::runtimeSignatureAddress(m_dotnetBit));
        return;
    }
    discardDownload();
    if (dialogs::question(QStringLiteral("下载到的文件大小似乎和原本大小不一致\r\n"
                                         "如果多次出现此问题，多数是因为网速过慢引起的\r\n"
                                         "可以尝试换个时段再下载。是否重新下载？"))) {
        if (self) downDotNet();
        return;
    }
    dialogs::message(QStringLiteral("抱歉，您遇到的问题似乎仍然没有解决。\r\n"
                                    "将此问题反映给软件作者，有助于提高软件质量，方便您的使用\r\n"
                                    "本工具下方有作者联系方式，在此表示感谢。"));
}

void RuntimeDownloadWindow::showProgress(qint64 pieces, qint64 length) {
    m_progress->setCaption(QStringLiteral("已完成：") +
                           QString::number(update::piecePercentCut(pieces, length)) +
                           QStringLiteral("%"));
    m_progress->setValue(qRound(update::piecePercent(pieces, length)));
}

void RuntimeDownloadWindow::signatureStep(const net::TransferResult& result) {
    const QByteArray signatureFile = result.body();
    // Checked as the package lies on disk in its own directory, right before
    // that very file is run.
    m_verified = net::isSuccess(result.status) &&
                 update::verifyDownload(packageFile(), update::runtimePackage(m_dotnetBit).fileName,
                                        signatureFile, m_publicKey);
    if (!m_verified) {
        reportFailure();
        return;
    }
    installDotNet();
}

void RuntimeDownloadWindow::installDotNet() {
    // Only a package whose signature verified is ever run.
    if (!m_verified || m_downloadDir.isEmpty()) {
        reportFailure();
        return;
    }
    QPointer<RuntimeDownloadWindow> self(this);
    update::ProcessRunner* runner = m_runner;
    const QString temp = m_downloadDir + QLatin1Char('/');
    const int bit = m_dotnetBit;
    const QString address = m_host->addressText();
    const QString own = m_ownExecutable;

    // A step that cannot start or reports a failure ends here: the program is
    // not restarted on a runtime that is not there.
    auto failed = [&] {
        if (!self) return;
        m_installing = false;
        reportFailure();
    };
    m_installing = true;
    m_progress->setCaption(QStringLiteral("下载完成,解压中..."));
    const update::Command unpack = update::unpackCommand(bit, temp);
    if (runner->run(unpack.program, unpack.arguments) != 0) return failed();
    // Closed while unpacking: the user no longer wants it installed.
    if (!self) return;
    m_progress->setCaption(QStringLiteral("安装中..."));
    const update::Command install = update::installCommand(bit, temp);
    if (runner->run(install.program, install.arguments) != 0) return failed();
    if (!self) return;
    m_installing = false;
    m_progress->setCaption(QStringLiteral("安装完成"));

    const update::Command restart = update::restartCommand(own, address);
    if (runner->startDetached(restart.program, restart.arguments)) runner->quitApplication();
}

void RuntimeDownloadWindow::openDownloadPage() {
    const QString address = update::runtimeAddress(m_option64->isChecked() ? 1 : 0);
    QApplication::clipboard()->setText(address);
    openInBrowser(address);
    dialogs::message(QStringLiteral("下载地址已复制到剪贴板。\r\n如果迅雷没有启动，\r\n"
                                    "请手动启动并在新建任务时将下载地址粘贴到“下载链接”处。"));
}

void RuntimeDownloadWindow::reject() {
    m_canceled = true;
    if (net::TransferSlot* slot = downloadSlot()) slot->cancel();
    QDialog::reject();
}

bool RuntimeDownloadWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        openDownloadPage();
    return QDialog::eventFilter(watched, event);
}
