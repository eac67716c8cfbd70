/*
 * Checks the trend chart window's export button against a config.ini in a temporary directory,
 * with FakeDialogs recording each save-file prompt and message box and handing back queued file
 * answers. initTestCase writes a site list and two histories once; each test builds its own
 * window, clicks the button under a given choice and compares what lands on disk with
 * site::historyCsv for the same site, or checks where the button sits.
 */
#include "app/ini.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "site/historyexport.h"
#include "site/trendchartwindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// "导出CSV..." in the trend chart window.
class TestChartExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // paths::init must run before configPath so the seeded settings land in the temporary
    // directory; the '|' in urls separates two site entries, and both histories belong to the
    // second.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        const QString ini = paths::configPath();
        writeIni("common", "urls", "example.com|www.example.com", ini);
        writeIni("www.example.com", "baidusite", ",120,118,118", ini);
        writeIni("www.example.com", "alexa", ",50000,48000", ini);
    }

    void writesTheShownSitesHistory() {
        FakeDialogs dialogs;
        TrendChartWindow w;
        auto* button = w.findChild<QPushButton*>(QStringLiteral("cmdExport"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("导出CSV..."));
        // No site chosen yet: nothing to ask.
        button->click();
        QVERIFY(dialogs.filesAsked.isEmpty());

        w.siteBox()->setCurrentIndex(1);
        // Cancelled: nothing written.
        button->click();
        // With no queued answer the prompt counts as cancelled, so this click asks once and writes
        // nothing.
        QCOMPARE(dialogs.filesAsked.size(), 1);
        const dialogs::SaveFile asked = dialogs.filesAsked[0];
        QVERIFY(asked.suggested.endsWith(QStringLiteral("/www.example.com.csv")));
        QCOMPARE(asked.caption, QStringLiteral("导出CSV"));
        QCOMPARE(asked.filter, QStringLiteral("CSV (*.csv)"));
        QCOMPARE(asked.parent, static_cast<QWidget*>(&w));
        QVERIFY(dialogs.shown.isEmpty());

        QString answer = m_dir.filePath(QStringLiteral("out.csv"));
        dialogs.fileAnswers << answer;
        button->click();
        QFile f(answer);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QCOMPARE(csv, site::historyCsv(paths::configPath(), QStringLiteral("www.example.com")));
        // The stored history ",120,118,118" holds three figures, and the key appears once for each
        // of them.
        QCOMPARE(csv.count("baidusite"), 3);
        QVERIFY(dialogs.shown.isEmpty());

        // A file that cannot be written is reported.
        answer = m_dir.filePath(QStringLiteral("missing/out.csv"));
        // The directory "missing" is never created, so the file cannot be opened for writing.
        dialogs.fileAnswers << answer;
        button->click();
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown[0].text.contains(answer));
        QCOMPARE(dialogs.shown[0].parent, static_cast<QWidget*>(&w));
    }

    // An entry typed with its scheme exports the history its queries recorded,
    // that of the normalised address.
    void entryWithSchemeExportsItsSitesHistory() {
        writeIni("common", "urls", "Http://www.example.com", paths::configPath());
        FakeDialogs dialogs;
        TrendChartWindow w;
        const QString out = m_dir.filePath(QStringLiteral("scheme.csv"));
        dialogs.fileAnswers << out;
        w.siteBox()->setCurrentIndex(0);
        w.findChild<QPushButton*>(QStringLiteral("cmdExport"))->click();
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QCOMPARE(csv.count("baidusite"), 3);
        QCOMPARE(csv, site::historyCsv(paths::configPath(), QStringLiteral("www.example.com")));
    }

    // The button sits in the top row beside "显示", inside the window.
    void placement() {
        TrendChartWindow w;
        // A fixed size so the layout places both buttons before their geometries are compared.
        w.resize(900, 560);
        const QRect button = w.findChild<QPushButton*>(QStringLiteral("cmdExport"))->geometry();
        QVERIFY(!button.intersects(w.showButton()->geometry()));
        QCOMPARE(button.top(), w.showButton()->geometry().top());
        QVERIFY(w.rect().contains(button));
    }
};

QTEST_MAIN(TestChartExport)
#include "test_chartexport.moc"
