/*
 * Checks three pieces of the application's interface code. openInBrowser hands only web addresses
 * to the desktop, skinPalette reads colour lines into a palette, and attachSkin applies the skin
 * from the released file or from the built-in copy. Browser replaces the desktop URL handlers, so
 * what would be opened is recorded instead of launched. The skin test puts the application palette
 * back afterwards, so later tests see the one they started with.
 */
#include "app/browser.h"
#include "app/paths.h"
#include "start/skin.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

// Stands in for the system browser: records what it was asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler names this method to call, so it must stay a slot with this signature.
    void open(const QUrl& url) { opened.append(url); }
};

class TestAppUi : public QObject {
    Q_OBJECT

private slots:
    void openInBrowserHandsOnlyWebAddresses() {
        Browser browser;
        // Handlers are set for all five schemes, so any scheme that got through would be recorded;
        // they are removed again before the comparison.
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

    void skinPaletteReadsItsLines() {
        const QPalette base(QColor(0x80, 0x80, 0x80));
        int roles = -1;
        // Lines are "Role = colour" or "Group/Role = colour", trimmed, ending in CRLF or LF, and a
        // ';' line is a comment. Current/Base, an unknown role, a bad colour and a style-sheet
        // line are all skipped, so roles counts three accepted lines.
        const QPalette p = skinPalette(QStringLiteral("; Window = #000000\r\n"
                                                      "Window = #112233\r\n"
                                                      "  Disabled/Base=#010203  \n"
                                                      "Current/Base = #ffffff\n"
                                                      "Nonsense = #ffffff\n"
                                                      "Button = not-a-colour\n"
                                                      "background-color: #ffffff;\n"
                                                      "Inactive/Highlight = #a0b0c0\n"),
                                       base, &roles);
        QCOMPARE(roles, 3);
        // A role given with no group sets it in all three groups.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(p.color(group, QPalette::Window), QColor(0x11, 0x22, 0x33));
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Base), QColor(1, 2, 3));
        // Roles not named keep the base palette's colour.
        QCOMPARE(p.color(QPalette::Active, QPalette::Base),
                 base.color(QPalette::Active, QPalette::Base));
        QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight), QColor(0xa0, 0xb0, 0xc0));
        QCOMPARE(p.color(QPalette::Active, QPalette::Highlight),
                 base.color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(p.color(QPalette::Active, QPalette::Button),
                 base.color(QPalette::Active, QPalette::Button));
    }

    // The released file is the skin; without one, or with one that holds no
    // colour (a style sheet an earlier version released), the built-in copy.
    void skinComesFromTheReleasedFile_data() {
        QTest::addColumn<QByteArray>("released"); // null: no file
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("disabledText");
        const QColor builtInWindow(0xf4, 0xf6, 0xf9), builtInDisabled(0x9a, 0xa4, 0xb0);
        QTest::newRow("adjusted") << QByteArray("Window = #123456\nDisabled/ButtonText = #654321\n")
                                  << QColor(0x12, 0x34, 0x56) << QColor(0x65, 0x43, 0x21);
        // No file, and a file holding only a style sheet, both fall back to the built-in skin's
        // colours.
        QTest::newRow("none") << QByteArray() << builtInWindow << builtInDisabled;
        QTest::newRow("style sheet") << QByteArray("QMainWindow { background-color: #123456; }")
                                     << builtInWindow << builtInDisabled;
    }
    void skinComesFromTheReleasedFile() {
        QFETCH(QByteArray, released);
        QFETCH(QColor, window);
        QFETCH(QColor, disabledText);
        const QPalette before = qApp->palette();
        // attachSkin changes the application palette; the guard puts it back even when a check
        // fails.
        const auto restore = qScopeGuard([&] { qApp->setPalette(before); });
        QTemporaryDir dir;
        // Points the application paths at the temporary directory, where attachSkin looks for
        // skinh.she.
        paths::init(dir.path());
        if (!released.isNull()) {
            QFile f(dir.filePath(QStringLiteral("skinh.she")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(released);
        }
        attachSkin(*qApp);
        // Applying the skin also sets the fusion style and leaves no style sheet.
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QCOMPARE(qApp->palette().color(QPalette::Window), window);
        QCOMPARE(qApp->palette().color(QPalette::Disabled, QPalette::ButtonText), disabledText);
        QVERIFY(qApp->styleSheet().isEmpty());
    }
};

QTEST_MAIN(TestAppUi)
#include "test_app_ui.moc"
