#include "app/browser.h"
#include "app/paths.h"
#include "app/skin.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Stands in for the system browser: records what it was asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class TestAppUi : public QObject {
    Q_OBJECT

private slots:
    void openInBrowserHandsOnlyWebAddresses() {
        Browser browser;
        const QStringList schemes{"http", "https", "file", "ftp", "javascript"};
        for (const QString& s : schemes)
            QDesktopServices::setUrlHandler(s, &browser, "open");

        openInBrowser(QStringLiteral("www.a.com"));
        openInBrowser(QStringLiteral("https://x/y"));
        openInBrowser(QStringLiteral("file:///etc/passwd"));
        openInBrowser(QStringLiteral("ftp://x"));
        openInBrowser(QStringLiteral("javascript:alert(1)"));
        openInBrowser(QString());

        for (const QString& s : schemes)
            QDesktopServices::unsetUrlHandler(s);
        QCOMPARE(browser.opened, (QList<QUrl>{QUrl("http://www.a.com"), QUrl("https://x/y")}));
    }

    void skinComesFromTheReleasedFile() {
        QTemporaryDir dir;
        paths::init(dir.path());
        QFile f(dir.filePath(QStringLiteral("skinh.she")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray mine = "QPushButton { background-color: #eeeeee; }";
        f.write(mine);
        f.close();
        attachSkin(*qApp);
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(mine));
    }

    void skinFallsBackToTheBuiltInCopy() {
        QTemporaryDir dir;
        paths::init(dir.path()); // nothing released there
        QFile embedded(QStringLiteral(":/embedded/107"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        attachSkin(*qApp);
        QVERIFY(!qApp->styleSheet().isEmpty());
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(embedded.readAll()));
    }
};

QTEST_MAIN(TestAppUi)
#include "test_app_ui.moc"
